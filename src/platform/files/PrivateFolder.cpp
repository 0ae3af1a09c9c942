/*
 * Builds on the system's temp-folder calls. Creation is handed over whole, lookup filters a
 * listing down to non-link folders that SystemIsPrivateFolder accepts, and removal recurses depth
 * first through RemoveContents before removing the folder itself.
 */
#include "platform/files/PrivateFolder.h"

#include "platform/files/FileEntry.h"
#include "platform/system/SystemFileSystem.h"
#include "platform/system/SystemPrivateFolder.h"

#include <algorithm>

namespace {

void RemoveContents(const QString &folder)
{
    QList<SystemFolderEntry> entries;
    SystemListFolder(folder, entries);
    for (const SystemFolderEntry &entry : std::as_const(entries)) {
        const QString path = folder + QLatin1Char('/') + entry.name;
        // Only real folders are descended into. A link to a folder is deleted as a file, so its
        // target is never emptied. Failures here are ignored; the final existence check reports
        // the outcome.
        if (entry.kind == SystemEntryKind::Folder && !entry.isLink) {
            RemoveContents(path);
            SystemRemoveFolder(path);
        } else {
            SystemDeleteFile(path);
        }
    }
}

} // namespace

QString CreatePrivateFolder(const QString &parent, const QString &prefix)
{
    return SystemCreateTempFolder(parent, prefix);
}

QStringList FindPrivateFolders(const QString &parent, const QString &prefix)
{
    QStringList folders;
    QList<SystemFolderEntry> entries;
    if (!SystemListFolder(parent, entries))
        return folders;
    for (const SystemFolderEntry &entry : std::as_const(entries)) {
        if (entry.isLink || entry.kind != SystemEntryKind::Folder || !entry.name.startsWith(prefix))
            continue;
        const QString path = parent + QLatin1Char('/') + entry.name;
        if (SystemIsPrivateFolder(path))
            folders.append(path);
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

bool RemovePrivateFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const FileEntry entry = QueryFileEntry(folder);
    // A link or file at this path is left untouched, and the result only tells whether anything
    // exists there.
    if (!entry.IsRealFolder())
        return !entry.Exists();
    RemoveContents(folder);
    SystemRemoveFolder(folder);
    return !QueryFileEntry(folder).Exists();
}
