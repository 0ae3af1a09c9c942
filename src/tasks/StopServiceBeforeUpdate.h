#pragma once

#include <QString>

class IUpdateReporter;
class THVStartExtPrg;

// What the service stop before an update is to do: the service-control tool to start,
// or nothing. The decision and the stop are two calls so that the run can note the stop
// where a later run finds it before the tool is started.
struct ServiceStopPlan {
    QString ToolPath; // the service-control tool beside the host program; empty: nothing to stop

    bool Needed() const { return !ToolPath.isEmpty(); }
};

// The host's background service must be stopped before its files are replaced when it
// runs the host program itself (its program path equals hostProgram exactly) and the
// service-control tool lies beside the host program. Writes "Stop Service?" when the tool
// is there. A service manager that fails to answer is reported as an error line and
// means that nothing is stopped.
ServiceStopPlan PlanServiceStop(const QString &hostProgram, IUpdateReporter &reporter);

// Carries out the plan: starts the tool with "-STOP" through launcher (the window's; one
// of its own when null) and waits, processing messages, until the service no longer runs
// (at most ServiceWaitLimitMs). Failures are reported as error lines; the update goes on
// in every case. Always ends with a pause of half a second, also when nothing was to stop.
void StopServiceBeforeUpdate(const ServiceStopPlan &plan, THVStartExtPrg *launcher, IUpdateReporter &reporter);
