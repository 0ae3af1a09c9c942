#include "platform/system/SystemFlush.h"

#include "platform/system/FolderHandle.h"
#include "platform/system/SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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
