#include "platform/system/SystemCommand.h"

#include "platform/system/SystemProcessHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

// How often whileWaiting runs while the command is busy, and how often the end of the
// program is checked otherwise.
constexpr int kIdleSliceMs = 10;
constexpr int kCheckSliceMs = 50;
// After the program has ended, how long what it left in its streams (or a helper it
// started and that still writes there) is still read.
constexpr int kDrainMs = 200;

int64_t NowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The reading end of a pipe and what came through it.
struct Stream {
    int fd = -1;
    QByteArray *target = nullptr;
    bool open() const { return fd >= 0; }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

void ReadAvailable(Stream &stream, qsizetype limit)
{
    char buffer[4096];
    while (stream.open()) {
        const ssize_t n = ::read(stream.fd, buffer, sizeof buffer);
        if (n > 0) {
            const qsizetype room = limit - stream.target->size();
            if (room > 0)
                stream.target->append(buffer, std::min<qsizetype>(room, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        stream.close(); // end of the stream, or an error that ends it
    }
}

bool MakePipe(int ends[2])
{
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    return true;
}

} // namespace

TCommandResult RunCommand(const QString &program, const QStringList &arguments, int timeoutMs,
                          const std::function<void()> &whileWaiting, qsizetype outputLimit)
{
    TCommandResult result;
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (!MakePipe(out) || !MakePipe(err)) {
        result.StartError = errno;
        for (int fd : {out[0], out[1], err[0], err[1]})
            if (fd >= 0)
                ::close(fd);
        return result;
    }
    SystemProcessHandle process;
    result.Started = process.StartChild(program, arguments, QString(), out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    Stream streams[2] = {{out[0], &result.Output}, {err[0], &result.Errors}};
    if (!result.Started) {
        result.StartError = process.LastError();
        streams[0].close();
        streams[1].close();
        return result;
    }

    int64_t deadline = NowMs() + std::max(0, timeoutMs);
    bool ended = false;
    // Until the program has ended and both streams are closed.
    while (!ended || streams[0].open() || streams[1].open()) {
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
            result.TimedOut = !ended;
            break;
        }
        pollfd entries[2];
        nfds_t count = 0;
        for (Stream &stream : streams)
            if (stream.open())
                entries[count++] = {stream.fd, POLLIN, 0};
        const int slice = int(std::min<int64_t>(left, whileWaiting ? kIdleSliceMs : kCheckSliceMs));
        if (!ended && count == 0) {
            // Both streams closed early: only the end is left to wait for.
            process.WaitForEnd(slice);
        } else if (::poll(entries, count, slice) < 0 && errno != EINTR) {
            break;
        }
        for (Stream &stream : streams)
            ReadAvailable(stream, outputLimit);
        if (!ended && process.HasEnded()) {
            ended = true;
            deadline = std::min(deadline, NowMs() + kDrainMs);
        }
        if (whileWaiting)
            whileWaiting();
    }
    streams[0].close();
    streams[1].close();
    if (!ended && !process.HasEnded()) {
        result.TimedOut = true;
        process.Kill();
        // SIGKILL ends it at once; reaped here when it has, by the reaper otherwise.
        process.WaitForEnd(1000);
    }
    result.ExitCode = process.ExitCode();
    return result;
}
