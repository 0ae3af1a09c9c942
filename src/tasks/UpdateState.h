#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class THVStartExtPrg;

// The update job's settings and the flags that the update sequence and the
// post-update tasks share. Held by the main window, passed to each step.
struct UpdateState {
    // From the job file, section "COMMON".
    QString HostProgram;       // ORGEXE
    QString HostParameters;    // ORGPARAM
    QString ConfigurationFile; // USEHVK
    int32_t HostProcessId = 0; // PROGID
    QString UpdateNumber;      // UPDATENR

    // The folder the update's files were staged in (the updater's own folder); set by
    // the update sequence.
    QString StagingFolder;

    bool CancelRequested = false;
    bool InstallerRunning = false;
    bool InstallerSucceeded = true;
    bool ServiceStopped = false;
    // Called right before the service is stopped, so that the run can note it where a
    // later run finds it should this one be killed before it starts the service again.
    std::function<void()> ServiceStopping;
    bool RunningAsSystemAccount = false;

    // The process exit code: 1 from the start of the update sequence, 0 only on success.
    int ExitCode = 0;

    // The main window's launchers (owned by it; null in a run without a window): for
    // external installers, and for the service-control tool.
    THVStartExtPrg *InstallerLauncher = nullptr;
    THVStartExtPrg *ServiceLauncher = nullptr;
};
