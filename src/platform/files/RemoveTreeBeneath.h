#pragma once

#include <QString>

class FolderHandle;

// Removing whole folder trees through folder handles (FolderHandle.h), for the folders a
// run as the administrator shares with other users: every entry is removed relative to
// the handle of the folder it lies in, a link is removed as an entry and never followed,
// and a folder is entered only through a handle that refused any link on its way. A
// folder swapped for a link meanwhile is removed as that link; what lies behind it stays.
//
// Each folder is listed once: entries that another process adds while it is being
// emptied stay, and so does the folder then. Trees deeper than kMaxTreeDepth levels
// below the starting folder are left in place (the removal then reports failure).

constexpr int kMaxTreeDepth = 256;

// Removes every entry below folder (the folder itself stays). True when it is empty
// afterwards.
bool EmptyFolderBeneath(const FolderHandle &folder);

// Removes the entry at relative below parent with everything below it: a file or link
// by itself, a folder after it was emptied. True when nothing has the name afterwards.
bool RemoveTreeBeneath(const FolderHandle &parent, const QString &relative);

// Removes the folder that folder holds open and that was reached as name below parent:
// it is emptied through its own handle, and name goes only while it still is that very
// folder (a name swapped for something else meanwhile stays, and so does the emptied
// folder under its new name). True when the folder is gone.
bool RemoveOpenedFolder(const FolderHandle &parent, const QString &name, const FolderHandle &folder);
