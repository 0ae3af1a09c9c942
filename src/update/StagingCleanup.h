#pragma once

#include <QString>
#include <QStringList>

class FolderHandle;

// The clean-up of the staging folder at the end of a run, and its completion by a later
// run when this one was killed half-way (UpdateRecovery).

// The staged files in the order the clean-up deletes them: list order, except that the
// job file and then the updater's own program file (programName, relative to the staging
// folder; empty when it lies elsewhere) come last, so that the job can run again until
// the very end.
QStringList CleanupOrder(const QStringList &files, const QString &programName);

// The running program's file relative to stagingFolder; empty when it lies elsewhere.
QString OwnProgramNameIn(const QString &stagingFolder);

// Deletes every staged file (relative paths below staging), including those not copied,
// in CleanupOrder, each as an entry beneath the folder's handle (a link is deleted
// itself), and then the folder itself once it is empty. Files that cannot be deleted now
// are handed to the deferred deletion, which also removes the folder.
void CleanStagingFolder(const FolderHandle &staging, const QStringList &files);

// Removes the staging folder at path when it has become empty (through a handle on the
// folder that holds it; a link at its name is left alone).
void RemoveStagingFolderIfEmpty(const QString &path);
