// Test helper: "the other process" of the tests, in one of two modes.
//
//   other_process lock FILE shared|exclusive [HOLD_MS MARKER]
//       Takes an advisory lock on FILE without waiting, as another program holding the
//       file open does, and prints "locked" (or "failed <errno>" and ends with 1). Holds
//       the lock until its standard input closes. With HOLD_MS it lets go by itself after
//       that many milliseconds and creates the file MARKER just before, so that a test
//       can tell that whatever succeeded afterwards had waited for the release.
//
//   other_process busy
//       Prints "ready" and runs until its standard input closes. Started from a copy of
//       this file, it keeps that copy busy as a running program's file.
//
// A wrong command line ends with 2. A signal ends the helper at any time.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

long long NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void SayReady(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Waits until the standard input closes (true) or holdMs have passed (false); holdMs < 0
// waits for the input alone.
bool WaitForInputEnd(long long holdMs)
{
    const long long deadline = NowMs() + holdMs;
    for (;;) {
        int timeout = -1;
        if (holdMs >= 0) {
            const long long left = deadline - NowMs();
            if (left <= 0)
                return false;
            timeout = int(left < 60000 ? left : 60000);
        }
        pollfd input{0, POLLIN, 0};
        const int ready = poll(&input, 1, timeout);
        if (ready < 0 && errno != EINTR)
            return true;
        if (ready > 0) {
            char buffer[64];
            if (read(0, buffer, sizeof buffer) <= 0)
                return true;
        }
    }
}

int HoldLock(const char *path, const char *kind, long long holdMs, const char *marker)
{
    const bool shared = std::strcmp(kind, "shared") == 0;
    if (!shared && std::strcmp(kind, "exclusive") != 0)
        return 2;
    const int fd = open(path, shared ? O_RDONLY : O_RDWR);
    if (fd < 0 || flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        std::printf("failed %d\n", errno);
        return 1;
    }
    SayReady("locked");
    if (!WaitForInputEnd(holdMs) && marker)
        close(open(marker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
    close(fd);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "lock") == 0)
        return HoldLock(argv[2], argv[3], -1, nullptr);
    if (argc == 6 && std::strcmp(argv[1], "lock") == 0)
        return HoldLock(argv[2], argv[3], std::atoll(argv[4]), argv[5]);
    if (argc == 2 && std::strcmp(argv[1], "busy") == 0) {
        SayReady("ready");
        WaitForInputEnd(-1);
        return 0;
    }
    std::fprintf(stderr, "usage: other_process lock FILE shared|exclusive [HOLD_MS MARKER] | other_process busy\n");
    return 2;
}
