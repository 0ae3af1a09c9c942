#include "platform/system/SystemFlush.h"

#include "platform/system/FolderHandle.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemNative_linux.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Opens path for reading without following a link; -1 (error recorded) on failure.
int OpenForFlush(const QString &path, int flags)
{
    QByteArray native;
    if (!systemnative::EncodePath(path, native)) {
        SetLastSystemError(EINVAL);
        return -1;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | flags);
    if (fd < 0)
        SetLastSystemError(errno);
    return fd;
}

} // namespace

bool SystemStartFlushingFile(const QString &path)
{
    const int fd = OpenForFlush(path, 0);
    if (fd < 0)
        return false;
    const bool started = ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
    if (!started)
        SetLastSystemError(errno);
    ::close(fd);
    return started;
}

bool SystemFlushFileSystem(const QString &path)
{
    const int fd = OpenForFlush(path, O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool flushed = ::syncfs(fd) == 0;
    if (!flushed)
        SetLastSystemError(errno);
    ::close(fd);
    return flushed;
}

bool SystemFlushFileSystem(const FolderHandle &folder)
{
    // The handle only names the folder (O_PATH); syncfs needs it opened for reading.
    const int fd = folder.IsOpen() ? ::openat(folder.Handle(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd < 0) {
        SetLastSystemError(folder.IsOpen() ? errno : EBADF);
        return false;
    }
    const bool flushed = ::syncfs(fd) == 0;
    if (!flushed)
        SetLastSystemError(errno);
    ::close(fd);
    return flushed;
}
