#pragma once

#include <QString>
#include <QStringList>

// Private folders: made exclusively below a parent (never through a name someone else
// planted), open only to their owner, for a program's own work files beside the files
// it changes. A program running as the administrator can trust what such a folder holds.

// Creates parent + "/" + prefix + six random characters, readable only by the owner.
// Empty when the folder cannot be made (missing or read-only parent, no space).
QString CreatePrivateFolder(const QString &parent, const QString &prefix);

// The private folders directly below parent whose names start with prefix, sorted by
// name, as full paths: real folders (never a link) of the effective user that grant
// nobody else anything. A folder of that name belonging to someone else is not listed.
QStringList FindPrivateFolders(const QString &parent, const QString &prefix);

// Removes folder and everything below it, hidden entries included. A link is removed
// itself, never followed. True when the folder is gone afterwards.
bool RemovePrivateFolder(const QString &folder);
