#pragma once

#include <QString>

// Getting written data onto the disk.

// Starts writing what is still only in memory of the file at path to the disk, without
// waiting for it: a later flush then finds little left to do. False when it could not.
bool SystemStartFlushingFile(const QString &path);

// Writes everything that is still only in memory for the file system holding path (a
// folder) to the disk, and waits for it: one call instead of one flush per file. False
// when it could not.
bool SystemFlushFileSystem(const QString &path);

class FolderHandle;
// The same for the file system holding an open folder (FolderHandle.h), whatever its
// name is now.
bool SystemFlushFileSystem(const FolderHandle &folder);
