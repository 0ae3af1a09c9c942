/*
 * Reports whether standard output is a terminal and writes byte arrays whole to standard output or
 * error, retrying interrupted and partial writes.
 */
#include "platform/system/SystemTerminal.h"

#include <cerrno>
#include <unistd.h>

bool StandardOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

namespace {

void WriteWhole(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // Zero or an error other than EINTR ends the write: retrying after zero would spin
        // forever.
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

} // namespace

void WriteStandardOutput(const QByteArray &bytes)
{
    WriteWhole(STDOUT_FILENO, bytes);
}

void WriteStandardError(const QByteArray &bytes)
{
    WriteWhole(STDERR_FILENO, bytes);
}
