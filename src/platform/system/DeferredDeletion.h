#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The operating system's part of deleting files later: a script that deletes each
// given file as soon as it can go (pausing between rounds, giving up after a bounded
// time), then removes folder when it has become empty and deletes the script itself.
// Every path reaches the script as a literal that stands for exactly its bytes
// (FileNameCodec.h), so no name is ever read as script syntax and a name that is no
// UTF-8 is deleted too. Paths are absolute; empty ones and ones that stand for no bytes
// (holding U+0000) are left out.

// The file name extension the script file must carry.
QString DeferredDeletionScriptExtension();

// The script text (exposed so that its quoting can be checked without running it).
QByteArray DeferredDeletionScript(const QString &folder, const QStringList &files, const QString &scriptPath);

// Starts the written script detached from the caller; true when it was started.
bool StartDeferredDeletionScript(const QString &scriptPath, const QString &workingFolder);
