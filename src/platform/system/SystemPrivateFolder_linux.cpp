#include "platform/system/SystemPrivateFolder.h"

#include "platform/system/SystemError.h"
#include "platform/system/SystemNative_linux.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool SystemIsPrivateFolder(const QString &path)
{
    QByteArray native;
    if (!systemnative::EncodePath(path, native)) {
        SetLastSystemError(EINVAL);
        return false;
    }
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        SetLastSystemError(errno);
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}
