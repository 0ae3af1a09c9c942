#include "platform/system/SystemVersionInfo.h"

#include "platform/system/SystemError.h"
#include "platform/system/SystemNative_linux.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ends the libelf descriptor; the file's own descriptor belongs to the caller.
struct ElfHandle
{
    Elf *elf = nullptr;
    ~ElfHandle()
    {
        if (elf)
            elf_end(elf);
    }
};

} // namespace

ElfSectionResult ReadElfSectionData(const QString &path, const char *sectionName, qint64 maxSize, QByteArray &data)
{
    data.clear();
    QByteArray native;
    if (!systemnative::EncodePath(path, native) || !sectionName)
        return ElfSectionResult::Unreadable;
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        SetLastSystemError(errno);
        return ElfSectionResult::Unreadable;
    }
    const ElfSectionResult result = ReadElfSectionData(fd, sectionName, maxSize, data);
    ::close(fd);
    return result;
}

ElfSectionResult ReadElfSectionData(int handle, const char *sectionName, qint64 maxSize, QByteArray &data)
{
    data.clear();
    if (handle < 0 || !sectionName)
        return ElfSectionResult::Unreadable;
    if (elf_version(EV_CURRENT) == EV_NONE)
        return ElfSectionResult::Unreadable;

    ElfHandle elfHandle;
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode))
        return ElfSectionResult::NotElf;
    // ELF_C_READ reads the headers into memory and a section's data only when asked
    // for, rather than mapping the file, so a file that shrinks while it is read cannot
    // fault the process. libelf reads with pread: the descriptor's position is not used.
    elfHandle.elf = elf_begin(handle, ELF_C_READ, nullptr);
    Elf *elf = elfHandle.elf;
    if (!elf || elf_kind(elf) != ELF_K_ELF)
        return ElfSectionResult::NotElf;
    size_t namesIndex = 0;
    if (elf_getshdrstrndx(elf, &namesIndex) != 0)
        return ElfSectionResult::Unreadable;
    Elf_Scn *section = nullptr;
    while ((section = elf_nextscn(elf, section)) != nullptr) {
        GElf_Shdr header;
        if (!gelf_getshdr(section, &header))
            continue;
        const char *name = elf_strptr(elf, namesIndex, header.sh_name);
        if (!name || std::strcmp(name, sectionName) != 0)
            continue;
        if (header.sh_type == SHT_NOBITS)
            return ElfSectionResult::Missing;
        if (header.sh_size > quint64(maxSize))
            return ElfSectionResult::TooLarge;
        // A section whose contents would lie beyond the end of the file is damaged.
        if (header.sh_offset > quint64(info.st_size) || header.sh_size > quint64(info.st_size) - header.sh_offset)
            return ElfSectionResult::Unreadable;
        Elf_Data *contents = elf_getdata(section, nullptr);
        if (!contents)
            return ElfSectionResult::Unreadable;
        if (!contents->d_buf || contents->d_size == 0)
            return ElfSectionResult::Missing;
        data = QByteArray(static_cast<const char *>(contents->d_buf), qsizetype(contents->d_size));
        return ElfSectionResult::Found;
    }
    return ElfSectionResult::Missing;
}

QByteArray ReadElfSection(const QString &path, const char *sectionName, qint64 maxSize)
{
    QByteArray data;
    ReadElfSectionData(path, sectionName, maxSize, data);
    return data;
}
