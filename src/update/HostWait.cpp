#include "update/HostWait.h"

#include "common/ProgressLevel.h"
#include "platform/files/FileServices.h"
#include "platform/system/ProcessList.h"
#include "tasks/IUpdateReporter.h"
#include "text/translation/Translation.h"
#include "update/UpdateJob.h"

namespace {

// One pass costs a 5 ms sleep, a process list and one open attempt; no back-off, so the
// update starts within a few milliseconds of the host's end.
constexpr unsigned long kPassSleepMs = 5;
// Pauses around the "ended" line, giving the host's last file handles time to close.
constexpr unsigned long kSettleMs = 500;

bool HostStillRuns(const UpdateJob &job, TIntList &hostProcesses)
{
    ListProcessesByProgram(job.HostProgram, hostProcesses);
    if (hostProcesses.IndexOf(job.HostProcessId) >= 0)
        return true;
    return IsFileLocked(job.HostProgram, false);
}

} // namespace

HostWaitResult WaitForHostExit(const UpdateJob &job, IUpdateReporter &reporter, TIntList &hostProcesses)
{
    // A wait without a time limit must be one the user can leave: the window takes input
    // during the pauses, and a confirmed cancel ends the wait before any host file is
    // touched.
    for (;;) {
        reporter.Pause(kPassSleepMs);
        // A host that has ended goes first: a cancel confirmed by then is honoured before
        // the replacement, and the host is started again as after any cancel.
        if (!HostStillRuns(job, hostProcesses))
            break;
        if (reporter.CancelConfirmed())
            return HostWaitResult::Cancelled;
    }

    reporter.Pause(kSettleMs);
    reporter.AddProgressLine(TranslateText("!!Anwendung beendet. Update starten..."), plNormal);
    reporter.Pause(kSettleMs);
    return HostWaitResult::HostEnded;
}
