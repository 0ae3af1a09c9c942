#include "platform/system/SystemProcessHandle.h"

#include "platform/system/NativeCommand_linux.h"
#include "platform/system/SystemEvent.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Through syscall(): the C library's own wrappers are missing from some versions (or
// lack C linkage in their header).
int PidfdOpen(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0u));
}

int PidfdSendSignal(int fd, int signal)
{
    return int(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0u));
}

int64_t NowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

uint32_t ExitCodeOf(const siginfo_t &info)
{
    if (info.si_code == CLD_EXITED)
        return uint32_t(info.si_status);
    // Killed or dumped: the shell's convention, 128 + the signal.
    return 128u + uint32_t(info.si_status);
}

// Reaps a child that is still running once it ends, on a thread of its own, so a
// program that is let go while running leaves no zombie behind.
void HandToReaper(int fd)
{
    try {
        std::thread([fd] {
            siginfo_t info{};
            while (::waitid(idtype_t(P_PIDFD), id_t(fd), &info, WEXITED) < 0 && errno == EINTR) {
            }
            ::close(fd);
        }).detach();
    } catch (...) {
        // Without a thread the child stays a zombie until this program ends: harmless.
        ::close(fd);
    }
}

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
};

} // namespace

SystemProcessHandle::~SystemProcessHandle()
{
    Close();
}

bool SystemProcessHandle::StartChild(const QString &program, const QStringList &arguments,
                                     const QString &workingFolder, int outputFd, int errorFd)
{
    Close();
    systemnative::NativeCommand command;
    if (!command.Prepare(program, arguments, workingFolder, m_lastError))
        return false;

    SpawnSetup setup;
    // A session of its own: no terminal signals from the caller's session, and a
    // process group that can be ended as a whole.
    short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    ::posix_spawnattr_setflags(&setup.attributes, flags);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&setup.attributes, &none);
    sigset_t all;
    sigfillset(&all);
    ::posix_spawnattr_setsigdefault(&setup.attributes, &all);
    ::posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0)
        ::posix_spawn_file_actions_adddup2(&setup.actions, outputFd, 1);
    if (errorFd >= 0)
        ::posix_spawn_file_actions_adddup2(&setup.actions, errorFd, 2);
    // Descriptors the caller let leak (pipes of a test runner, locked files, the other
    // ends of these pipes) must not stay open for the program's whole life.
    ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (!command.folder.isEmpty())
        ::posix_spawn_file_actions_addchdir_np(&setup.actions, command.folder.constData());

    pid_t pid = 0;
    // posix_spawn, never posix_spawnp: a file the kernel cannot run (ENOEXEC) is an
    // error here, not a script for /bin/sh.
    const int error = ::posix_spawn(&pid, command.program.constData(), &setup.actions, &setup.attributes,
                                    command.argv.data(), environ);
    if (error != 0) {
        m_lastError = error;
        return false;
    }
    // The child is not reaped before this handle lets it go, so its id cannot be reused
    // in between.
    m_fd = PidfdOpen(pid);
    if (m_fd < 0) {
        m_lastError = errno;
        // Without a descriptor it cannot be watched: end it rather than lose it.
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    m_pid = pid;
    m_isChild = true;
    m_leadsOwnGroup = true;
    return true;
}

bool SystemProcessHandle::OpenExisting(int64_t processId)
{
    Close();
    if (processId <= 0 || processId > INT32_MAX) {
        m_lastError = ESRCH;
        return false;
    }
    m_fd = PidfdOpen(pid_t(processId));
    if (m_fd < 0) {
        m_lastError = errno;
        return false;
    }
    m_pid = processId;
    m_isChild = false;
    // Never its group: a process opened by its id was not started here, so its group is
    // not ours to end (the group of id 1 is every process on the machine's).
    m_leadsOwnGroup = false;
    return true;
}

SystemProcessHandle::TWaitResult SystemProcessHandle::WaitForEnd(int timeoutMs, const SystemEvent *interrupt)
{
    if (m_fd < 0)
        return wrFailed;
    const int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    const int interruptFd = interrupt ? interrupt->WaitHandle() : -1;
    while (true) {
        if (interrupt && interrupt->IsSet())
            return wrInterrupted;
        int wait = -1;
        if (deadline >= 0)
            wait = int(std::max<int64_t>(0, deadline - NowMs()));
        // An event without a descriptor can only be polled.
        if (interrupt && interruptFd < 0 && (wait < 0 || wait > 10))
            wait = 10;
        pollfd entries[2] = {{m_fd, POLLIN, 0}, {interruptFd, POLLIN, 0}};
        const int ready = ::poll(entries, interruptFd >= 0 ? 2 : 1, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = errno;
            return wrFailed;
        }
        if (entries[0].revents & (POLLIN | POLLHUP | POLLERR))
            return wrEnded;
        if (interrupt && interrupt->IsSet())
            return wrInterrupted;
        if (deadline >= 0 && NowMs() >= deadline)
            return wrTimeout;
    }
}

bool SystemProcessHandle::HasEnded()
{
    return WaitForEnd(0) == wrEnded;
}

uint32_t SystemProcessHandle::ExitCode()
{
    if (m_exitKnown || m_fd < 0 || !m_isChild)
        return m_exitCode;
    siginfo_t info{};
    // WNOWAIT: the child stays a zombie, so its id stays valid while the handle is held.
    if (::waitid(idtype_t(P_PIDFD), id_t(m_fd), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
        return StillActive;
    m_exitCode = ExitCodeOf(info);
    m_exitKnown = true;
    return m_exitCode;
}

bool SystemProcessHandle::SendSignal(int signal)
{
    if (m_fd < 0)
        return false;
    // Only a child started here in a group of its own is signalled with its group. The
    // id is checked again: kill() with -1 or 0 would reach every process (or our own group).
    if (m_isChild && m_leadsOwnGroup && m_pid > 1 && ::kill(-pid_t(m_pid), signal) == 0)
        return true;
    if (PidfdSendSignal(m_fd, signal) == 0)
        return true;
    m_lastError = errno;
    return false;
}

bool SystemProcessHandle::RequestEnd()
{
    return SendSignal(SIGTERM);
}

bool SystemProcessHandle::Kill()
{
    return SendSignal(SIGKILL);
}

void SystemProcessHandle::Close()
{
    if (m_fd >= 0) {
        siginfo_t info{};
        if (!m_isChild)
            ::close(m_fd);
        else if (::waitid(idtype_t(P_PIDFD), id_t(m_fd), &info, WEXITED | WNOHANG) == 0 && info.si_pid != 0)
            ::close(m_fd);
        else
            HandToReaper(m_fd);
    }
    m_fd = -1;
    m_pid = 0;
    m_isChild = false;
    m_leadsOwnGroup = false;
    m_exitKnown = false;
    m_exitCode = StillActive;
}
