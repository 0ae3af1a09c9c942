#include "platform/system/SystemFileOwner.h"

#include "platform/system/SystemError.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool SystemCopyOwnerAndMode(int fromHandle, int toHandle)
{
    struct stat old {};
    if (::fstat(fromHandle, &old) != 0) {
        SetLastSystemError(errno);
        return false;
    }
    // Owner first: a change of owner may clear set-id bits that the mode then restores.
    if (::fchown(toHandle, old.st_uid, old.st_gid) != 0 && errno != EPERM) {
        SetLastSystemError(errno);
        return false;
    }
    if (::fchmod(toHandle, old.st_mode & 07777) != 0) {
        SetLastSystemError(errno);
        return false;
    }
    return true;
}
