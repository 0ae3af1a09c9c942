#pragma once

#include "platform/process/THVStartExtPrg.h"
#include "platform/process/THVThread.h"
#include "platform/system/SystemProcessHandle.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

// The launcher's settings as they were when a run started. The worker reads only this
// copy, so the launcher's settings can change on the user-interface thread meanwhile.
struct TLaunchSettings {
    QString AppPathAndName;
    QString AppPath;
    QString StartPath;
    QString CmdLine;
    TShowWindowOptions ShowWindow = swShow;
    TProcessOptions WaitOptions = 0;
    bool NeedAdmin = false;
    bool TrimCmdLine = true;
    // Whether OnProgress was set: without it the wait needs no 10 ms ticks.
    bool WantsProgress = false;
    // Translates the worker's messages (the launcher's Translator).
    std::function<QString(const char *source)> Translator;
};

// The worker of one launcher run: starts the program and waits for it (Execute, on its
// own thread); its events and its finishing step run on the launcher's thread.
class TStartProcThread : public THVThread
{
    Q_OBJECT
public:
    TStartProcThread(THVStartExtPrg *launcher, const TLaunchSettings &settings);
    ~TStartProcThread() override;

    // After this no event reaches the launcher (it is going away or has moved on).
    void DetachFromLauncher() { m_launcher = nullptr; }

    uint32_t ExitCode = 0;
    QString ErrMsg;
    std::atomic<bool> AppReady{false};
    std::atomic<bool> StartRefused{false};

    // The termination handler (on the launcher's thread): closes or kills the program
    // with poForceExit, sets the final ExitCode and fires OnAppFinished.
    void Finish();

protected:
    void Execute() override;

private:
    void RunProgram(const QString &program);
    void NotifyStarted();
    void NotifyProgress();
    void NotifyError();
    QString MessageFor(uint32_t exitCode) const;

    THVStartExtPrg *m_launcher;
    const TLaunchSettings m_settings;
    // The started program; empty when none was started or it was let go.
    SystemProcessHandle m_process;
    int m_startError = 0;
};
