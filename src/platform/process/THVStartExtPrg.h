#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TStartProcThread;
class THVStartExtPrg;

// Initial window state asked of a started program (kept for callers; a Linux program
// gets no such hint).
enum TShowWindowOptions { swHide, swRestore, swShow, swShowDefault, swShowNormal };
// The Windows value of each state: hide 0, restore 9, show 5, show default 10, show normal 1.
int ShowWindowSystemValue(TShowWindowOptions option);

// What the launcher does after the start: poNoteExit waits for the program and fires
// OnAppFinished; poForceExit closes or kills the program when the wait ends.
enum TProcessOption : unsigned {
    poNoteExit = 1u << 0,
    poForceExit = 1u << 1,
};
using TProcessOptions = unsigned; // a set of TProcessOption; 0 is the empty set

// The exit codes the launcher reports itself; any other code is the program's own.
namespace LauncherExitCode {
constexpr uint32_t FileNotFound = 2;       // AppPathAndName names no existing file
constexpr uint32_t StillActive = 259;      // the program still runs (no wait asked for)
constexpr uint32_t CloseFailed = 50000;    // poForceExit: closing or killing failed
constexpr uint32_t EndedInTime = 50001;    // poForceExit: gone within 40 ms of the close request
constexpr uint32_t Killed = 50002;         // poForceExit: had to be killed
constexpr uint32_t CannotCreate = 50003;   // the system refused to create the process
constexpr uint32_t NotAdministrator = 500050; // NeedAdmin without administrator rights
} // namespace LauncherExitCode

using TProgErrorEvent = std::function<void(THVStartExtPrg *sender, uint32_t exitCode, const QString &errMsg)>;
using TProgFinishEvent = std::function<void(THVStartExtPrg *sender, uint32_t exitCode)>;
using TProgNotifyEvent = std::function<void(THVStartExtPrg *sender)>;

// Starts another program and, when asked, waits for it on a worker thread
// (TStartProcThread) while the user-interface thread stays free. The events run on the
// thread that owns the launcher (the user-interface thread), and only while it processes
// events; the worker waits meanwhile. A caller that waits there for the program must
// keep processing events.
//
// Order of the events of one waited run with poNoteExit | poForceExit: OnAppStarted,
// OnProgress (repeatedly, when set), OnError (the program's exit code, also 0),
// OnAppFinished (50001 when the program ended on its own). After Stop no event of that
// run fires any more.
//
// The program gets the parameters of CmdLine split by the rules of the Windows C runtime
// (CommandLine.h), each passed as it stands: no shell ever sees them.
class THVStartExtPrg : public QObject
{
    Q_OBJECT
public:
    explicit THVStartExtPrg(QObject *owner = nullptr);
    // Stops a running worker and waits for it (its program is closed or killed with
    // poForceExit). Nothing raised there leaves the destructor.
    ~THVStartExtPrg() override;

    // WaitOptions is not empty and a worker exists that was not told to stop. The
    // settings below marked "(fixed while Active)" ignore changes meanwhile: callers
    // call Stop before they set up the next program.
    bool Active() const;

    // Full path of the program (fixed while Active). Setting a new value also sets
    // AppPath (its folder without trailing separators) and AppFilename. A relative path
    // (a bare name too) means the file in the current folder: that file is checked and
    // started, never a program of that name on PATH.
    const QString &AppPathAndName() const { return m_appPathAndName; }
    void SetAppPathAndName(const QString &value);
    // Folder and file name of the program (fixed while Active); when both are set,
    // AppPathAndName becomes AppPath + "/" + AppFilename.
    const QString &AppPath() const { return m_appPath; }
    void SetAppPath(const QString &value);
    const QString &AppFilename() const { return m_appFilename; }
    void SetAppFilename(const QString &value);
    // Working folder; when empty the trimmed AppPath, when that is empty too the
    // launcher's own current folder.
    const QString &StartPath() const { return m_startPath; }
    void SetStartPath(const QString &value) { m_startPath = value; }
    // Parameters (fixed while Active).
    const QString &CmdLine() const { return m_cmdLine; }
    void SetCmdLine(const QString &value);
    // (fixed while Active)
    TShowWindowOptions ShowWindow() const { return m_showWindow; }
    void SetShowWindow(TShowWindowOptions value);
    // (fixed while Active)
    TProcessOptions WaitOptions() const { return m_waitOptions; }
    void SetWaitOptions(TProcessOptions value);
    // Start only when the user has administrator rights.
    bool NeedAdmin() const { return m_needAdmin; }
    void SetNeedAdmin(bool value) { m_needAdmin = value; }
    // Remove leading and trailing blanks and control characters from CmdLine.
    bool TrimCmdLine() const { return m_trimCmdLine; }
    void SetTrimCmdLine(bool value) { m_trimCmdLine = value; }

    // The started program is ready for input (on Linux: as soon as it was started).
    bool AppReady() const;
    // The current run ended without a program: file missing, rights missing, or the
    // system refused to create the process (the codes 2, 500050 and 50003).
    bool StartRefused() const;

    TProgErrorEvent OnError;
    TProgFinishEvent OnAppFinished;
    TProgNotifyEvent OnAppStarted;
    // About every 10 ms while the worker waits (only when set at Start).
    TProgNotifyEvent OnProgress;

    // Translates the launcher's own messages (German sources marked "!!"). Without one
    // they are shown in German without the marker.
    std::function<QString(const char *source)> Translator;

    // Frees a previous worker (telling it to stop and waiting for it), then starts a new
    // worker for the current settings.
    void Start();
    // Tells the current worker to stop and waits until it has ended; with poForceExit its
    // program is closed or killed then. From inside one of the launcher's own events the
    // worker is told to stop but not waited for.
    void Stop();

private:
    friend class TStartProcThread;

    // The worker's events, on the owning thread.
    void FireStarted(TStartProcThread *worker);
    void FireProgress(TStartProcThread *worker);
    void FireError(TStartProcThread *worker, uint32_t exitCode, const QString &errMsg);
    void FireFinished(TStartProcThread *worker, uint32_t exitCode);
    template <typename Handler>
    void Fire(TStartProcThread *worker, const Handler &handler);
    void RetireWorker();

    QString m_appPathAndName;
    QString m_appPath;
    QString m_appFilename;
    QString m_startPath;
    QString m_cmdLine;
    TShowWindowOptions m_showWindow = swShow;
    TProcessOptions m_waitOptions = 0;
    bool m_needAdmin = false;
    bool m_trimCmdLine = true;

    std::unique_ptr<TStartProcThread> m_worker;
    // The worker whose event is running right now (its thread waits for it).
    TStartProcThread *m_notifying = nullptr;
};
