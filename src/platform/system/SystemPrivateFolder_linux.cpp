/*
 * Both overloads apply the same type, owner and mode test; when the folder cannot be examined,
 * they record the error with SetLastSystemError and return false.
 */
#include "platform/system/SystemPrivateFolder.h"

#include "platform/system/FolderHandle.h"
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
    // lstat, not stat: a link to a folder reports as a link and fails S_ISDIR.
    if (::lstat(native.constData(), &info) != 0) {
        SetLastSystemError(errno);
        return false;
    }
    // 077 covers every group and other bit: mode 0700 passes, 0750 does not.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool SystemIsPrivateFolder(const FolderHandle &folder)
{
    struct stat info {};
    if (!folder.IsOpen() || ::fstat(folder.Handle(), &info) != 0) {
        SetLastSystemError(folder.IsOpen() ? errno : EBADF);
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}
