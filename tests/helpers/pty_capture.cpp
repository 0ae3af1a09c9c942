// Runs a program with its standard output on a terminal of its own and writes down
// what it printed there, for tests of the output an administrator sees:
//
//   pty_capture OUT -- PROGRAM [ARGUMENTS...]
//
// Standard input is /dev/null, standard error stays the caller's. OUT gets the bytes
// as the terminal delivered them (line ends as CR LF). Exits with the program's exit
// code; 125 when the set-up fails.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kSetUpFailed = 125;

// Reads what is waiting on the terminal's master side; false once it has nothing more
// within timeoutMs or the last writer is gone.
bool ReadSome(int master, int timeoutMs, std::string &out)
{
    pollfd waiting{master, POLLIN, 0};
    if (poll(&waiting, 1, timeoutMs) <= 0)
        return false;
    char buffer[4096];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0)
        return false; // EIO: no process holds the terminal any more
    out.append(buffer, size_t(got));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: pty_capture OUT -- PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    int master = -1;
    int terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
        std::perror("pty_capture: openpty");
        return kSetUpFailed;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("pty_capture: fork");
        return kSetUpFailed;
    }
    if (child == 0) {
        const int nothing = open("/dev/null", O_RDONLY);
        setsid();
        dup2(nothing, STDIN_FILENO);
        dup2(terminal, STDOUT_FILENO);
        close(master);
        close(terminal);
        execv(argv[3], argv + 3);
        _exit(127);
    }
    close(terminal);
    std::string printed;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0)
        ReadSome(master, 50, printed);
    // What the program wrote before it ended; a process it left behind that still holds
    // the terminal does not keep the capture waiting.
    while (ReadSome(master, 200, printed)) {
    }
    FILE *out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror("pty_capture: output file");
        return kSetUpFailed;
    }
    std::fwrite(printed.data(), 1, printed.size(), out);
    std::fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
