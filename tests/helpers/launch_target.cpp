// Test helper: a program for the launcher and the installer run to start.
//   launch_target exit N                 ends with exit code N
//   launch_target sleep MS               runs MS milliseconds, then ends with 0
//   launch_target ignore-term MARKER MS  ignores SIGTERM, then writes its process id to
//                                        MARKER (so a test knows the signal is ignored
//                                        and which process to watch) and runs MS ms
//   launch_target record FILE [ARGS...]  writes its current folder and then each of ARGS
//                                        to FILE, each followed by a NUL byte; ends with 0
//   launch_target wait-for FILE OUT      waits (up to a minute) until FILE exists, then
//                                        creates OUT and ends with 0
//   launch_target family PIDFILE MS      starts a child of its own (same process group)
//                                        that runs MS ms, writes the child's id to
//                                        PIDFILE, then runs MS ms itself
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

void SleepMs(long ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool WriteFile(const char *path, const char *text)
{
    FILE *out = std::fopen(path, "wb");
    if (!out)
        return false;
    std::fputs(text, out);
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0)
        return std::atoi(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "sleep") == 0) {
        SleepMs(std::atol(argv[2]));
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "ignore-term") == 0) {
        std::signal(SIGTERM, SIG_IGN);
        char text[32];
        std::snprintf(text, sizeof text, "%d", int(getpid()));
        if (!WriteFile(argv[2], text))
            return 3;
        SleepMs(std::atol(argv[3]));
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "record") == 0) {
        FILE *out = std::fopen(argv[2], "wb");
        char cwd[4096];
        if (!out || !getcwd(cwd, sizeof cwd))
            return 3;
        std::fwrite(cwd, 1, std::strlen(cwd) + 1, out);
        for (int i = 3; i < argc; ++i)
            std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
        return std::fclose(out) == 0 ? 0 : 3;
    }
    if (argc >= 4 && std::strcmp(argv[1], "wait-for") == 0) {
        for (int i = 0; i < 6000 && access(argv[2], F_OK) != 0; ++i)
            SleepMs(10);
        return WriteFile(argv[3], "done") ? 0 : 3;
    }
    if (argc >= 4 && std::strcmp(argv[1], "family") == 0) {
        const long ms = std::atol(argv[3]);
        const pid_t child = fork();
        if (child == 0) {
            SleepMs(ms);
            _exit(0);
        }
        char text[32];
        std::snprintf(text, sizeof text, "%d", int(child));
        if (child < 0 || !WriteFile(argv[2], text))
            return 3;
        SleepMs(ms);
        return 0;
    }
    std::fprintf(stderr, "launch_target: unknown mode\n");
    return 64;
}
