#pragma once

#include "platform/system/SystemVersionInfo.h"

#include <QByteArray>
#include <QString>

// A library file opened to be loaded (SystemLibrary) or read as data. It is opened once,
// by its own name, and everything after that goes through the open descriptor, so the
// file that was checked is the file that is loaded and read, whatever happens to the
// name meanwhile.
//
// Open refuses (with the Windows-style code and the system's or its own text):
// - a symbolic link at the name: CannotResolveName (1921); a folder, pipe or device:
//   AccessDenied (5); a missing file: 2 or 3;
// - when the process runs as root (effective user id 0), a file not owned by root or
//   writable by group or others: AccessDenied (5). Code loaded into a root process
//   must be as safe from other users as the process itself;
// - a file that is no ELF object of this process's word size, or one that is not whole:
//   a program header table, a segment's contents or the section header table reaching
//   beyond the end of the file (a copy cut short). The loader would map such a file
//   and the process would die of SIGBUS on the first touch of the missing part:
//   BadExeFormat (193).
// The counts and offsets of the file are checked against its size before they are
// used; the check reads the headers in small pieces, whatever they claim.
class SystemLibraryFile
{
public:
    SystemLibraryFile() = default;
    ~SystemLibraryFile();
    SystemLibraryFile(const SystemLibraryFile &) = delete;
    SystemLibraryFile &operator=(const SystemLibraryFile &) = delete;

    // Opens and checks path (closing a file held before). On failure returns false and
    // sets *errorCode and *message (when given).
    bool Open(const QString &path, int *errorCode, QString *message);
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // The descriptor of the checked file; -1 when none is open.
    int Handle() const { return m_fd; }
    // The path as passed to Open.
    const QString &Path() const { return m_path; }

    // A named section of the checked file as data (as ReadElfSectionData does for a path).
    ElfSectionResult ReadSection(const char *sectionName, qint64 maxSize, QByteArray &data) const;

private:
    int m_fd = -1;
    QString m_path;
};
