#include "platform/system/SystemFileStamp.h"

#include "platform/system/SystemError.h"
#include "platform/system/SystemFile.h"
#include "platform/system/SystemNative_linux.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>

namespace {

// Disk file systems whose times the kernel of this machine sets from its own clock.
// Everything else (NFS, SMB, FUSE, cluster file systems) may be stamped by another
// machine and so is never taken as unchanged on the strength of its stamp.
bool LocalDiskFileSystem(int fd)
{
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC: // the upper layer is a local file system
    case F2FS_SUPER_MAGIC:
    case RAMFS_MAGIC:
        return true;
    default:
        return false;
    }
}

void FillStamp(const struct statx &info, SystemFileStamp &stamp)
{
    stamp.device = (quint64(info.stx_dev_major) << 32) | info.stx_dev_minor;
    stamp.inode = info.stx_ino;
    stamp.size = qint64(info.stx_size);
    stamp.changeSeconds = info.stx_ctime.tv_sec;
    stamp.changeNanoseconds = info.stx_ctime.tv_nsec;
}

// AT_STATX_FORCE_SYNC: a network file system asks its server instead of answering
// from cached attributes, which may be seconds old.
constexpr unsigned kStampFields = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_CTIME;

} // namespace

bool SystemStampOfFile(const SystemFile &file, SystemFileStamp &stamp)
{
    struct statx info {};
    if (!file.IsOpen()
        || ::statx(file.Handle(), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, kStampFields, &info) != 0) {
        SetLastSystemError(file.IsOpen() ? errno : EBADF);
        return false;
    }
    FillStamp(info, stamp);
    return true;
}

bool SystemFileStampedByThisClock(const SystemFile &file)
{
    return file.IsOpen() && LocalDiskFileSystem(file.Handle());
}

bool SystemStampOfPath(const QString &path, SystemFileStamp &stamp)
{
    QByteArray native;
    if (!systemnative::EncodePath(path, native)) {
        SetLastSystemError(EINVAL);
        return false;
    }
    struct statx info {};
    if (::statx(AT_FDCWD, native.constData(), AT_STATX_FORCE_SYNC, kStampFields, &info) != 0) {
        SetLastSystemError(errno);
        return false;
    }
    FillStamp(info, stamp);
    return true;
}

qint64 SystemFileClockNowNs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 SystemFileClockTickNs()
{
    struct timespec tick {};
    if (::clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0)
        return 1000000000; // unknown: a whole second is more than any tick
    return qint64(tick.tv_sec) * 1000000000 + tick.tv_nsec;
}
