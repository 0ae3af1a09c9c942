#include "platform/files/RemoveTreeBeneath.h"

#include "platform/system/FolderHandle.h"
#include "platform/system/SystemError.h"

namespace {

bool Empty(const FolderHandle &folder, int depth);

// One entry of a folder being emptied, by its kind as the listing told it. A folder is
// opened beneath its parent before it is emptied: had it been swapped for a link, the
// open fails and the removal below takes the link away as an entry.
bool RemoveEntry(const FolderHandle &parent, const QString &name, FolderHandle::EntryType type, int depth)
{
    if (type != FolderHandle::EntryType::Folder)
        return parent.Remove(name, FolderHandle::Removal::Entry);
    if (depth >= kMaxTreeDepth)
        return false;
    FolderHandle folder;
    if (folder.OpenIn(parent, name, FolderHandle::Creation::OpenExisting))
        Empty(folder, depth + 1);
    // Whatever has the name now: an emptied folder goes, a link put there is removed.
    return parent.Remove(name, FolderHandle::Removal::EmptyFolder)
           || parent.Remove(name, FolderHandle::Removal::Entry);
}

bool Empty(const FolderHandle &folder, int depth)
{
    QList<FolderHandle::Entry> entries;
    if (!folder.List(entries))
        return false;
    bool empty = true;
    for (const FolderHandle::Entry &entry : std::as_const(entries))
        empty = RemoveEntry(folder, entry.name, entry.type, depth) && empty;
    return empty;
}

// Whether nothing has the name: a missing entry, or a missing folder on its way (a link
// on the way is no proof of that).
bool Gone(const FolderHandle &parent, const QString &relative)
{
    FolderHandle::EntryStatus status;
    int error = 0;
    return !parent.Query(relative, status, &error)
           && (error == SystemErrorCode::FileNotFound || error == SystemErrorCode::PathNotFound);
}

bool SameEntry(const FolderHandle::EntryStatus &a, const FolderHandle::EntryStatus &b)
{
    return a.type == b.type && a.device == b.device && a.inode == b.inode;
}

} // namespace

bool EmptyFolderBeneath(const FolderHandle &folder)
{
    return Empty(folder, 0);
}

bool RemoveTreeBeneath(const FolderHandle &parent, const QString &relative)
{
    FolderHandle::EntryStatus status;
    if (parent.Query(relative, status))
        RemoveEntry(parent, relative, status.type, 0);
    return Gone(parent, relative);
}

bool RemoveOpenedFolder(const FolderHandle &parent, const QString &name, const FolderHandle &folder)
{
    EmptyFolderBeneath(folder);
    FolderHandle::EntryStatus own;
    FolderHandle::EntryStatus named;
    if (!folder.Query(QString(), own) || !parent.Query(name, named) || !SameEntry(own, named))
        return false;
    return parent.Remove(name, FolderHandle::Removal::EmptyFolder);
}
