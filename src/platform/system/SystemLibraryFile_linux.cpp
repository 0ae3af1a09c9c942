#include "platform/system/SystemLibraryFile.h"

#include "platform/system/SystemError.h"
#include "platform/system/SystemNative_linux.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);

// Headers are read this many at a time, whatever the file claims to hold.
constexpr quint64 kHeadersPerRead = 64;

constexpr unsigned char kOwnClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOwnByteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

bool Fail(int code, const QString &text, int *errorCode, QString *message)
{
    if (errorCode)
        *errorCode = code;
    if (message)
        *message = text;
    return false;
}

bool ReadAt(int fd, quint64 offset, void *buffer, size_t size)
{
    char *at = static_cast<char *>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, at, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        offset += quint64(n);
        size -= size_t(n);
    }
    return true;
}

// Whether count entries of entrySize bytes from offset lie within a file of size bytes
// (no product is formed that could overflow).
bool TableInside(quint64 offset, quint64 count, quint64 entrySize, quint64 size)
{
    return offset <= size && (count == 0 || (entrySize != 0 && count <= (size - offset) / entrySize));
}

bool RangeInside(quint64 offset, quint64 length, quint64 size)
{
    return offset <= size && length <= size - offset;
}

// Calls visit(header) for each of count headers of type T at offset, read in pieces of
// kHeadersPerRead; stops and returns false when a read fails or visit returns false.
template <typename T, typename Visit>
bool ForEachHeader(int fd, quint64 offset, quint64 count, Visit &&visit)
{
    T headers[kHeadersPerRead];
    for (quint64 done = 0; done < count;) {
        const quint64 now = std::min(count - done, kHeadersPerRead);
        if (!ReadAt(fd, offset + done * sizeof(T), headers, size_t(now * sizeof(T))))
            return false;
        for (quint64 i = 0; i < now; ++i)
            if (!visit(headers[i]))
                return false;
        done += now;
    }
    return true;
}

// Why the open ELF file of size bytes is not whole, or empty when it is. The
// identification (magic, class) was checked before.
QString IncompleteElfReason(int fd, quint64 size)
{
    Ehdr header {};
    if (size < sizeof header || !ReadAt(fd, 0, &header, sizeof header))
        return QStringLiteral("the ELF header is cut short");
    if (header.e_ident[EI_DATA] != kOwnByteOrder || header.e_ident[EI_VERSION] != EV_CURRENT)
        return QStringLiteral("not a shared library for this machine");

    // The section header table, when there is one. Its first entry carries the real
    // counts where the header's fields overflow (PN_XNUM, SHN_XINDEX, a zero count).
    Shdr first {};
    const bool hasSections = header.e_shoff != 0;
    quint64 sectionCount = header.e_shnum;
    if (hasSections) {
        if (header.e_shentsize != sizeof(Shdr))
            return QStringLiteral("the section header table is damaged");
        if (!TableInside(header.e_shoff, 1, sizeof(Shdr), size) || !ReadAt(fd, header.e_shoff, &first, sizeof first))
            return QStringLiteral("the section header table lies beyond the end of the file");
        if (sectionCount == 0)
            sectionCount = first.sh_size;
        if (!TableInside(header.e_shoff, sectionCount, sizeof(Shdr), size))
            return QStringLiteral("the section header table lies beyond the end of the file");
        quint64 namesIndex = header.e_shstrndx == SHN_XINDEX ? quint64(first.sh_link) : quint64(header.e_shstrndx);
        if (namesIndex != SHN_UNDEF && namesIndex >= sectionCount)
            return QStringLiteral("the section header table is damaged");
    }

    quint64 segmentCount = header.e_phnum;
    if (segmentCount == PN_XNUM && hasSections)
        segmentCount = first.sh_info;
    // A library without segments has nothing to load; the loader would refuse it with a
    // less telling message.
    if (segmentCount == 0 || header.e_phentsize != sizeof(Phdr))
        return QStringLiteral("the program header table is damaged");
    if (!TableInside(header.e_phoff, segmentCount, sizeof(Phdr), size))
        return QStringLiteral("the program header table lies beyond the end of the file");
    QString reason;
    const bool read = ForEachHeader<Phdr>(fd, header.e_phoff, segmentCount, [&](const Phdr &segment) {
        // The contents of every segment that has some in the file (the loadable ones
        // above all: the loader maps them) must be there.
        if (segment.p_type == PT_NULL || segment.p_filesz == 0 || RangeInside(segment.p_offset, segment.p_filesz, size))
            return true;
        reason = QStringLiteral("a segment lies beyond the end of the file");
        return false;
    });
    if (!reason.isEmpty())
        return reason;
    if (!read)
        return QStringLiteral("the program header table cannot be read");
    return QString();
}

// Why a root process must not load this file, or empty when it may.
QString UntrustedReason(const struct stat &info)
{
    if (::geteuid() != 0)
        return QString();
    if (info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return QString();
    return QStringLiteral("owned by uid %1 with mode %2: a library loaded by root must belong to root and be "
                          "writable by nobody else")
        .arg(info.st_uid)
        .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

} // namespace

SystemLibraryFile::~SystemLibraryFile()
{
    Close();
}

void SystemLibraryFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool SystemLibraryFile::Open(const QString &path, int *errorCode, QString *message)
{
    Close();
    m_path = path;
    QByteArray native;
    if (!systemnative::EncodePath(path, native))
        return Fail(SystemErrorCode::InvalidName, SystemErrorMessage(EINVAL), errorCode, message);

    // The name itself (O_NOFOLLOW): a link is not loaded, whatever it points to.
    // O_NONBLOCK: a pipe at the name must not hang the open.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        SetLastSystemError(error);
        return Fail(systemnative::ErrorCodeFor(error, native), SystemErrorMessage(error), errorCode, message);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Fail(SystemErrorCode::AccessDenied, SystemErrorMessage(S_ISDIR(info.st_mode) ? EISDIR : EACCES),
                    errorCode, message);
    }
    // Ownership and mode are those of the open file: no other file can be put under the
    // name between this check and the load.
    const QString untrusted = UntrustedReason(info);
    if (!untrusted.isEmpty()) {
        ::close(fd);
        return Fail(SystemErrorCode::AccessDenied, untrusted, errorCode, message);
    }
    unsigned char ident[EI_NIDENT] = {};
    if (!ReadAt(fd, 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0
        || ident[EI_CLASS] != kOwnClass) {
        ::close(fd);
        return Fail(SystemErrorCode::BadExeFormat, QStringLiteral("not a shared library for this machine"), errorCode,
                    message);
    }
    const QString incomplete = IncompleteElfReason(fd, quint64(info.st_size));
    if (!incomplete.isEmpty()) {
        ::close(fd);
        return Fail(SystemErrorCode::BadExeFormat, incomplete, errorCode, message);
    }
    m_fd = fd;
    return true;
}

ElfSectionResult SystemLibraryFile::ReadSection(const char *sectionName, qint64 maxSize, QByteArray &data) const
{
    data.clear();
    if (m_fd < 0)
        return ElfSectionResult::Unreadable;
    return ReadElfSectionData(m_fd, sectionName, maxSize, data);
}
