#pragma once

#include "platform/system/SystemFileSystem.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// What one path names, in a single query: the kind of the entry (a link followed to
// what it leads to) and whether the name itself is a symbolic link. Code above the OS
// layer asks this instead of QFileInfo, so that every decision about links is made the
// same way.
struct FileEntry
{
    SystemEntryKind kind = SystemEntryKind::Missing; // Missing also for a dangling link
    bool isLink = false;                             // the name itself is a symbolic link
    qint64 size = -1;                                // bytes, for files
    int permissions = 0;                             // rwx bits of owner, group, others
    QDateTime lastWrite;                             // UTC

    // Some entry stands at the name: a file, a folder, a link (a dangling one too), a pipe.
    bool Exists() const { return isLink || kind != SystemEntryKind::Missing; }
    // A regular file reached without a link: the only kind the updater copies or opens
    // for writing where it did not expect a link.
    bool IsRealFile() const { return !isLink && kind == SystemEntryKind::File; }
    // A folder reached without a link.
    bool IsRealFolder() const { return !isLink && kind == SystemEntryKind::Folder; }
    // A file, or a link to one.
    bool IsFile() const { return kind == SystemEntryKind::File; }
    // A folder, or a link to one.
    bool IsFolder() const { return kind == SystemEntryKind::Folder; }
};

// Never raises; a name that cannot be examined reads as Missing.
FileEntry QueryFileEntry(const QString &path);
