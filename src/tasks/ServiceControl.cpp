/*
 * Locates the service-control tool beside the host program and queries the host service's state
 * and program path through the service manager, keeping the event loop running while it waits. It
 * also polls until the service reaches a goal state, within a limit that can be configured. The
 * tool is run by a launcher that is either the window's or built here. Every event it raises turns
 * into a progress line on the reporter.
 */
#include "tasks/ServiceControl.h"

#include "common/FormatText.h"
#include "common/ProgressLevel.h"
#include "platform/files/FileQueries.h"
#include "platform/files/PathText.h"
#include "platform/process/THVStartExtPrg.h"
#include "platform/system/ServiceManager.h"
#include "tasks/IUpdateReporter.h"
#include "tasks/WaitLimit.h"
#include "text/translation/Translation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

// This is the default limit, used by WaitLimitMs unless QX_SERVICE_TIMEOUT gives other seconds.
constexpr int kDefaultServiceWaitSeconds = 120;

// Keeps the window responsive while the service manager answers.
void ProcessMessages()
{
    // Without an application object, for example in a run without a window, no events are
    // processed.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

QString HostServiceName()
{
    return QStringLiteral("HalvrenZAV");
}

QString ServiceToolFileName()
{
    return QStringLiteral("QXServiceControl.exe");
}

QString GetServiceToolPath(const QString &hostProgram)
{
    // A missing host program is checked first, so the tool is not looked for then.
    if (!FileExists(hostProgram))
        return QString();
    // The host's directory gets a separator appended before the tool name, and trailing separators
    // are stripped from the result.
    const QString candidate =
        ExcludeTrailingSeparators(AppendBackslash(ExtractFilePath(hostProgram)) + ServiceToolFileName());
    return FileExists(candidate) ? candidate : QString();
}

int GetServiceState(const QString &serviceName)
{
    // Each call makes its own query, so GetServiceState and GetServiceProgramPath ask the service
    // manager separately.
    return QueryServiceStatus(serviceName, ProcessMessages).State;
}

bool IsServiceRunning(const QString &serviceName)
{
    return GetServiceState(serviceName) == ssRunning;
}

QString GetServiceProgramPath(const QString &serviceName)
{
    return QueryServiceStatus(serviceName, ProcessMessages).ProgramPath;
}

int ServiceWaitLimitMs()
{
    return WaitLimitMs("QX_SERVICE_TIMEOUT", kDefaultServiceWaitSeconds);
}

void WaitForServiceState(ServiceGoal goal, int pauseMs, const THVStartExtPrg &launcher, IUpdateReporter &reporter,
                         const QString &successLine)
{
    const bool running = goal == ServiceGoal::Running;
    const int limitMs = ServiceWaitLimitMs();
    QElapsedTimer timer;
    timer.start();
    // The state is tested first: a service already in the goal state gets the success line at
    // once. A refused start is checked before the time limit, so it wins even when both hold.
    while (IsServiceRunning(HostServiceName()) != running) {
        if (launcher.StartRefused()) {
            reporter.AddProgressLine(running ? TranslateText("!!Der Dienst wurde nicht gestartet")
                                             : TranslateText("!!Der Dienst wurde nicht gestoppt"),
                                     plError);
            return;
        }
        if (timer.elapsed() >= limitMs) {
            // The seconds come from integer division: for example, 120000 ms is shown as 120.
            const QString seconds = QString::number(limitMs / 1000);
            reporter.AddProgressLine(
                FormatText(running ? TranslateText("!!Der Dienst wurde nicht innerhalb von %d Sekunden gestartet")
                                   : TranslateText("!!Der Dienst wurde nicht innerhalb von %d Sekunden gestoppt"),
                           {seconds}),
                plError);
            return;
        }
        ProcessMessages();
        // The thread sleeps between queries, so each round takes pauseMs plus the query time: 100
        // ms when starting the service, 10 ms when stopping it.
        QThread::msleep(pauseMs);
    }
    reporter.AddProgressLine(successLine, plNormal);
}

THVStartExtPrg &UseServiceLauncher(THVStartExtPrg *windowLauncher, IUpdateReporter &reporter,
                                   std::unique_ptr<THVStartExtPrg> &own)
{
    // The window's launcher is returned as it is; only a launcher made here gets
    // SetUpServiceLauncher.
    if (windowLauncher)
        return *windowLauncher;
    own = std::make_unique<THVStartExtPrg>();
    SetUpServiceLauncher(*own, reporter);
    return *own;
}

void SetUpServiceLauncher(THVStartExtPrg &launcher, IUpdateReporter &reporter)
{
    launcher.SetShowWindow(swHide);
    launcher.SetWaitOptions(poNoteExit | poForceExit);
    launcher.SetNeedAdmin(true);
    launcher.Translator = [](const char *source) { return TranslateText(source); };
    // These handlers keep a reference to reporter, which must outlive the launcher's bindings.
    launcher.OnAppStarted = [&reporter](THVStartExtPrg *sender) { ServiceToolStarted(*sender, reporter); };
    launcher.OnAppFinished = [&reporter](THVStartExtPrg *sender, uint32_t) { ServiceToolFinished(*sender, reporter); };
    launcher.OnError = [&reporter](THVStartExtPrg *, uint32_t exitCode, const QString &message) {
        ServiceToolError(reporter, exitCode, message);
    };
}

void ServiceToolStarted(const THVStartExtPrg &launcher, IUpdateReporter &reporter)
{
    reporter.AddProgressLine(FormatText(QStringLiteral("%s %s"), {launcher.AppPathAndName(), launcher.CmdLine()}),
                             plNormal);
}

void ServiceToolFinished(const THVStartExtPrg &launcher, IUpdateReporter &reporter)
{
    reporter.AddProgressLine(
        FormatText(TranslateText("!!Beendet: %s %s"), {launcher.AppPathAndName(), launcher.CmdLine()}), plNormal);
}

void ServiceToolError(IUpdateReporter &reporter, uint32_t exitCode, const QString &message)
{
    // A zero exit code is ignored even when a message comes with it.
    if (exitCode == 0)
        return;
    reporter.AddProgressLine(FormatText(TranslateText("!!Fehler beim Starten oder Stoppen des Dienstes: %d (%s)!"),
                                        {QString::number(exitCode), message}),
                             plError);
}
