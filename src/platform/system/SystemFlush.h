#pragma once

#include <QString>

// Writes everything that is still only in memory for the file system holding path (a
// folder) to the disk, and waits for it: one call instead of one flush per file. False
// when it could not.
bool SystemFlushFileSystem(const QString &path);
