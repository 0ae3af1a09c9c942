#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class IUpdateReporter;
class THVStartExtPrg;

// The host's background service and the service-control tool beside the host program.
// The updater never changes the service's state itself: it starts the tool with "-STOP"
// or "-START" and watches the state through the service manager.

// The service the host runs as, and the tool's file name in the host's folder.
QString HostServiceName();     // "HalvrenZAV"
QString ServiceToolFileName(); // "QXServiceControl.exe"

// Full path of the tool beside hostProgram; empty when the host program or the tool
// is missing.
QString GetServiceToolPath(const QString &hostProgram);

// The service's state in the Windows numbering (4 = running, 0 = missing or no answer),
// whether it runs, and the program it runs (empty when unknown). The window keeps
// processing events while the service manager is asked.
int GetServiceState(const QString &serviceName);
bool IsServiceRunning(const QString &serviceName);
QString GetServiceProgramPath(const QString &serviceName);

// How long the updater waits for the service to stop or to run again after it started
// the tool: 120 seconds, or the seconds in QX_SERVICE_TIMEOUT. The tool gives the service
// manager 90 seconds for the job (systemd's own default start and stop timeout, after
// which it gives up on the service itself) and 10 more to see the new state; past that
// nothing will change any more, so the update goes on with an error line.
int ServiceWaitLimitMs();

// The state a service wait waits for.
enum class ServiceGoal { Running, Stopped };

// Waits until the service runs or no longer runs (goal), asking the service
// manager again after each pause of pauseMs and processing messages in between, and
// reports the outcome: the given success line, or an error line when ServiceWaitLimitMs
// passed first, or at once when the launcher could not start the tool (nothing would
// change the state then).
void WaitForServiceState(ServiceGoal goal, int pauseMs, const THVStartExtPrg &launcher, IUpdateReporter &reporter,
                         const QString &successLine);

// The window's service launcher, or, for a run without a window (windowLauncher null),
// one set up for the caller in own.
THVStartExtPrg &UseServiceLauncher(THVStartExtPrg *windowLauncher, IUpdateReporter &reporter,
                                   std::unique_ptr<THVStartExtPrg> &own);

// Sets up the launcher for the tool (hidden, waited for and ended with the wait,
// administrator rights required) and binds its events to the handlers below.
void SetUpServiceLauncher(THVStartExtPrg &launcher, IUpdateReporter &reporter);

// The launcher's event handlers.
void ServiceToolStarted(const THVStartExtPrg &launcher, IUpdateReporter &reporter);
void ServiceToolFinished(const THVStartExtPrg &launcher, IUpdateReporter &reporter);
void ServiceToolError(IUpdateReporter &reporter, uint32_t exitCode, const QString &message);
