/*
 * Starts the host's background service again after an update. A launcher is picked first: the
 * window's, or one made and owned here when there is none. The service-control tool beside the
 * host program is then started with "-START", and the service manager is polled until the service
 * runs. Any std::exception on the way becomes a single error line.
 */
#include "tasks/RestartServiceAfterUpdate.h"

#include "common/FormatText.h"
#include "common/ProgressLevel.h"
#include "platform/files/FileQueries.h"
#include "platform/process/LauncherStopGuard.h"
#include "platform/process/THVStartExtPrg.h"
#include "tasks/IUpdateReporter.h"
#include "tasks/ServiceControl.h"
#include "text/translation/Translation.h"

namespace {

// Between two questions to the service manager while the service starts.
constexpr int kStartPollPauseMs = 100;

void StartStoppedService(const QString &hostProgram, IUpdateReporter &reporter, THVStartExtPrg &launcher)
{
    launcher.SetAppPathAndName(GetServiceToolPath(hostProgram));
    // When the tool is missing, only a normal-level line is written: no start, no wait, and no
    // error line.
    if (!FileExists(launcher.AppPathAndName())) {
        reporter.AddProgressLine(FormatText(QStringLiteral("Datei %s nicht gefunden"), {launcher.AppPathAndName()}),
                                 plNormal);
        return;
    }
    reporter.AddProgressLine(QStringLiteral("Start service"), plNormal);
    launcher.SetCmdLine(QStringLiteral("-START"));
    launcher.Start();
    WaitForServiceState(ServiceGoal::Running, kStartPollPauseMs, launcher, reporter, QStringLiteral("Service restarted now"));
}

} // namespace

void RestartServiceAfterUpdate(const QString &hostProgram, THVStartExtPrg *windowLauncher, IUpdateReporter &reporter)
{
    std::unique_ptr<THVStartExtPrg> own;
    THVStartExtPrg &launcher = UseServiceLauncher(windowLauncher, reporter, own);
    // This is declared after own, so it is destroyed before own releases its launcher. It also
    // runs when StartStoppedService leaves by an exception.
    const LauncherStopGuard stop(launcher);
    try {
        StartStoppedService(hostProgram, reporter, launcher);
    } catch (const std::exception &) {
        reporter.AddProgressLine(TranslateText("!!Fehler beim Starten des Dienstes!"), plError);
    }
}
