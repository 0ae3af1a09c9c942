#pragma once

#include "update/UpdateFolders.h"
#include "update/UpdateJournal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>

class FolderHandle;
class IUpdateReporter;
class StagedFilePreparation;

// A free name in a private folder on the host's file system, where a restore gives a
// backup a second name before renaming that into place; no folder: restores copy.
struct ScratchEntry {
    const FolderHandle *folder = nullptr;
    QString name;
};

// Replacing the host's files by the staged ones, keeping every previous version below the
// backup folder, and undoing it: after a failed copy within the run, and from a journal
// after a run that was killed. Every file is reached through the folders' handles
// (UpdateFolders): a link at a file's own name is moved, restored or deleted as an entry
// and never written through, and a link in place of a folder on a file's way fails that
// file like any failed copy.

// Copies source (below sourceFolder) over target (below targetFolder) with up to three
// attempts for deleting the old target and three for copying, one second apart, with a
// warning line before each repeat. Raises when the last attempt fails. The copy is
// CopyFileBeneath: the source read without following a link, the target written under
// a fresh name and renamed into place. A folder standing at target fails every attempt
// and is never copied into (the file would land one level too deep, out of the
// rollback's reach). A source that is not a regular file (a link, a pipe, a device)
// fails at once: retrying cannot help, and a pipe would block the reader.
void CopyFileWithRetry(const FolderHandle &sourceFolder, const QString &source, const FolderHandle &targetFolder,
                       const QString &target, IUpdateReporter &reporter);

// The planned change of every staged file, in list order: not copied, added (nothing at
// its target), or replacing what stands at its target now.
QList<JournalEntry> PlanFileChanges(const UpdateFolders &folders, const QStringList &stagedFiles);

enum class ApplyResult { Applied, RolledBack };

// Makes the planned changes in order. For a replaced file the previous version is
// renamed into the backup folder (copied where that is impossible), then the prepared
// copy is renamed into its place: the host's files are mixed only for the time of these
// renames, and no file is ever half written. Without a prepared copy the staged file is
// copied with CopyFileWithRetry. The progress position follows the list index.
// On a failure it reports it ("Fehler beim Kopieren", the error, "Update wird
// zurückgesetzt"), undoes every change made so far, the failed file's included, in the
// same order, keeping every backup, and returns RolledBack.
// preparation may be null. The backup folder must be open for a replaced file to be kept.
ApplyResult ApplyFileChanges(IUpdateReporter &reporter, const UpdateFolders &folders, const QList<JournalEntry> &plan,
                             const StagedFilePreparation *preparation, const ScratchEntry &scratch);

// What the caller of UndoFileChange knows about the change.
enum class ChangeKnowledge {
    Made,       // the change was made, so a missing backup is a failure
    MaybeMade,  // judged from the file system alone (a rollback's failed file, a recovery)
};

// Undoes the change of one file, judging from the file system what was done: an added
// file is deleted; a replaced file gets its previous version back from the backup, which
// stays, but only when the backup is that very version (a backup never made means the
// previous version never left its place). Returns whether anything changed; raises when
// the previous version cannot be put back.
// A backup folder that is not open counts as one without backups.
bool UndoFileChange(const JournalEntry &entry, const UpdateFolders &folders, const ScratchEntry &scratch,
                    ChangeKnowledge knowledge, IUpdateReporter &reporter);

// The error line for a previous version that could not be put back at target.
QString RestoreFailureLine(const QString &target, const std::exception &reason);

// Runs a report on a failure path, where a run log that cannot be written (every progress
// line then raises) must not stop the repair that follows.
template <typename Report>
void ReportSafely(Report report)
{
    try {
        report();
    } catch (const std::exception &) {
    }
}
