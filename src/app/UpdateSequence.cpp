/*
 * Calls the run's steps in a fixed order, returning early after a failed check, a cancelled host
 * wait or any recovery verdict other than Consistent.
 */
#include "app/UpdateSequence.h"

#include "update/UpdateRun.h"

void RunUpdateSequence(UpdateRun &run)
{
    if (!run.CheckJob() || !run.CheckTrust())
        return;
    run.Begin();
    run.StopHostService();
    if (run.WaitForHost() == HostWaitResult::Cancelled) {
        run.FinishCancelledWait();
        return;
    }

    switch (run.RecoverInterruptedRuns()) {
    case RecoveryVerdict::HeldBack:
        run.FinishHeldBack();
        return;
    case RecoveryVerdict::JobAlreadyDone:
        run.FinishCompletedJob();
        return;
    case RecoveryVerdict::Consistent:
        break;
    }

    run.PrepareBackupFolder();
    // The result of ReplaceFiles is the outcome that Finish records.
    run.Finish(run.ReplaceFiles());
}
