#pragma once

#include <QString>
#include <QStringList>

// Hands files that cannot be deleted now (a running program among them) to a script in
// the temporary folder, created there exclusively and started detached: it deletes each
// file as soon as it can, pausing briefly between rounds and giving up after about ten
// minutes, then removes folder when it has become empty and deletes itself (see
// platform/system/DeferredDeletion.h). Relative paths are taken from the current folder.
// False when the script could not be written or started (nothing is raised).
bool DeleteFilesLater(const QString &folder, const QStringList &files);

