/*
 * Carries out the header's file-system operations with POSIX and Linux calls. Each function first
 * turns its QString into the kernel's bytes through Encode, which records EINVAL when the name
 * cannot be encoded. It then makes the call and on failure passes errno to Fail, whose false
 * result lets a call and its failure share one expression such as unlink(...) == 0 || Fail(errno).
 * KindOf and UtcTime translate stat results, and folder listings hold their DIR stream in a
 * unique_ptr with DirCloser, so every return path closes it.
 */
#include "platform/system/SystemFileSystem.h"

#include "platform/system/FileNameCodec.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemNative_linux.h"


#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

bool Fail(int nativeError)
{
    SetLastSystemError(nativeError);
    return false;
}

bool Encode(const QString &path, QByteArray &native)
{
    return systemnative::EncodePath(path, native) || Fail(EINVAL);
}

// Devices, pipes, sockets and anything else that is neither a regular file nor a folder map to
// Other.
SystemEntryKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return SystemEntryKind::File;
    if (S_ISDIR(mode))
        return SystemEntryKind::Folder;
    return SystemEntryKind::Other;
}

// In UTC: a local-time value costs a time-zone lookup per file, paid only by the
// callers that show or format the time.
QDateTime UtcTime(const timespec &spec)
{
    // Truncates to whole milliseconds, so it never rounds up into the next second: tv_sec 10 with
    // tv_nsec 999999999 gives 10999 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(spec.tv_sec) * 1000 + spec.tv_nsec / 1000000, Qt::UTC);
}

struct DirCloser
{
    // closedir also closes the descriptor the stream was made from, so a stream from fdopendir
    // needs no separate close.
    void operator()(DIR *dir) const { ::closedir(dir); }
};

} // namespace

bool SystemQueryPath(const QString &path, SystemFileStatus &status)
{
    // Reset first, so every failure below leaves kind Missing.
    status = SystemFileStatus();
    QByteArray native;
    if (!Encode(path, native))
        return false;
    struct stat info {};
    // lstat looks at the name itself, and only a link is then followed by stat; a dangling link
    // returns false there with isLink already set.
    if (::lstat(native.constData(), &info) != 0)
        return Fail(errno);
    if (S_ISLNK(info.st_mode)) {
        status.isLink = true;
        if (::stat(native.constData(), &info) != 0)
            return Fail(errno);
    }
    status.kind = KindOf(info.st_mode);
    status.size = info.st_size;
    // Only the rwx bits; set-id and sticky bits are dropped.
    status.permissions = int(info.st_mode & 0777);
    status.lastWrite = UtcTime(info.st_mtim);
    return true;
}

bool SystemListFolder(const QString &folder, QList<SystemFolderEntry> &entries)
{
    entries.clear();
    QByteArray native;
    if (!Encode(folder, native))
        return false;
    // The folder's own descriptor stays in use for fstatat of each name relative to it;
    // O_DIRECTORY makes a non-folder fail with ENOTDIR.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        // fdopendir failed, so the stream does not own fd and it is closed here.
        const int error = errno;
        ::close(fd);
        return Fail(error);
    }
    for (;;) {
        // readdir returns null both at the end and on error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                return Fail(errno);
            return true;
        }
        const char *name = entry->d_name;
        if ((name[0] == '.' && name[1] == 0) || (name[0] == '.' && name[1] == '.' && name[2] == 0))
            continue;
        SystemFolderEntry item;
        item.name = FileNameFromBytes(name);
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW sees a link itself; an entry removed between readdir and this call
        // is left out instead of failing the listing.
        if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        if (S_ISLNK(info.st_mode)) {
            item.isLink = true;
            // Following the link classifies its target.
            if (::fstatat(fd, name, &info, 0) == 0)
                item.kind = KindOf(info.st_mode);
            else
                item.kind = SystemEntryKind::Missing; // a dangling link
        } else {
            item.kind = KindOf(info.st_mode);
        }
        entries.append(item);
    }
}

bool SystemListFolderNames(const QString &folder, QStringList &names)
{
    names.clear();
    QByteArray native;
    if (!Encode(folder, native))
        return false;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(native.constData()));
    if (!dir)
        return Fail(errno);
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry)
            return errno == 0 || Fail(errno);
        const char *name = entry->d_name;
        if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
            names.append(FileNameFromBytes(name));
    }
}

bool SystemDeleteFile(const QString &path)
{
    QByteArray native;
    if (!Encode(path, native))
        return false;
    // unlink removes a link itself, not its target, and refuses a folder.
    return ::unlink(native.constData()) == 0 || Fail(errno);
}

bool SystemRemoveFolder(const QString &path)
{
    QByteArray native;
    if (!Encode(path, native))
        return false;
    // rmdir fails with ENOTEMPTY while any entry remains.
    return ::rmdir(native.constData()) == 0 || Fail(errno);
}

bool SystemCreateFolder(const QString &path, int *errorCode)
{
    QByteArray native;
    int error = 0;
    // mkdir fails with EEXIST for any existing name, a dangling link too, and its 0777 mode is
    // narrowed by the umask.
    if (!Encode(path, native))
        error = EINVAL;
    else if (::mkdir(native.constData(), 0777) != 0)
        error = errno;
    if (errorCode)
        *errorCode = systemnative::ErrorCodeFor(error, native);
    return error == 0 || Fail(error);
}

bool SystemRenamePath(const QString &oldPath, const QString &newPath)
{
    QByteArray from;
    QByteArray to;
    if (!Encode(oldPath, from) || !Encode(newPath, to))
        return false;
    // RENAME_NOREPLACE checks and renames in one step; EINVAL or ENOSYS means the kernel or file
    // system lacks the flag, and only those fall through to the check below.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return Fail(errno);
    // A file system without the no-replace flag: check first, as well as it can be done.
    struct stat info {};
    // lstat, so even a dangling link at newPath counts as existing.
    if (::lstat(to.constData(), &info) == 0)
        return Fail(EEXIST);
    return ::rename(from.constData(), to.constData()) == 0 || Fail(errno);
}

bool SystemReplaceFile(const QString &source, const QString &target)
{
    QByteArray from;
    QByteArray to;
    if (!Encode(source, from) || !Encode(target, to))
        return false;
    struct stat info {};
    // lstat: a link to a folder at target is not a folder here, so it is replaced like any link.
    if (::lstat(to.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return Fail(EISDIR); // never put a file in a folder's place
    return ::rename(from.constData(), to.constData()) == 0 || Fail(errno);
}

bool SystemLinkFile(const QString &existing, const QString &newPath, int *errorCode)
{
    QByteArray from;
    QByteArray to;
    if (!Encode(existing, from) || !Encode(newPath, to))
        return false;
    struct stat info {};
    int error = 0;
    // lstat, so a symbolic link at existing is refused as not a regular file (EINVAL) instead of
    // being followed.
    if (::lstat(from.constData(), &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    // link() does not follow a link at existing and never replaces newPath.
    else if (::link(from.constData(), to.constData()) != 0)
        error = errno;
    if (errorCode)
        *errorCode = error == 0 ? SystemErrorCode::Success : systemnative::ErrorCodeFor(error, to);
    return error == 0 || Fail(error);
}

bool SystemSameFile(const QString &first, const QString &second)
{
    QByteArray a;
    QByteArray b;
    if (!Encode(first, a) || !Encode(second, b))
        return false;
    struct stat x {};
    struct stat y {};
    // lstat on both names: a link and the file it leads to have different inodes.
    if (::lstat(a.constData(), &x) != 0 || ::lstat(b.constData(), &y) != 0)
        return Fail(errno);
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool SystemResolveLinks(const QString &path, QString &resolved)
{
    resolved.clear();
    QByteArray native;
    if (!Encode(path, native))
        return false;
    // realpath with a null buffer allocates its result, which the unique_ptr frees with std::free.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(native.constData(), nullptr), &std::free);
    if (!real)
        return Fail(errno);
    resolved = FileNameFromBytes(real.get());
    return true;
}

bool SystemMayWrite(const QString &path)
{
    QByteArray native;
    if (!Encode(path, native))
        return false;
    // AT_EACCESS: the effective ids decide, as they do for the open that follows.
    return ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) == 0 || Fail(errno);
}

bool SystemSyncFolder(const QString &folder)
{
    QByteArray native;
    if (!Encode(folder, native))
        return false;
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    // fsync's error is recorded before close, which runs either way.
    const bool synced = ::fsync(fd) == 0 || Fail(errno);
    ::close(fd);
    return synced;
}

bool SystemSetLastWriteTime(const QString &path, const QDateTime &time)
{
    QByteArray native;
    if (!Encode(path, native))
        return false;
    const qint64 ms = time.toMSecsSinceEpoch();
    timespec times[2];
    // UTIME_OMIT leaves the access time as it is.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    // Floors where C++ division truncates toward zero: ms = -1500 gives tv_sec -2 and tv_nsec
    // 500000000, that is -1.5 s; ms = 2500 gives 2 and 500000000.
    times[1].tv_sec = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    times[1].tv_nsec = ((ms % 1000 + 1000) % 1000) * 1000000;
    // Flags 0: a link at path is followed and its target's time is set.
    return ::utimensat(AT_FDCWD, native.constData(), times, 0) == 0 || Fail(errno);
}

int SystemUtcOffsetAt(qint64 utcSeconds)
{
    // localtime_r, unlike Qt's local-time conversion, does not look at the time-zone
    // file again on every call.
    const time_t moment = time_t(utcSeconds);
    struct tm local {};
    // A moment localtime_r cannot convert yields offset 0, as if local time were UTC.
    if (!::localtime_r(&moment, &local))
        return 0;
    return int(local.tm_gmtoff);
}

QString SystemCurrentFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()))
            return FileNameFromBytes(buffer.data());
        // Doubling from 4096 bytes, the largest buffer tried is 2 MiB: once that size also gives
        // ERANGE, the check exceeds 1 MiB and the error is reported.
        if (errno != ERANGE || buffer.size() > (size_t(1) << 20)) {
            Fail(errno);
            return QString();
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool SystemSetCurrentFolder(const QString &path)
{
    QByteArray native;
    if (!Encode(path, native))
        return false;
    return ::chdir(native.constData()) == 0 || Fail(errno);
}

QString SystemTempPath()
{
    // An unset TMPDIR reads as empty. Trailing slashes are removed, but a lone "/" stays:
    // "/data/tmp//" becomes "/data/tmp".
    QString path = FileNameFromBytes(qgetenv("TMPDIR"));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        path = QStringLiteral("/tmp");
    return path;
}

QString SystemFallbackFolder()
{
    return QStringLiteral("/var/tmp");
}

QString SystemCreateTempFolder(const QString &parent, const QString &prefix)
{
    QByteArray native;
    // mkdtemp rewrites the six X characters in place, so native's writable buffer then holds the
    // created name; the folder gets mode 0700.
    if (!Encode(parent + QLatin1Char('/') + prefix + QLatin1String("XXXXXX"), native))
        return QString();
    if (!::mkdtemp(native.data())) {
        Fail(errno);
        return QString();
    }
    return FileNameFromBytes(native);
}

QStringList SystemEnvironmentEntries()
{
    QStringList entries;
    // environ is a null-terminated array; a null environ gives an empty list.
    for (char **entry = environ; entry && *entry; ++entry)
        entries.append(FileNameFromBytes(*entry)); // values may be paths: kept byte for byte
    return entries;
}

QString SystemOwnProgramPath()
{
    std::vector<char> buffer(4096);
    // readlink writes no terminating zero, so the view below takes exactly n bytes.
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) {
        Fail(errno);
        return QString();
    }
    QString path = FileNameFromBytes(QByteArrayView(buffer.data(), n));
    // A program file replaced while it runs is reported with this suffix.
    const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}
