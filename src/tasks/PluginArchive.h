#pragma once

#include <QString>
#include <QtGlobal>

// Reading one named entry out of a zip archive (a viewer plugin's jar).

enum class ArchiveEntryResult {
    Extracted,
    // The archive cannot be read, is no zip archive, is damaged or truncated, lacks the
    // entry, holds it encrypted, or the entry is longer than allowed.
    NotFound,
    // The target file could not be created or written (disk full, folder not writable).
    TargetNotWritable,
};

// Copies the entry entryName of the zip archive at archivePath into a new file
// targetFile, whose folders are created first. The entry is looked up with "/" as its
// separator, as zip archives store names, and also with "\" (archives made by some
// Windows tools). The target is created exclusively, never through an existing file or
// link. The archive is opened through the OS layer's sharing rules, so only a regular
// file is read, never a pipe or a device.
//
// The entry's data is read up to maxBytes whatever size the archive declares for it:
// a longer entry (a zip bomb) counts as NotFound. Unless the result is Extracted, no
// target file is left behind.
ArchiveEntryResult ExtractArchiveEntry(const QString &archivePath, const QString &entryName,
                                       const QString &targetFile, qint64 maxBytes);
