#include "platform/system/BeneathResolution_linux.h"

#include "platform/system/FileNameCodec.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemNative_linux.h"

#include <QList>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace systemnative {

namespace {

// Set once openat2 answered ENOSYS (a kernel before 5.6, or a sandbox that hides the
// call): later resolutions go straight to the walk.
std::atomic<bool> g_kernelLacksOpenat2 {false};

// openat2 answers EAGAIN when a rename elsewhere in the file system raced with the
// resolution; it is safe to try again, and a few tries always suffice in practice.
constexpr int kRaceRetries = 32;

bool WalkRequested()
{
    const char *value = std::getenv("QX_NO_OPENAT2");
    return value && *value && std::strcmp(value, "0") != 0;
}

bool IsLinkAt(int folderHandle, const char *name)
{
    struct stat info {};
    return ::fstatat(folderHandle, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

int OpenWithKernel(int folderHandle, const char *path, int flags, mode_t mode)
{
    open_how how {};
    // O_NOFOLLOW is left out: together with O_PATH it would hand out the link itself,
    // and RESOLVE_NO_SYMLINKS already refuses a link at the last name.
    how.flags = quint64((flags | O_CLOEXEC) & ~O_NOFOLLOW);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? quint64(mode) : 0; // openat2 insists on 0 otherwise
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd;
    int tries = 0;
    do {
        fd = ::syscall(SYS_openat2, folderHandle, path, &how, sizeof how);
    } while (fd < 0 && (errno == EINTR || (errno == EAGAIN && ++tries < kRaceRetries)));
    return int(fd);
}

int OpenNameNoFollow(int folderHandle, const char *name, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::openat(folderHandle, name, flags | O_CLOEXEC | O_NOFOLLOW, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The same answers as OpenWithKernel, one name at a time: every folder on the way is
// opened with O_NOFOLLOW relative to the one before, so a link anywhere stops the walk.
int OpenByWalk(int folderHandle, const QByteArray &native, int flags, mode_t mode)
{
    const QList<QByteArray> parts = native.isEmpty() ? QList<QByteArray> {QByteArrayLiteral(".")} : native.split('/');
    int current = folderHandle;
    auto fail = [&](int error) {
        if (current != folderHandle)
            ::close(current);
        errno = error;
        return -1;
    };
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next = OpenNameNoFollow(current, parts[i].constData(), O_PATH | O_DIRECTORY, 0);
        if (next < 0) {
            // O_PATH | O_NOFOLLOW stops at a link and O_DIRECTORY then refuses it as no
            // folder: report it as the link it is.
            const int error = errno;
            return fail(error == ENOTDIR && IsLinkAt(current, parts[i].constData()) ? ELOOP : error);
        }
        if (current != folderHandle)
            ::close(current);
        current = next;
    }
    const QByteArray &last = parts.last();
    const int fd = OpenNameNoFollow(current, last.constData(), flags, mode);
    if (fd < 0) {
        const int error = errno;
        return fail((error == ENOTDIR || error == ELOOP) && IsLinkAt(current, last.constData()) ? ELOOP : error);
    }
    if (flags & O_PATH) {
        // O_PATH | O_NOFOLLOW opens a link as itself; resolution refuses it.
        struct stat info {};
        if (::fstat(fd, &info) != 0 || S_ISLNK(info.st_mode)) {
            ::close(fd);
            return fail(ELOOP);
        }
    }
    if (current != folderHandle)
        ::close(current);
    return fd;
}

} // namespace

bool EncodeRelativePath(const QString &relative, QByteArray &native)
{
    native.clear();
    QByteArray bytes;
    if (!relative.isEmpty() && !FileNameToBytes(relative, bytes))
        return false;
    if (bytes.startsWith('/'))
        return false; // never an absolute name: it would leave the folder
    for (const QByteArray &part : bytes.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            // Never climbs, even where it would come back beneath the folder: the program
            // has no use for it, and both ways of resolving then answer alike.
            native.clear();
            return false;
        }
        if (!native.isEmpty())
            native += '/';
        native += part;
    }
    return true;
}

void SplitLastName(const QByteArray &native, QByteArray &folder, QByteArray &name)
{
    const qsizetype slash = native.lastIndexOf('/');
    folder = slash < 0 ? QByteArray() : native.left(slash);
    name = slash < 0 ? native : native.mid(slash + 1);
}

int OpenBeneath(int folderHandle, const QByteArray &native, int flags, mode_t mode)
{
    if (!g_kernelLacksOpenat2.load(std::memory_order_relaxed) && !WalkRequested()) {
        const int fd = OpenWithKernel(folderHandle, native.isEmpty() ? "." : native.constData(), flags, mode);
        if (fd >= 0 || errno != ENOSYS)
            return fd;
        g_kernelLacksOpenat2.store(true, std::memory_order_relaxed);
    }
    return OpenByWalk(folderHandle, native, flags, mode);
}

int OpenParentBeneath(int folderHandle, const QByteArray &folderPart)
{
    if (folderPart.isEmpty())
        return folderHandle;
    return OpenBeneath(folderHandle, folderPart, O_PATH | O_DIRECTORY);
}

int ErrorCodeBeneath(int nativeError, int folderHandle, const QByteArray &native)
{
    switch (nativeError) {
    case ENOENT: {
        QByteArray folder;
        QByteArray name;
        SplitLastName(native, folder, name);
        const int parent = OpenParentBeneath(folderHandle, folder);
        if (parent < 0)
            return SystemErrorCode::PathNotFound;
        if (parent != folderHandle)
            ::close(parent);
        return SystemErrorCode::FileNotFound;
    }
    case ELOOP:
    case EXDEV:
        return SystemErrorCode::CannotResolveName;
    default:
        return ErrorCodeFor(nativeError, QByteArray());
    }
}

} // namespace systemnative
