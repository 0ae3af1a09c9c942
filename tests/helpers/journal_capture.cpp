// Runs a program with a system journal of its own and writes down what the program
// sent to it, for tests of the journal output (needs root):
//
//   journal_capture OUT [--no-socket] -- PROGRAM [ARGUMENTS...]
//
// In a private mount namespace a fresh tmpfs covers /run, holding a datagram socket at
// /run/systemd/journal/socket (none with --no-socket) that is read as the journal reads
// it: the native protocol, "NAME=value\n" or "NAME\n" + 64-bit little-endian size +
// value + "\n" per field. OUT gets one block per entry: "NAME=value" lines (a line break
// in a value written as "\n", a backslash as "\\"), each block ended by an empty line.
// Exits with the program's exit code; 125 when the set-up fails.
#include <QByteArray>
#include <QList>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kSetUpFailed = 125;
constexpr char kSocketPath[] = "/run/systemd/journal/socket";
// Larger than any entry a test sends; the journal's own limit is far above it.
constexpr size_t kDatagramSize = 1 << 20;

void Complain(const char *what)
{
    std::fprintf(stderr, "journal_capture: %s: %s\n", what, std::strerror(errno));
}

bool Refuse(const char *what)
{
    Complain(what);
    return false;
}

int Fail(const char *what)
{
    Complain(what);
    return kSetUpFailed;
}

QByteArray Escaped(const QByteArray &value)
{
    QByteArray out;
    for (const char c : value) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

// One entry of the native protocol as "NAME=value" lines; a malformed rest is marked.
QByteArray DecodeEntry(const QByteArray &datagram)
{
    QByteArray out;
    qsizetype pos = 0;
    while (pos < datagram.size()) {
        const qsizetype lineEnd = datagram.indexOf('\n', pos);
        if (lineEnd < 0)
            return out + "MALFORMED=no line end\n";
        const qsizetype equals = datagram.indexOf('=', pos);
        if (equals >= 0 && equals < lineEnd) {
            out += datagram.mid(pos, equals - pos) + '=' + Escaped(datagram.mid(equals + 1, lineEnd - equals - 1)) + '\n';
            pos = lineEnd + 1;
            continue;
        }
        const QByteArray name = datagram.mid(pos, lineEnd - pos);
        pos = lineEnd + 1;
        if (datagram.size() - pos < 8)
            return out + "MALFORMED=size cut short\n";
        uint64_t size = 0;
        for (int i = 7; i >= 0; --i)
            size = (size << 8) | uint8_t(datagram[pos + i]);
        pos += 8;
        // The size is checked against what arrived, never trusted for more.
        if (size > uint64_t(datagram.size() - pos) || uint64_t(datagram.size() - pos) - size < 1)
            return out + "MALFORMED=size beyond the entry\n";
        out += name + '=' + Escaped(datagram.mid(pos, qsizetype(size))) + '\n';
        pos += qsizetype(size) + 1;
    }
    return out;
}

// Reads every datagram waiting on the socket into out; waits up to timeoutMs for the first.
void Drain(int socketFd, int timeoutMs, QByteArray &out)
{
    static char buffer[kDatagramSize];
    pollfd waiting{socketFd, POLLIN, 0};
    while (poll(&waiting, 1, timeoutMs) > 0) {
        const ssize_t got = recv(socketFd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0)
            break;
        out += DecodeEntry(QByteArray(buffer, got)) + '\n';
        timeoutMs = 0;
    }
}

// A /run of this process and its children alone, with the journal's socket bound to
// socketFd (-1 without it). False when the system does not allow it.
bool PrivateRun(bool withSocket, int &socketFd)
{
    socketFd = -1;
    if (unshare(CLONE_NEWNS) != 0)
        return Refuse("unshare");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Refuse("private mounts");
    if (mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        return Refuse("tmpfs on /run");
    if (mkdir("/run/systemd", 0755) != 0 || mkdir("/run/systemd/journal", 0755) != 0)
        return Refuse("mkdir /run/systemd/journal");
    if (!withSocket)
        return true;
    socketFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return Refuse("socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, kSocketPath, sizeof kSocketPath);
    if (bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return Refuse("bind");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int first = 2;
    bool withSocket = true;
    if (argc > first && std::strcmp(argv[first], "--no-socket") == 0) {
        withSocket = false;
        ++first;
    }
    if (argc < first + 2 || std::strcmp(argv[first], "--") != 0) {
        std::fprintf(stderr, "usage: journal_capture OUT [--no-socket] -- PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    int socketFd = -1;
    if (!PrivateRun(withSocket, socketFd))
        return kSetUpFailed;

    const pid_t child = fork();
    if (child < 0)
        return Fail("fork");
    if (child == 0) {
        execv(argv[first + 1], argv + first + 1);
        _exit(127);
    }
    QByteArray entries;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (socketFd >= 0)
            Drain(socketFd, 50, entries);
        else
            usleep(50000);
    }
    if (socketFd >= 0)
        Drain(socketFd, 0, entries);

    FILE *out = std::fopen(argv[1], "wb");
    if (!out)
        return Fail("output file");
    std::fwrite(entries.constData(), 1, size_t(entries.size()), out);
    std::fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
