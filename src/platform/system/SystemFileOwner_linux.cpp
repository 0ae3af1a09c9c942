#include "platform/system/SystemFileOwner.h"

#include "platform/system/SystemError.h"
#include "platform/system/SystemNative_linux.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool SystemCopyOwnerAndMode(const QString &path, int handle)
{
    QByteArray native;
    if (!systemnative::EncodePath(path, native)) {
        SetLastSystemError(EINVAL);
        return false;
    }
    struct stat old {};
    if (::stat(native.constData(), &old) != 0)
        return errno == ENOENT;
    // Owner first: a change of owner may clear set-id bits that the mode then restores.
    if (::fchown(handle, old.st_uid, old.st_gid) != 0 && errno != EPERM) {
        SetLastSystemError(errno);
        return false;
    }
    if (::fchmod(handle, old.st_mode & 07777) != 0) {
        SetLastSystemError(errno);
        return false;
    }
    return true;
}
