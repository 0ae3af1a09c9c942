#include "platform/system/SystemLibrary.h"

#include "platform/system/SystemError.h"
#include "platform/system/SystemNative_linux.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the open file starts with the identification of an ELF object of this
// process's word size: anything else the loader would refuse as a foreign format.
bool HasOwnElfIdentification(int fd)
{
    unsigned char ident[EI_NIDENT] = {};
    if (::pread(fd, ident, sizeof ident, 0) != static_cast<ssize_t>(sizeof ident))
        return false;
    const unsigned char ownClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
    return std::memcmp(ident, ELFMAG, SELFMAG) == 0 && ident[EI_CLASS] == ownClass;
}

bool Fail(int code, const QString &text, int *errorCode, QString *message)
{
    if (errorCode)
        *errorCode = code;
    if (message)
        *message = text;
    return false;
}

} // namespace

SystemLibrary::~SystemLibrary()
{
    Free();
}

bool SystemLibrary::Load(const QString &path, int *errorCode, QString *message)
{
    Free();
    QByteArray native;
    if (!systemnative::EncodePath(path, native))
        return Fail(SystemErrorCode::InvalidName, SystemErrorMessage(EINVAL), errorCode, message);

    // The checks look at the name itself (O_NOFOLLOW): a link is not loaded, whatever
    // it points to.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        SetLastSystemError(error);
        return Fail(systemnative::ErrorCodeFor(error, native), SystemErrorMessage(error), errorCode, message);
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const bool ownFormat = regular && HasOwnElfIdentification(fd);
    if (!regular || !ownFormat) {
        ::close(fd);
        if (!regular)
            return Fail(SystemErrorCode::AccessDenied, SystemErrorMessage(S_ISDIR(info.st_mode) ? EISDIR : EACCES),
                        errorCode, message);
        return Fail(SystemErrorCode::BadExeFormat, QStringLiteral("not a shared library for this machine"),
                    errorCode, message);
    }

    // The loader opens the very file checked above (through the open descriptor), not
    // whatever the name may point to by now. RTLD_LOCAL: the library's symbols never
    // resolve anything else in the process.
    const QByteArray viaDescriptor = "/proc/self/fd/" + QByteArray::number(fd);
    m_handle = ::dlopen(::access(viaDescriptor.constData(), F_OK) == 0 ? viaDescriptor.constData() : native.constData(),
                        RTLD_NOW | RTLD_LOCAL);
    ::close(fd);
    if (!m_handle) {
        const char *text = ::dlerror();
        // The loader names the file by the descriptor path; the caller knows it by its own.
        QByteArray reason = text ? QByteArray(text) : QByteArray();
        reason.replace(viaDescriptor, native);
        return Fail(SystemErrorCode::ModuleNotFound, QString::fromLocal8Bit(reason), errorCode, message);
    }
    return true;
}

void *SystemLibrary::Symbol(const char *name) const
{
    if (!m_handle || !name)
        return nullptr;
    return ::dlsym(m_handle, name);
}

void SystemLibrary::Free()
{
    if (m_handle)
        ::dlclose(m_handle);
    m_handle = nullptr;
}

bool SystemLibrary::IsMapped(const QString &path)
{
    QByteArray native;
    if (!systemnative::EncodePath(path, native))
        return false;
    void *handle = ::dlopen(native.constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}
