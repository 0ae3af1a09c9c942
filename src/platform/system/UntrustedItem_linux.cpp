#include "platform/system/UntrustedItem.h"

#include "platform/system/FileNameCodec.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemFileSystem.h"
#include "platform/system/SystemNative_linux.h"

#include <QList>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Links followed on the way to a place of work before the path counts as unreadable:
// the kernel's own limit (MAXSYMLINKS), so a path the kernel resolves is never refused.
constexpr int kMaxLinks = 40;

// The only owner whose material a run as the administrator takes.
constexpr uid_t kTrustedOwner = 0;

QString OwnerName(uid_t uid)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry {};
    passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromUtf8(found->pw_name);
    return QString::number(uid);
}

UntrustedItem Describe(UntrustedItem::Reason reason, const QByteArray &path, const struct stat *info = nullptr,
                       int nativeError = 0)
{
    UntrustedItem item;
    item.reason = reason;
    item.path = FileNameFromBytes(path.isEmpty() ? QByteArrayLiteral("/") : path);
    if (info) {
        item.ownerId = uint(info->st_uid);
        item.owner = OwnerName(info->st_uid);
        item.mode = int(info->st_mode & 07777);
    }
    if (nativeError) {
        SetLastSystemError(nativeError);
        item.errorCode = nativeError == ELOOP ? SystemErrorCode::CannotResolveName
                                              : systemnative::ErrorCodeFor(nativeError, QByteArray());
    }
    return item;
}

// A folder above an item: only root may rename or replace its entries. Group write is
// the administrator's own choice of who shares the folder with root; a sticky folder
// lets others add entries but not rename or delete root's.
std::optional<UntrustedItem::Reason> CheckFolderAbove(const struct stat &info)
{
    if (info.st_uid != kTrustedOwner)
        return UntrustedItem::Reason::Owner;
    if ((info.st_mode & S_IWOTH) && !(info.st_mode & S_ISVTX))
        return UntrustedItem::Reason::Writable;
    return std::nullopt;
}

// Run material itself: nobody but root may have written it.
std::optional<UntrustedItem::Reason> CheckMaterial(const struct stat &info)
{
    if (S_ISLNK(info.st_mode))
        return UntrustedItem::Reason::Link;
    if (info.st_uid != kTrustedOwner)
        return UntrustedItem::Reason::Owner;
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return UntrustedItem::Reason::Writable;
    return std::nullopt;
}

// The folder handles of a walk from "/" down; closed with the object.
class FolderChain
{
public:
    ~FolderChain()
    {
        for (const int fd : m_folders)
            ::close(fd);
    }
    void Push(int fd) { m_folders.push_back(fd); }
    int Top() const { return m_folders.back(); }
    void Pop() // never below "/"
    {
        if (m_folders.size() > 1) {
            ::close(m_folders.back());
            m_folders.pop_back();
        }
    }
    void BackToRoot()
    {
        while (m_folders.size() > 1)
            Pop();
    }

private:
    std::vector<int> m_folders;
};

QByteArray ParentText(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray() : path.left(slash);
}

bool OnlyDotsLeft(const QList<QByteArray> &pending)
{
    for (const QByteArray &part : pending)
        if (!part.isEmpty() && part != ".")
            return false;
    return true;
}

// Walks absolute from "/" as FindUntrustedItem describes. When all is trusted and
// itemHandle is given, it receives an O_PATH handle of the item (-1 when there is none).
std::optional<UntrustedItem> WalkPath(const QByteArray &absolute, TrustedItemRole role, int *itemHandle)
{
    if (itemHandle)
        *itemHandle = -1;
    FolderChain chain;
    const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return Describe(UntrustedItem::Reason::Unreadable, QByteArray(), nullptr, errno);
    chain.Push(root);
    struct stat info {};
    if (::fstat(root, &info) != 0)
        return Describe(UntrustedItem::Reason::Unreadable, QByteArray(), nullptr, errno);
    if (const auto reason = CheckFolderAbove(info))
        return Describe(*reason, QByteArray(), &info);

    QList<QByteArray> pending = absolute.split('/');
    QByteArray shown;
    int links = 0;
    while (!pending.isEmpty()) {
        const QByteArray name = pending.takeFirst();
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            // The folder above was checked on the way down: go back to its handle.
            chain.Pop();
            shown = ParentText(shown);
            continue;
        }
        const bool last = OnlyDotsLeft(pending);
        shown += '/' + name;
        const int fd = ::openat(chain.Top(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error != ENOENT && error != ENOTDIR)
                return Describe(UntrustedItem::Reason::Unreadable, shown, nullptr, error);
            if (last && role == TrustedItemRole::PlaceOfWork)
                return std::nullopt;
            return Describe(UntrustedItem::Reason::Missing, shown);
        }
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            ::close(fd);
            return Describe(UntrustedItem::Reason::Unreadable, shown, nullptr, error);
        }
        if (S_ISLNK(info.st_mode)) {
            if (role == TrustedItemRole::RunMaterial) {
                ::close(fd);
                return Describe(UntrustedItem::Reason::Link, shown, &info);
            }
            char target[PATH_MAX];
            const ssize_t length = ++links > kMaxLinks ? -1 : ::readlinkat(fd, "", target, sizeof target);
            const int error = links > kMaxLinks ? ELOOP : length == ssize_t(sizeof target) ? ENAMETOOLONG : errno;
            ::close(fd);
            if (length < 0 || length == ssize_t(sizeof target))
                return Describe(UntrustedItem::Reason::Unreadable, shown, nullptr, error);
            // The link's target takes its place; its names are walked like the others.
            const QByteArray targetPath(target, length);
            pending = targetPath.split('/') + pending;
            if (targetPath.startsWith('/')) {
                chain.BackToRoot();
                shown.clear();
            } else {
                shown = ParentText(shown);
            }
            continue;
        }
        if (last) {
            if (role == TrustedItemRole::RunMaterial) {
                if (const auto reason = CheckMaterial(info)) {
                    ::close(fd);
                    return Describe(*reason, shown, &info);
                }
            }
            if (itemHandle)
                *itemHandle = fd;
            else
                ::close(fd);
            return std::nullopt;
        }
        if (!S_ISDIR(info.st_mode)) {
            ::close(fd); // a file where a folder is expected: the path leads nowhere
            return Describe(UntrustedItem::Reason::Missing, shown + '/' + pending.join('/'));
        }
        if (const auto reason = CheckFolderAbove(info)) {
            ::close(fd);
            return Describe(*reason, shown, &info);
        }
        chain.Push(fd);
    }
    // The path is "/" itself (or leads back to it).
    if (role == TrustedItemRole::RunMaterial)
        if (const auto reason = CheckMaterial(info))
            return Describe(*reason, shown, &info);
    return std::nullopt;
}

bool AbsoluteNative(const QString &path, QByteArray &native)
{
    QString absolute = path;
    if (!absolute.startsWith(QLatin1Char('/')))
        absolute = SystemCurrentFolder() + QLatin1Char('/') + path;
    return systemnative::EncodePath(absolute, native) && native.startsWith('/');
}

// One open folder of the tree walk.
struct TreeLevel
{
    DIR *folder = nullptr;
    QByteArray path;
};

} // namespace

QString UntrustedItem::ModeText() const
{
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

std::optional<UntrustedItem> FindUntrustedItem(const QString &path, TrustedItemRole role)
{
    QByteArray native;
    if (!AbsoluteNative(path, native))
        return Describe(UntrustedItem::Reason::Unreadable, native, nullptr, EINVAL);
    return WalkPath(native, role, nullptr);
}

std::optional<UntrustedItem> FindUntrustedItemInTree(const QString &folder)
{
    QByteArray native;
    if (!AbsoluteNative(folder, native))
        return Describe(UntrustedItem::Reason::Unreadable, native, nullptr, EINVAL);
    int item = -1;
    if (auto found = WalkPath(native, TrustedItemRole::RunMaterial, &item))
        return found;
    struct stat info {};
    if (::fstat(item, &info) != 0 || !S_ISDIR(info.st_mode)) {
        ::close(item);
        return std::nullopt; // a file: checked as it is
    }
    // The tree is read through the handle the walk checked, so it is that folder's tree.
    const int top = ::openat(item, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int openError = errno;
    ::close(item);
    DIR *topFolder = top >= 0 ? ::fdopendir(top) : nullptr;
    if (!topFolder) {
        if (top >= 0)
            ::close(top);
        return Describe(UntrustedItem::Reason::Unreadable, native, nullptr, top >= 0 ? errno : openError);
    }

    // Depth first with one open folder per level and no recursion: a deep tree costs
    // descriptors (and ends as unreadable when they run out), never the stack.
    std::vector<TreeLevel> levels {{topFolder, native}};
    std::optional<UntrustedItem> result;
    while (!levels.empty() && !result) {
        TreeLevel &level = levels.back();
        errno = 0;
        const dirent *entry = ::readdir(level.folder);
        if (!entry) {
            if (errno != 0)
                result = Describe(UntrustedItem::Reason::Unreadable, level.path, nullptr, errno);
            ::closedir(level.folder);
            levels.pop_back();
            continue;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const QByteArray path = level.path + '/' + name;
        const int parent = ::dirfd(level.folder);
        if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) // gone meanwhile: only root can have removed it
                result = Describe(UntrustedItem::Reason::Unreadable, path, nullptr, errno);
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            // The folder is judged by what was opened, not by the name examined before.
            const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            DIR *sub = fd >= 0 && ::fstat(fd, &info) == 0 ? ::fdopendir(fd) : nullptr;
            if (!sub) {
                const int error = errno;
                if (fd >= 0)
                    ::close(fd);
                result = Describe(UntrustedItem::Reason::Unreadable, path, nullptr, error);
                continue;
            }
            if (const auto reason = CheckMaterial(info)) {
                ::closedir(sub);
                result = Describe(*reason, path, &info);
                continue;
            }
            levels.push_back({sub, path});
            continue;
        }
        if (const auto reason = CheckMaterial(info))
            result = Describe(*reason, path, &info);
    }
    for (TreeLevel &level : levels)
        ::closedir(level.folder);
    return result;
}
