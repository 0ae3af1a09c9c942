#pragma once

class FolderHandle;

// Getting written data onto the disk. (A single file starts its own writing with
// SystemFile::StartSync.)

// Writes everything that is still only in memory for the file system holding the open
// folder (FolderHandle.h, whatever its name is now) to the disk, and waits for it: one
// call instead of one flush per file. False when it could not.
bool SystemFlushFileSystem(const FolderHandle &folder);
