#include "update/StagedFiles.h"

#include "platform/system/FolderHandle.h"
#include "update/UpdateJob.h"

namespace {

// Deeper folders are not listed: far beyond any installation, and each level holds a
// handle open while the levels below it are listed.
constexpr int kMaxFolderDepth = 256;

// prefix: the folder's path relative to the staging folder, with a trailing "/" (empty
// for the staging folder itself).
void ListFolder(const FolderHandle &folder, const QString &prefix, int depth, QStringList &files)
{
    QList<FolderHandle::Entry> entries;
    if (!folder.List(entries))
        return;
    for (const FolderHandle::Entry &entry : std::as_const(entries)) {
        if (entry.type == FolderHandle::EntryType::File || entry.type == FolderHandle::EntryType::Link)
            files.append(prefix + entry.name);
    }
    if (depth >= kMaxFolderDepth)
        return;
    for (const FolderHandle::Entry &entry : std::as_const(entries)) {
        if (entry.type != FolderHandle::EntryType::Folder || entry.name.startsWith(QLatin1Char('.')))
            continue;
        FolderHandle subfolder;
        // A folder swapped for a link since the listing is not entered.
        if (subfolder.OpenIn(folder, entry.name))
            ListFolder(subfolder, prefix + entry.name + QLatin1Char('/'), depth + 1, files);
    }
}

} // namespace

QStringList ListStagedFiles(const FolderHandle &staging)
{
    QStringList files;
    ListFolder(staging, QString(), 0, files);
    return files;
}

bool IsStagedJobFile(const QString &relativePath)
{
    return relativePath.compare(QLatin1String(kJobFileName), Qt::CaseInsensitive) == 0;
}

bool ShouldCopyStagedFile(const QString &relativePath)
{
    return relativePath.compare(QLatin1String("Zav.hvk"), Qt::CaseInsensitive) != 0 && !IsStagedJobFile(relativePath);
}
