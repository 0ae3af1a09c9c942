/*
 * Turns paths into the bytes the kernel takes, and native errno values into Windows-style codes,
 * for the Linux backend. ErrorCodeFor uses the encoded path only for ENOENT, where it stats the
 * path's folder to tell a missing file from a missing folder.
 */
#include "platform/system/SystemNative_linux.h"

#include "platform/system/FileNameCodec.h"
#include "platform/system/SystemError.h"

#include <cerrno>
#include <sys/stat.h>

namespace systemnative {

bool EncodePath(const QString &path, QByteArray &native)
{
    // Cleared first, so an empty path returns false with native empty.
    native.clear();
    return !path.isEmpty() && FileNameToBytes(path, native);
}

namespace {

// Examples: "/a/b//" loses its trailing slashes to "/a/b", which gives "/a"; "name" gives ".";
// "/x" gives "/".
bool ParentFolderExists(const QByteArray &nativePath)
{
    QByteArray parent = nativePath;
    while (parent.size() > 1 && parent.endsWith('/'))
        parent.chop(1);
    const qsizetype slash = parent.lastIndexOf('/');
    if (slash < 0)
        parent = ".";
    else if (slash == 0)
        parent = "/";
    else
        parent.truncate(slash);
    struct stat info {};
    // stat follows links, so a link to an existing folder counts as one.
    return ::stat(parent.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

int ErrorCodeFor(int nativeError, const QByteArray &nativePath)
{
    switch (nativeError) {
    case 0:
        return SystemErrorCode::Success;
    case ENOENT:
        return ParentFolderExists(nativePath) ? SystemErrorCode::FileNotFound : SystemErrorCode::PathNotFound;
    case ENOTDIR:
        return SystemErrorCode::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return SystemErrorCode::AccessDenied;
    case ETXTBSY:
    case EWOULDBLOCK:
        return SystemErrorCode::SharingViolation;
    case EEXIST:
        return SystemErrorCode::FileExists;
    case ENOTEMPTY:
        return SystemErrorCode::FolderNotEmpty;
    case ENAMETOOLONG:
        return SystemErrorCode::FilenameTooLong;
    case ELOOP:
        return SystemErrorCode::CannotResolveName;
    case ENOSPC:
    case EDQUOT:
        return SystemErrorCode::DiskFull;
    case EMFILE:
    case ENFILE:
        return SystemErrorCode::TooManyOpenFiles;
    case EINVAL:
        return SystemErrorCode::InvalidName;
    case EXDEV:
        return SystemErrorCode::NotSameDevice;
    default:
        return SystemErrorCode::GeneralFailure;
    }
}

} // namespace systemnative
