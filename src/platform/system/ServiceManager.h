#pragma once

#include "platform/system/SystemCommand.h"

#include <QByteArray>
#include <QString>
#include <functional>

// The service manager (systemd), reached through the command named in QX_SYSTEMCTL
// (default "systemctl"), always run directly, never through a shell.

// States of a service in the numbering of the Windows service manager.
enum TServiceState : int {
    ssNone = 0,         // no such service, or no answer from the service manager
    ssStopped = 1,      // inactive, failed, or active without a running process
    ssStartPending = 2, // activating
    ssStopPending = 3,  // deactivating
    ssRunning = 4,      // active and running
};

struct TServiceStatus {
    int State = ssNone;
    // The program the service runs: the path= of its ExecStart, exactly as reported.
    QString ProgramPath;
};

// How long one question to the service manager may take. It normally answers within
// milliseconds; a manager that hangs must not hold up the update.
constexpr int kServiceQueryTimeoutMs = 5000;

// The command from QX_SYSTEMCTL, or "systemctl".
QString ServiceManagerCommand();

// Asks "show <name>.service --property=LoadState,ActiveState,SubState,ExecStart".
// A command that is missing, fails, hangs or answers garbage gives ssNone and no path.
TServiceStatus QueryServiceStatus(const QString &serviceName, const std::function<void()> &whileWaiting = {});

// Reads the answer of the show command (exposed for tests of hostile answers).
TServiceStatus ParseServiceStatus(const QByteArray &showOutput);

// "start <name>.service" or "stop <name>.service"; the command waits for the job to end.
TCommandResult ControlService(const QString &serviceName, bool start, int timeoutMs);
