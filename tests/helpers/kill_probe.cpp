// Test helper: calls CloseOrKillProcess where a signal to a process group would end
// processes that are none of the caller's business. Meant to run in a private pid
// namespace with its own /proc, and not as its first process (pid 1 there is the shell
// that started it, leading a group of its own as the system's first process does):
//   kill_probe
// Prints one line each:
//   id 1: <result>, id 0: <result>, id -1: <result>   (a bystander child runs meanwhile)
//   bystander untouched|signalled
//   leader ended|not ended (a child leading a group of its own, not started by the launcher)
//   group member untouched|signalled (the other process of that group)
#include "platform/process/ProcessControl.h"

#include <cstdio>
#include <initializer_list>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void WaitForever()
{
    for (;;)
        ::pause();
}

// Untouched: not ended, and no signal waiting for it. A signal is queued when kill()
// returns but acts later: a process that was signalled to die may still run for a
// moment, its pending set shows it already (a fatal signal becomes a pending SIGKILL).
// An ended child (or orphan, reparented here) is reaped on the way.
bool Untouched(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != 0)
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE *file = std::fopen(path, "r");
    if (!file)
        return false;
    bool pending = false;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        unsigned long long mask = 0;
        if ((std::sscanf(line, "SigPnd: %llx", &mask) == 1 || std::sscanf(line, "ShdPnd: %llx", &mask) == 1) && mask)
            pending = true;
    }
    std::fclose(file);
    return !pending;
}

} // namespace

int main()
{
    // Not in the group of pid 1, as a program of the machine is not in the group of its
    // first process.
    ::setpgid(0, 0);
    // Orphans of the leader's group come to this process, so their end can be seen.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    const pid_t bystander = ::fork();
    if (bystander == 0)
        WaitForever();
    for (const long long id : {1LL, 0LL, -1LL})
        std::printf("id %lld: %d\n", id, CloseOrKillProcess(id, 40));
    std::printf("bystander %s\n", Untouched(bystander) ? "untouched" : "signalled");

    int link[2];
    if (::pipe(link) != 0)
        return 2;
    const pid_t leader = ::fork();
    if (leader == 0) {
        ::setsid();
        const pid_t member = ::fork();
        if (member == 0)
            WaitForever();
        if (::write(link[1], &member, sizeof member) != sizeof member)
            ::_exit(2);
        WaitForever();
    }
    pid_t member = 0;
    if (::read(link[0], &member, sizeof member) != sizeof member)
        return 2;
    // Ended on the request or killed after the wait: either way it is gone.
    std::printf("leader %s\n", CloseOrKillProcess(leader, 40) > 0 ? "ended" : "not ended");
    std::printf("group member %s\n", Untouched(member) ? "untouched" : "signalled");
    std::fflush(stdout);
    return 0;
}
