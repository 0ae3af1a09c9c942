#include "app/HostWait.h"

#include "common/ProgressLevel.h"
#include "platform/files/FileServices.h"
#include "platform/system/ProcessList.h"
#include "tasks/IUpdateReporter.h"
#include "tasks/UpdateState.h"
#include "text/translation/Translation.h"


namespace {

// One pass costs a 5 ms sleep, a process list and one open attempt; no back-off, so the
// update starts within a few milliseconds of the host's end.
constexpr unsigned long kPassSleepMs = 5;
// Pauses around the "ended" line, giving the host's last file handles time to close.
constexpr unsigned long kSettleMs = 500;

bool HostStillRuns(const UpdateState &state, TIntList &hostProcesses)
{
    ListProcessesByProgram(state.HostProgram, hostProcesses);
    if (hostProcesses.IndexOf(state.HostProcessId) >= 0)
        return true;
    return IsFileLocked(state.HostProgram, false);
}

} // namespace

HostWaitResult WaitForHostExit(const UpdateState &state, IUpdateReporter &reporter, TIntList &hostProcesses)
{
    // A wait without a time limit must be one the user can leave: the window takes input
    // during the pauses, and a confirmed cancel ends the wait before any host file is
    // touched.
    for (;;) {
        reporter.Pause(kPassSleepMs);
        if (reporter.CancelConfirmed())
            return HostWaitResult::Cancelled;
        if (!HostStillRuns(state, hostProcesses))
            break;
    }

    reporter.Pause(kSettleMs);
    reporter.AddProgressLine(TranslateText("!!Anwendung beendet. Update starten..."), plNormal);
    reporter.Pause(kSettleMs);
    return HostWaitResult::HostEnded;
}
