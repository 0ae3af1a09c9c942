#include "tasks/StopServiceBeforeUpdate.h"

#include "common/FormatText.h"
#include "common/ProgressLevel.h"
#include "platform/process/LauncherStopGuard.h"
#include "platform/process/THVStartExtPrg.h"
#include "tasks/IUpdateReporter.h"
#include "tasks/ServiceControl.h"
#include "text/translation/Translation.h"

namespace {

// Between two questions to the service manager while it stops the service.
constexpr int kStopPollPauseMs = 10;
// After the stop (also when nothing was stopped): time for the service's program to let
// go of its files before the wait for the host begins.
constexpr unsigned long kSettleMs = 500;

void ReportStopFailure(IUpdateReporter &reporter)
{
    reporter.AddProgressLine(TranslateText("!!Fehler beim Stoppen des Dienstes!"), plError);
}

} // namespace

ServiceStopPlan PlanServiceStop(const QString &hostProgram, IUpdateReporter &reporter)
{
    const QString tool = GetServiceToolPath(hostProgram);
    if (tool.isEmpty())
        return {};
    try {
        reporter.AddProgressLine(QStringLiteral("Stop Service?"), plNormal);
        // Only a service that runs this very host program: the same path, exactly as the
        // service manager reports it.
        if (IsServiceRunning(HostServiceName()) && GetServiceProgramPath(HostServiceName()) == hostProgram)
            return {tool};
    } catch (const std::exception &) {
        ReportStopFailure(reporter);
    }
    return {};
}

void StopServiceBeforeUpdate(const ServiceStopPlan &plan, THVStartExtPrg *windowLauncher, IUpdateReporter &reporter)
{
    if (plan.Needed()) {
        std::unique_ptr<THVStartExtPrg> own;
        THVStartExtPrg &launcher = UseServiceLauncher(windowLauncher, reporter, own);
        // A tool still running once the state has changed is closed or killed here, also
        // when reporting a failure fails.
        const LauncherStopGuard stop(launcher);
        try {
            launcher.SetAppPathAndName(plan.ToolPath);
            launcher.SetCmdLine(QStringLiteral("-STOP"));
            reporter.AddProgressLine(FormatText(QStringLiteral("Stop service (%s)"), {plan.ToolPath}), plNormal);
            launcher.Start();
            WaitForServiceState(ServiceGoal::Stopped, kStopPollPauseMs, launcher, reporter, QStringLiteral("Service stopped now"));
        } catch (const std::exception &) {
            ReportStopFailure(reporter);
        }
    }
    reporter.Pause(kSettleMs);
}
