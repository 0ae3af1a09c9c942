#pragma once

#include <QString>

// Whether path names a folder (not a link to one) that belongs to the effective user
// and grants nothing to anyone else (no group or other permission bits), as a folder
// made by SystemCreateTempFolder does. Only such a folder can hold files that no other
// local user has written, so a program running as the administrator may trust them.
bool SystemIsPrivateFolder(const QString &path);

class FolderHandle;
// The same for an open folder: the folder the handle holds, whatever its name is now.
bool SystemIsPrivateFolder(const FolderHandle &folder);
