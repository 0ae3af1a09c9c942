#pragma once

#include <QByteArray>
#include <QString>

// Reading named sections of ELF files as data: nothing of the file runs.

enum class ElfSectionResult {
    Found,      // data holds the section's contents
    Missing,    // an ELF file without such a section (or one without contents)
    TooLarge,   // the section claims more than the allowed size
    NotElf,     // the file is no ELF file (or no regular file)
    Unreadable  // the file cannot be opened, or the section's contents lie outside it
};

ElfSectionResult ReadElfSectionData(const QString &path, const char *sectionName, qint64 maxSize, QByteArray &data);
// The same for a file open at handle (which stays open).
ElfSectionResult ReadElfSectionData(int handle, const char *sectionName, qint64 maxSize, QByteArray &data);

// The contents of the named section; empty for every outcome but Found. Sections
// larger than maxSize bytes are not read.
QByteArray ReadElfSection(const QString &path, const char *sectionName, qint64 maxSize = 1 << 20);
