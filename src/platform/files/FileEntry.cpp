#include "platform/files/FileEntry.h"

FileEntry QueryFileEntry(const QString &path)
{
    SystemFileStatus status;
    FileEntry entry;
    // A dangling link fails the query but still reports that the name is a link.
    const bool found = SystemQueryPath(path, status);
    entry.isLink = status.isLink;
    if (!found)
        return entry;
    entry.kind = status.kind;
    entry.size = status.size;
    entry.permissions = status.permissions;
    entry.lastWrite = status.lastWrite;
    return entry;
}
