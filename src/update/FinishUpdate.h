#pragma once

#include "update/UpdateOutcome.h"

#include <QString>
#include <QStringList>

class IUpdateReporter;
class UpdateWorkFolder;
struct UpdateState;

// What the file replacement of a run came to.
enum class FileStepResult {
    Replaced,    // every staged file is in place: refresh and installers decide the outcome
    NotReplaced, // cancelled, rolled back, or held back by an unrecovered earlier run
};

// The tail of the update run, whatever the outcome: decides and reports the outcome
// (running the configuration refresh and the installers after Replaced), sets the exit
// code, records the outcome in the journal, restarts the host when a user is present,
// deletes the staged files, removes the work folder, restarts the service and closes
// the window.
void FinishUpdate(UpdateState &state, IUpdateReporter &reporter, const QString &stagingFolder,
                  const QStringList &stagedFiles, FileStepResult result, UpdateWorkFolder &work);

// The tail of a run whose job an interrupted run had already carried out up to its
// clean-up (which recovery has completed): reports the outcome that run had decided and
// ends the same way, without a second refresh or installer run.
void FinishCompletedJob(UpdateState &state, IUpdateReporter &reporter, const QString &stagingFolder,
                        UpdateOutcome outcome, UpdateWorkFolder &work);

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

// Starts the host program detached, its parameters split by the Windows rules (never
// through a shell), in the updater's current folder unless that lies in the staging
// folder (then in the host's folder). True when it was started.
bool RestartHost(const QString &hostProgram, const QString &hostParameters, const QString &stagingFolder);
