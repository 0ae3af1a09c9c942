/*
 * Carries out FolderHandle's operations on Linux relative to an O_PATH folder descriptor. Each
 * operation encodes its relative name, opens the folder that holds the last name beneath the
 * handle through ParentFolder, then makes one *at system call with that folder and the last name.
 * Every failure goes through Report, which sets LastSystemError and the Windows-style code
 * together. List and Sync reopen the folder for reading, because an O_PATH descriptor cannot be
 * read. Rename and Link share BetweenFolders. OpenIn walks one name at a time when it has to
 * create folders.
 */
#include "platform/system/FolderHandle.h"

#include "platform/system/BeneathResolution_linux.h"
#include "platform/system/FileNameCodec.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemFile.h"
#include "platform/system/SystemNative_linux.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fresh names tried for one new file; a collision needs another file of the same name
// and the same random digits, so the bound is only reached when creation keeps failing.
constexpr int kFreshNameAttempts = 100;
// generate() yields 32 bits, at most eight hex digits, so padding with '0' makes every name
// exactly eight.
constexpr int kFreshNameDigits = 8;

using systemnative::EncodeRelativePath;
using systemnative::ErrorCodeBeneath;
using systemnative::OpenBeneath;
using systemnative::OpenParentBeneath;
using systemnative::SplitLastName;

// Always false, so callers can write return Report(...).
bool Report(int *errorCode, int nativeError, int code)
{
    SetLastSystemError(nativeError);
    if (errorCode)
        *errorCode = code;
    return false;
}

bool Succeed(int *errorCode)
{
    if (errorCode)
        *errorCode = SystemErrorCode::Success;
    return true;
}

bool ReportInvalidName(int *errorCode)
{
    return Report(errorCode, EINVAL, SystemErrorCode::InvalidName);
}

// An operation on a closed handle sets EBADF with the general failure code.
bool ReportClosed(int *errorCode)
{
    return Report(errorCode, EBADF, SystemErrorCode::GeneralFailure);
}

FolderHandle::EntryType TypeOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FolderHandle::EntryType::File;
    if (S_ISDIR(mode))
        return FolderHandle::EntryType::Folder;
    if (S_ISLNK(mode))
        return FolderHandle::EntryType::Link;
    return FolderHandle::EntryType::Other;
}

// The folder an entry lies in, opened beneath a handle, closed again with the object.
class ParentFolder
{
public:
    ParentFolder(int folderHandle, const QByteArray &native) : m_base(folderHandle)
    {
        // "a/b/c" splits into the folder "a/b" and the name "c".
        QByteArray folder;
        SplitLastName(native, folder, m_name);
        m_fd = OpenParentBeneath(folderHandle, folder);
        if (m_fd < 0)
            m_error = errno;
    }
    ~ParentFolder()
    {
        // When the name has no folder part, m_fd may be the base handle that the caller owns, and
        // it must stay open.
        if (m_fd >= 0 && m_fd != m_base)
            ::close(m_fd);
    }
    ParentFolder(const ParentFolder &) = delete;
    ParentFolder &operator=(const ParentFolder &) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Handle() const { return m_fd; }
    int Error() const { return m_error; }
    // Points into m_name, so it is valid only while this object lives.
    const char *Name() const { return m_name.constData(); }

private:
    int m_base;
    int m_fd = -1;
    int m_error = 0;
    QByteArray m_name;
};

// Makes one folder below folderHandle; 0 or the errno.
int MakeFolder(int folderHandle, const QByteArray &name, int permissions)
{
    // The mode is reduced by the umask.
    return ::mkdirat(folderHandle, name.constData(), mode_t(permissions)) == 0 ? 0 : errno;
}

} // namespace

FolderHandle::~FolderHandle()
{
    Close();
}

FolderHandle::FolderHandle(FolderHandle &&other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path))
{
    // Only one object may close the descriptor.
    other.m_fd = -1;
}

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    if (this != &other) {
        // Drops the old folder before taking the other one.
        Close();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

void FolderHandle::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool FolderHandle::Open(const QString &absolutePath, int *errorCode)
{
    Close();
    // Set even when the open fails, so messages can name the path.
    m_path = absolutePath;
    QByteArray native;
    if (!systemnative::EncodePath(absolutePath, native) || !native.startsWith('/'))
        return ReportInvalidName(errorCode);
    // O_PATH: the handle only names the folder; listing and flushing open it for reading
    // when they need to, so a folder its user may pass but not read can still be used.
    const int fd = ::open(native.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        // O_PATH | O_NOFOLLOW stops at a link, which O_DIRECTORY then refuses as no folder.
        if (error == ENOTDIR && ::lstat(native.constData(), &info) == 0 && S_ISLNK(info.st_mode))
            return Report(errorCode, ELOOP, SystemErrorCode::CannotResolveName);
        return Report(errorCode, error, systemnative::ErrorCodeFor(error, native));
    }
    m_fd = fd;
    return Succeed(errorCode);
}

bool FolderHandle::OpenIn(const FolderHandle &parent, const QString &relative, Creation creation, int *errorCode,
                          int createPermissions)
{
    // The parent may be this very object: open the new folder before letting go of it.
    FolderHandle opened;
    opened.m_path = parent.PathOf(relative);
    if (parent.m_fd < 0)
        return ReportClosed(errorCode);
    QByteArray native;
    if (!EncodeRelativePath(relative, native))
        return ReportInvalidName(errorCode);

    // An empty name opens the parent's folder itself, even under CreateNew.
    if (creation == Creation::OpenExisting || native.isEmpty()) {
        opened.m_fd = OpenBeneath(parent.m_fd, native, O_PATH | O_DIRECTORY);
        if (opened.m_fd < 0) {
            const int error = errno;
            return Report(errorCode, error, ErrorCodeBeneath(error, parent.m_fd, native));
        }
        *this = std::move(opened);
        return Succeed(errorCode);
    }

    // One name at a time, each made where it is missing and then opened beneath the one
    // before: a link planted at a name meanwhile is refused when it is opened.
    const QList<QByteArray> parts = native.split('/');
    // The parent's descriptor is never closed here; each folder opened on the way is closed once
    // the next one is open.
    int current = parent.m_fd;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray &name = parts[i];
        // Only the last name of CreateNew must be new: for "a/b/c", "a" and "b" are opened or
        // made, and "c" fails with 80 if any entry has that name.
        const bool exclusive = creation == Creation::CreateNew && i + 1 == parts.size();
        int next = -1;
        int error = 0;
        if (exclusive) {
            error = MakeFolder(current, name, createPermissions);
            if (error == 0) {
                next = OpenBeneath(current, name, O_PATH | O_DIRECTORY);
                error = next < 0 ? errno : 0;
            }
        } else {
            next = OpenBeneath(current, name, O_PATH | O_DIRECTORY);
            error = next < 0 ? errno : 0;
            // Only a missing name is created. Any other failure, such as a link or a file in the
            // way, ends the walk.
            if (error == ENOENT) {
                error = MakeFolder(current, name, createPermissions);
                if (error == 0 || error == EEXIST) { // made by someone else meanwhile: open theirs
                    next = OpenBeneath(current, name, O_PATH | O_DIRECTORY);
                    error = next < 0 ? errno : 0;
                }
            }
        }
        if (next < 0) {
            // Worked out before current is closed, because ErrorCodeBeneath examines it.
            const int code = ErrorCodeBeneath(error, current, name);
            if (current != parent.m_fd)
                ::close(current);
            return Report(errorCode, error, code);
        }
        if (current != parent.m_fd)
            ::close(current);
        current = next;
    }
    opened.m_fd = current;
    *this = std::move(opened);
    return Succeed(errorCode);
}

bool FolderHandle::Query(const QString &relative, EntryStatus &status, int *errorCode) const
{
    // Reset first, so any failure leaves type Missing.
    status = EntryStatus();
    if (m_fd < 0)
        return ReportClosed(errorCode);
    QByteArray native;
    if (!EncodeRelativePath(relative, native))
        return ReportInvalidName(errorCode);
    struct stat info {};
    if (native.isEmpty()) {
        // An empty name asks about the handle's own folder.
        if (::fstat(m_fd, &info) != 0)
            return Report(errorCode, errno, systemnative::ErrorCodeFor(errno, QByteArray()));
    } else {
        const ParentFolder parent(m_fd, native);
        if (!parent.IsOpen())
            return Report(errorCode, parent.Error(), ErrorCodeBeneath(parent.Error(), m_fd, native));
        // AT_SYMLINK_NOFOLLOW reports a link as Link, not as its target.
        if (::fstatat(parent.Handle(), parent.Name(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            return Report(errorCode, error, ErrorCodeBeneath(error, m_fd, native));
        }
    }
    status.type = TypeOfMode(info.st_mode);
    status.size = S_ISREG(info.st_mode) ? qint64(info.st_size) : -1;
    status.mode = int(info.st_mode & 07777);
    status.owner = uint(info.st_uid);
    // Truncates to milliseconds: tv_sec 2 and tv_nsec 1999999 give 2001 ms.
    status.lastWrite =
        QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000, Qt::UTC);
    status.device = quint64(info.st_dev);
    status.inode = quint64(info.st_ino);
    status.names = quint64(info.st_nlink);
    return Succeed(errorCode);
}

namespace {

// An operation that names an entry beneath one folder handle and a new one beneath another
// (a rename, a second name): both names checked and their folders resolved beneath the
// handles, then call(from, to) makes the system call. Neither name may be the handle's own
// folder (an empty name).
template <typename Call>
bool BetweenFolders(int fromBase, const QString &fromRelative, int toBase, const QString &toRelative, int *errorCode,
                    Call call)
{
    if (fromBase < 0 || toBase < 0)
        return ReportClosed(errorCode);
    QByteArray fromNative;
    QByteArray toNative;
    // An empty name would mean the handle's own folder, which cannot be renamed or linked through
    // it.
    if (!EncodeRelativePath(fromRelative, fromNative) || !EncodeRelativePath(toRelative, toNative)
        || fromNative.isEmpty() || toNative.isEmpty())
        return ReportInvalidName(errorCode);
    const ParentFolder from(fromBase, fromNative);
    if (!from.IsOpen())
        return Report(errorCode, from.Error(), ErrorCodeBeneath(from.Error(), fromBase, fromNative));
    // Both parents stay open until call returns, so each name is resolved once, beneath its
    // handle.
    const ParentFolder to(toBase, toNative);
    if (!to.IsOpen())
        return Report(errorCode, to.Error(), ErrorCodeBeneath(to.Error(), toBase, toNative));
    if (call(from, to) != 0) {
        const int error = errno;
        // EXDEV here is a move between file systems, not an escape.
        const int code = error == EXDEV ? SystemErrorCode::NotSameDevice
                         : error == ENOENT ? ErrorCodeBeneath(error, fromBase, fromNative)
                                           : systemnative::ErrorCodeFor(error, QByteArray());
        return Report(errorCode, error, code);
    }
    return Succeed(errorCode);
}

} // namespace

bool FolderHandle::Rename(const QString &oldRelative, const FolderHandle &newFolder, const QString &newRelative,
                          Replace replace, int *errorCode) const
{
    // With 0 an existing target is replaced as by rename(). RENAME_NOREPLACE fails with EEXIST
    // instead.
    const unsigned flags = replace == Replace::Never ? RENAME_NOREPLACE : 0;
    return BetweenFolders(m_fd, oldRelative, newFolder.m_fd, newRelative, errorCode,
                          [flags](const ParentFolder &from, const ParentFolder &to) {
                              return ::renameat2(from.Handle(), from.Name(), to.Handle(), to.Name(), flags);
                          });
}

bool FolderHandle::Link(const QString &existingRelative, const FolderHandle &newFolder, const QString &newRelative,
                        int *errorCode) const
{
    // Without AT_SYMLINK_FOLLOW a link at the old name gets the second name itself.
    return BetweenFolders(m_fd, existingRelative, newFolder.m_fd, newRelative, errorCode,
                          [](const ParentFolder &from, const ParentFolder &to) {
                              return ::linkat(from.Handle(), from.Name(), to.Handle(), to.Name(), 0);
                          });
}

bool FolderHandle::Remove(const QString &relative, Removal removal, int *errorCode) const
{
    if (m_fd < 0)
        return ReportClosed(errorCode);
    QByteArray native;
    if (!EncodeRelativePath(relative, native) || native.isEmpty())
        return ReportInvalidName(errorCode);
    const ParentFolder parent(m_fd, native);
    if (!parent.IsOpen())
        return Report(errorCode, parent.Error(), ErrorCodeBeneath(parent.Error(), m_fd, native));
    // AT_REMOVEDIR removes only a folder. Without it, unlinkat refuses a folder.
    if (::unlinkat(parent.Handle(), parent.Name(), removal == Removal::EmptyFolder ? AT_REMOVEDIR : 0) != 0) {
        const int error = errno;
        // unlinkat answers EEXIST or ENOTEMPTY for a folder that still has entries.
        const int code = error == EEXIST ? SystemErrorCode::FolderNotEmpty : ErrorCodeBeneath(error, m_fd, native);
        return Report(errorCode, error, code);
    }
    return Succeed(errorCode);
}

bool FolderHandle::List(QList<Entry> &entries, int *errorCode) const
{
    entries.clear();
    if (m_fd < 0)
        return ReportClosed(errorCode);
    // The O_PATH handle cannot be read, so "." is opened again for listing.
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Report(errorCode, errno, systemnative::ErrorCodeFor(errno, QByteArray()));
    // On success closedir later closes fd; on failure it is closed here.
    DIR *folder = ::fdopendir(fd);
    if (!folder) {
        const int error = errno;
        ::close(fd);
        return Report(errorCode, error, systemnative::ErrorCodeFor(error, QByteArray()));
    }
    // readdir returns null both at the end and on an error, so errno is cleared before each call
    // to tell the two apart.
    errno = 0;
    while (const dirent *entry = ::readdir(folder)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        EntryType type;
        switch (entry->d_type) {
        case DT_REG: type = EntryType::File; break;
        case DT_DIR: type = EntryType::Folder; break;
        case DT_LNK: type = EntryType::Link; break;
        case DT_UNKNOWN: {
            // Some file systems do not tell the kind in the listing: ask the entry itself.
            struct stat info {};
            type = ::fstatat(::dirfd(folder), name, &info, AT_SYMLINK_NOFOLLOW) == 0 ? TypeOfMode(info.st_mode)
                                                                                  : EntryType::Missing;
            break;
        }
        default: type = EntryType::Other; break;
        }
        if (type != EntryType::Missing) // gone meanwhile
            entries.append({FileNameFromBytes(QByteArrayView(name)), type});
        errno = 0;
    }
    const int error = errno;
    ::closedir(folder);
    // An error discards the entries gathered so far, so a partial listing is never returned.
    if (error != 0) {
        entries.clear();
        return Report(errorCode, error, systemnative::ErrorCodeFor(error, QByteArray()));
    }
    return Succeed(errorCode);
}

bool FolderHandle::CreateFreshFile(const QString &besideRelative, SystemFile &file, QString &freshRelative,
                                   int createPermissions, int *errorCode) const
{
    freshRelative.clear();
    QByteArray native;
    if (!EncodeRelativePath(besideRelative, native) || native.isEmpty())
        return ReportInvalidName(errorCode);
    QByteArray folderPart;
    QByteArray name;
    SplitLastName(native, folderPart, name);
    // "sub/data.ini" gives the prefix "sub/.data.ini.", and candidates like
    // "sub/.data.ini.0a3f91c2.tmp".
    const QString prefix = (folderPart.isEmpty() ? QString() : FileNameFromBytes(folderPart) + QLatin1Char('/'))
                           + QLatin1Char('.') + FileNameFromBytes(name) + QLatin1Char('.');
    int code = SystemErrorCode::FileExists;
    for (int attempt = 0; attempt < kFreshNameAttempts; ++attempt) {
        const QString candidate = prefix
                                  + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), kFreshNameDigits,
                                                             16, QLatin1Char('0'))
                                  + QStringLiteral(".tmp");
        if (file.OpenIn(*this, candidate, SystemFile::Mode::CreateNew, &code, SystemFile::Locking::Exclusive,
                        createPermissions)) {
            freshRelative = candidate;
            return Succeed(errorCode);
        }
        // Only a name collision is retried; any other error ends the attempts with that code.
        if (code != SystemErrorCode::FileExists)
            break;
    }
    if (errorCode)
        *errorCode = code;
    return false;
}

bool FolderHandle::Sync(int *errorCode) const
{
    if (m_fd < 0)
        return ReportClosed(errorCode);
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Report(errorCode, errno, systemnative::ErrorCodeFor(errno, QByteArray()));
    const bool synced = ::fsync(fd) == 0;
    // Kept before close, which may change errno.
    const int error = errno;
    ::close(fd);
    return synced ? Succeed(errorCode) : Report(errorCode, error, systemnative::ErrorCodeFor(error, QByteArray()));
}

QString FolderHandle::PathOf(const QString &relative) const
{
    if (relative.isEmpty())
        return m_path;
    // Keeps the root "/" with "a" as "/a" rather than "//a".
    if (m_path.endsWith(QLatin1Char('/')))
        return m_path + relative;
    return m_path + QLatin1Char('/') + relative;
}
