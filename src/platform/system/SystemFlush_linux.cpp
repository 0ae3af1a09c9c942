#include "platform/system/SystemFlush.h"

#include "platform/system/SystemError.h"
#include "platform/system/SystemNative_linux.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool SystemFlushFileSystem(const QString &path)
{
    QByteArray native;
    if (!systemnative::EncodePath(path, native)) {
        SetLastSystemError(EINVAL);
        return false;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetLastSystemError(errno);
        return false;
    }
    const bool flushed = ::syncfs(fd) == 0;
    if (!flushed)
        SetLastSystemError(errno);
    ::close(fd);
    return flushed;
}
