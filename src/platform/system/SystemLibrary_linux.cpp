#include "platform/system/SystemLibrary.h"

#include "platform/system/SystemError.h"
#include "platform/system/SystemLibraryFile.h"
#include "platform/system/SystemNative_linux.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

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

bool SystemLibrary::Load(const SystemLibraryFile &file, int *errorCode, QString *message)
{
    Free();
    if (!file.IsOpen())
        return Fail(SystemErrorCode::InvalidName, QStringLiteral("no library file open"), errorCode, message);
    // The loader opens the very file that was checked, through its descriptor, not
    // whatever the name may point to by now. Without /proc there is no such way, and
    // loading by the name could load another file: then nothing is loaded.
    const QByteArray viaDescriptor = "/proc/self/fd/" + QByteArray::number(file.Handle());
    if (::access(viaDescriptor.constData(), F_OK) != 0)
        return Fail(SystemErrorCode::ModuleNotFound,
                    QStringLiteral("the library cannot be loaded through its descriptor (no /proc)"), errorCode,
                    message);
    // RTLD_LOCAL: the library's symbols never resolve anything else in the process.
    m_handle = ::dlopen(viaDescriptor.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char *text = ::dlerror();
        // The loader names the file by the descriptor path; the caller knows it by its own.
        QByteArray reason = text ? QByteArray(text) : QByteArray();
        QByteArray native;
        if (systemnative::EncodePath(file.Path(), native))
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
