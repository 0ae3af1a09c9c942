#include "update/UpdateRecovery.h"

#include "update/FileReplacement.h"
#include "update/StagingCleanup.h"
#include "update/UpdateJournal.h"
#include "update/UpdateWorkFolder.h"
#include "common/FormatText.h"
#include "common/ProgressLevel.h"
#include "platform/files/PathText.h"
#include "platform/files/RemoveTreeBeneath.h"
#include "platform/system/SystemPrivateFolder.h"
#include "tasks/IUpdateReporter.h"
#include "text/translation/Translation.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace {

void Report(IUpdateReporter &reporter, const QString &text, int level)
{
    ReportSafely([&] { reporter.AddProgressLine(text, level); });
}

// A private folder of an earlier run, held open from the moment it was found.
struct WorkFolder {
    QString name;
    FolderHandle handle;
};

bool SameFolder(const FolderHandle &a, const FolderHandle &b)
{
    FolderHandle::EntryStatus first;
    FolderHandle::EntryStatus second;
    return a.Query(QString(), first) && b.Query(QString(), second) && first.device == second.device
           && first.inode == second.inode;
}

// The private folders directly in the host folder, sorted by name: real folders (a link
// is never followed) of the updater's user that grant nobody else anything, so that
// their journals were written by this program and no other user. ownFolder is left out.
std::vector<WorkFolder> FindWorkFolders(const FolderHandle &host, const FolderHandle &ownFolder)
{
    std::vector<WorkFolder> found;
    QList<FolderHandle::Entry> entries;
    if (!host.List(entries))
        return found;
    for (const FolderHandle::Entry &entry : std::as_const(entries)) {
        if (entry.type != FolderHandle::EntryType::Folder || !entry.name.startsWith(UpdateWorkFolder::NamePrefix()))
            continue;
        WorkFolder folder{entry.name, FolderHandle()};
        // Judged by what was opened, not by the name: it may have been swapped meanwhile.
        if (folder.handle.OpenIn(host, entry.name) && SystemIsPrivateFolder(folder.handle)
            && !(ownFolder.IsOpen() && SameFolder(folder.handle, ownFolder)))
            found.push_back(std::move(folder));
    }
    std::sort(found.begin(), found.end(), [](const WorkFolder &a, const WorkFolder &b) { return a.name < b.name; });
    return found;
}

// Undoes every change the journal announces, in its order, each resolved beneath the host
// folder's handle. False when a previous version could not be put back.
bool UndoInterruptedApply(const UpdateJournal::Contents &journal, const UpdateFolders &folders,
                          const FolderHandle &workFolder, IUpdateReporter &reporter)
{
    Report(reporter, TranslateText("!!Unterbrochenes Update wird zurückgesetzt"), plWarning);
    const ScratchEntry scratch{&workFolder, UpdateWorkFolder::ScratchName()};
    bool complete = true;
    int restored = 0;
    for (const JournalEntry &entry : journal.entries) {
        try {
            restored += UndoFileChange(entry, folders, scratch, ChangeKnowledge::MaybeMade, reporter) ? 1 : 0;
        } catch (const std::exception &e) {
            complete = false;
            Report(reporter, RestoreFailureLine(folders.Target(entry.relative), e), plError);
        }
    }
    Report(reporter, FormatText(TranslateText("!!%d Dateien wiederhergestellt"), {QString::number(restored)}),
           plNormal);
    return complete;
}

// Deletes what the interrupted clean-up left of its staged files, in the clean-up's own
// order, but only files that are still the ones it had staged: a new update may have been
// staged in the same folder since. The staging folder the journal names is opened once
// (a link at its name is not followed) and every file is deleted beneath it.
void CompleteInterruptedCleanup(const UpdateJournal::Contents &journal, IUpdateReporter &reporter)
{
    Report(reporter, TranslateText("!!Unterbrochenes Update: Aufräumen wird abgeschlossen"), plWarning);
    int deleted = 0;
    FolderHandle staging;
    if (IsAbsolutePath(journal.stagingFolder) && staging.Open(journal.stagingFolder)) {
        QStringList files;
        QHash<QString, FileIdentity> staged;
        for (const JournalEntry &entry : journal.entries) {
            files.append(entry.relative);
            staged.insert(entry.relative, entry.staged);
        }
        for (const QString &relative : CleanupOrder(files, journal.programName)) {
            const FileIdentity identity = staged.value(relative);
            if (identity.IsRegularFile() && IdentityAt(staging, relative) == identity
                && staging.Remove(relative, FolderHandle::Removal::Entry))
                ++deleted;
        }
        RemoveStagingFolderIfEmpty(journal.stagingFolder);
    }
    Report(reporter, FormatText(TranslateText("!!%d Dateien gelöscht"), {QString::number(deleted)}), plNormal);
}

// A journal this program cannot understand is never acted on and never deleted: its
// folder is renamed so that no later run takes it up again, and kept for an
// administrator to look at. The name keeps the folder's random part.
void KeepDamagedJournalAside(const FolderHandle &host, const QString &name, IUpdateReporter &reporter)
{
    const QString aside = DamagedFolderPrefix() + name.mid(UpdateWorkFolder::NamePrefix().size());
    if (host.Rename(name, host, aside, FolderHandle::Replace::Never)) {
        Report(reporter,
               FormatText(TranslateText("!!Unlesbares Update-Protokoll in %s, der Ordner wurde nach %s verschoben"),
                          {host.PathOf(name), host.PathOf(aside)}),
               plWarning);
        return;
    }
    Report(reporter,
           FormatText(TranslateText("!!Unlesbares Update-Protokoll in %s, der Ordner bleibt unverändert"),
                      {host.PathOf(name)}),
           plWarning);
}

} // namespace

QString DamagedFolderPrefix()
{
    return QStringLiteral(".qx_damaged-");
}

RecoveryResult RecoverInterruptedUpdates(UpdateFolders &folders, const FolderHandle &ownWorkFolder,
                                         UpdateJournal &ownJournal, IUpdateReporter &reporter)
{
    RecoveryResult result;
    const FolderHandle &host = folders.Host();
    std::vector<WorkFolder> found = FindWorkFolders(host, ownWorkFolder);
    if (found.empty())
        return result;
    // The backups of an interrupted run are found beneath the host folder like everything
    // else; a link at the backup folder's place hides them.
    folders.OpenBackup(FolderHandle::Creation::OpenExisting);
    for (const WorkFolder &folder : found) {
        const QString path = host.PathOf(folder.name);
        // Held open (and locked) until the folder is gone, so no other run acts on it too.
        SystemFile held;
        UpdateJournal::Contents journal;
        switch (UpdateJournal::Read(folder.handle, UpdateWorkFolder::JournalName(), journal, held)) {
        case UpdateJournal::ReadResult::InUse:
            continue; // a living run: its folder is its own
        case UpdateJournal::ReadResult::NotBegun:
            // A run that ended before its journal was written changed nothing.
            RemoveOpenedFolder(host, folder.name, folder.handle);
            continue;
        case UpdateJournal::ReadResult::Damaged:
            held.Close();
            KeepDamagedJournalAside(host, folder.name, reporter);
            continue;
        case UpdateJournal::ReadResult::Read:
            break;
        }
        if (journal.damagedLine > 0)
            Report(reporter,
                   FormatText(TranslateText("!!Update-Protokoll in %s ist ab Zeile %d beschädigt, der Teil davor wurde verwendet"),
                              {path, QString::number(journal.damagedLine)}),
                   plWarning);
        switch (journal.phase) {
        case UpdateJournal::Phase::Preparing:
            break;
        case UpdateJournal::Phase::Applying:
            if (!UndoInterruptedApply(journal, folders, folder.handle, reporter)) {
                // Its journal and backups stay, so that a later run can finish the job.
                result.complete = false;
                continue;
            }
            break;
        case UpdateJournal::Phase::CleaningUp:
            CompleteInterruptedCleanup(journal, reporter);
            if (journal.stagingFolder == folders.StagingPath())
                result.outcomeOfThisJob = journal.outcome;
            break;
        }
        // Only once the host folder is consistent again: a run whose undo could not be
        // completed keeps its note for the run that completes it.
        if (journal.serviceStopped && !ownJournal.ServiceLeftStopped())
            ownJournal.RecordServiceStopped();
        RemoveOpenedFolder(host, folder.name, folder.handle);
    }
    return result;
}
