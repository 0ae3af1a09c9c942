#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class SystemEvent;

// One process, started here as a child or opened by its id, held through a process
// descriptor: the handle keeps naming the same process even when its id is reused.
//
// A child that has ended stays a zombie while its handle is open, the way a Windows
// process object stays valid while a handle to it is held: its id can still be opened
// (CloseOrKillProcess does) and its exit code read. Closing the handle reaps it; a child
// still running at that moment is handed to a reaper thread, so no zombie is left behind.
class SystemProcessHandle
{
public:
    // The exit code reported while the process still runs (the Windows STILL_ACTIVE).
    static constexpr uint32_t StillActive = 259;

    enum TWaitResult {
        wrEnded,       // the process has ended
        wrTimeout,     // the time ran out first
        wrInterrupted, // the interrupting event was raised first
        wrFailed,      // no process (handle not open)
    };

    SystemProcessHandle() = default;
    ~SystemProcessHandle();
    SystemProcessHandle(const SystemProcessHandle &) = delete;
    SystemProcessHandle &operator=(const SystemProcessHandle &) = delete;

    // Starts program as a child in a new session (and so its own process group), with
    // the arguments each passed as it stands, never through a shell. A program named
    // without a folder is searched on PATH; a relative path is taken from the current
    // folder. workingFolder, when not empty, becomes its current folder. Standard input
    // is /dev/null; standard output and errors go to outputFd and errorFd when given
    // (>= 0), else where the caller's go. No other descriptor is inherited.
    // False when the program could not be started (missing, not executable, not a
    // format the kernel runs, such as a script without an interpreter line; a working
    // folder that cannot be entered): LastError() then holds the native error.
    bool StartChild(const QString &program, const QStringList &arguments, const QString &workingFolder = QString(),
                    int outputFd = -1, int errorFd = -1);

    // Opens a running process (or one that has ended and was not reaped yet) by its id;
    // ids of 0 and below are refused.
    bool OpenExisting(int64_t processId);

    bool IsOpen() const { return m_fd >= 0; }
    bool IsChild() const { return m_isChild; }
    int64_t ProcessId() const { return m_pid; }
    // The native error (errno value) of the last call that failed.
    int LastError() const { return m_lastError; }

    // Waits up to timeoutMs (negative: without limit) for the process to end; returns
    // early with wrInterrupted when interrupt (optional) is raised.
    TWaitResult WaitForEnd(int timeoutMs, const SystemEvent *interrupt = nullptr);
    bool HasEnded();

    // A child's exit code: StillActive while it runs, 128 + n after it was ended by
    // signal n. StillActive also for a process that is not a child of this one.
    uint32_t ExitCode();

    // Asks the process to end (SIGTERM), or ends it (SIGKILL). A child started here
    // gets the signal together with its whole process group, so the helpers a program
    // started (a script's commands) go with it; a process opened by its id gets it alone.
    // False when the signal could not be sent.
    bool RequestEnd();
    bool Kill();

    // Lets the process go: reaps an ended child, hands a running one to the reaper.
    void Close();

private:
    bool SendSignal(int signal);

    int m_fd = -1;
    int64_t m_pid = 0;
    bool m_isChild = false;
    bool m_leadsOwnGroup = false;
    bool m_exitKnown = false;
    uint32_t m_exitCode = StillActive;
    int m_lastError = 0;
};
