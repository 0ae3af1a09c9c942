#include "tasks/StopServiceBeforeUpdate.h"

#include "common/FormatText.h"
#include "common/ProgressLevel.h"
#include "platform/files/FileQueries.h"
#include "platform/process/LauncherStopGuard.h"
#include "platform/process/THVStartExtPrg.h"
#include "tasks/IUpdateReporter.h"
#include "tasks/ServiceControl.h"
#include "tasks/UpdateState.h"
#include "text/translation/Translation.h"


namespace {

// Between two questions to the service manager while it stops the service.
constexpr int kStopPollPauseMs = 10;
// After the stop (also when nothing was stopped): time for the service's program to let
// go of its files before the wait for the host begins.
constexpr unsigned long kSettleMs = 500;

void StopRunningService(UpdateState &state, IUpdateReporter &reporter, THVStartExtPrg &launcher)
{
    launcher.SetAppPathAndName(GetServiceToolPath(state));
    launcher.SetCmdLine(QStringLiteral("-STOP"));
    if (!FileExists(launcher.AppPathAndName()))
        return;
    reporter.AddProgressLine(QStringLiteral("Stop Service?"), plNormal);
    const QString program = GetServiceProgramPath(HostServiceName());
    // Only a service that runs this very host program: the same path, exactly as the
    // service manager reports it.
    if (!IsServiceRunning(HostServiceName()) || program != state.HostProgram)
        return;
    state.ServiceStopped = true;
    if (state.ServiceStopping)
        state.ServiceStopping();
    reporter.AddProgressLine(FormatText(QStringLiteral("Stop service (%s)"), {launcher.AppPathAndName()}), plNormal);
    launcher.Start();
    WaitForServiceState(false, kStopPollPauseMs, launcher, reporter, QStringLiteral("Service stopped now"));
}

} // namespace

void StopServiceBeforeUpdate(UpdateState &state, IUpdateReporter &reporter)
{
    std::unique_ptr<THVStartExtPrg> own;
    THVStartExtPrg &launcher = UseServiceLauncher(state, reporter, own);
    {
        // A tool still running once the state has changed is closed or killed here, also
        // when reporting a failure fails.
        const LauncherStopGuard stop(launcher);
        try {
            StopRunningService(state, reporter, launcher);
        } catch (const std::exception &) {
            reporter.AddProgressLine(TranslateText("!!Fehler beim Stoppen des Dienstes!"), plError);
        }
    }
    reporter.Pause(kSettleMs);
}
