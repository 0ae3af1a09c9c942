#pragma once

#include <QString>
#include <QStringList>

// The clean-up of the staging folder at the end of a run, and its completion by a later
// run when this one was killed half-way (UpdateRecovery).

// The staged files in the order the clean-up deletes them: list order, except that the
// job file and then the updater's own program file (programName, relative to the staging
// folder; empty when it lies elsewhere) come last, so that the job can run again until
// the very end.
QStringList CleanupOrder(const QStringList &files, const QString &programName);

// The running program's file relative to stagingFolder; empty when it lies elsewhere.
QString OwnProgramNameIn(const QString &stagingFolder);

// Deletes every staged file (relative paths below folder), including those not copied,
// in CleanupOrder, and then the folder itself once it is empty. Files that cannot be
// deleted now are handed to the deferred deletion, which also removes the folder.
void CleanStagingFolder(const QString &folder, const QStringList &files);
