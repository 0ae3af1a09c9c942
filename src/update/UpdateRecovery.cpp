#include "update/UpdateRecovery.h"

#include "update/FileReplacement.h"
#include "update/StagingCleanup.h"
#include "update/UpdateJournal.h"
#include "update/UpdateWorkFolder.h"
#include "common/FormatText.h"
#include "common/ProgressLevel.h"
#include "platform/files/FileServices.h"
#include "platform/files/PrivateFolder.h"
#include "tasks/IUpdateReporter.h"
#include "text/translation/Translation.h"

#include <QHash>

namespace {

void Report(IUpdateReporter &reporter, const QString &text, int level)
{
    ReportSafely([&] { reporter.AddProgressLine(text, level); });
}

// Undoes every change the journal announces, in its order. False when a previous
// version could not be put back.
bool UndoInterruptedApply(const UpdateJournal::Contents &journal, const UpdateFolders &folders,
                          const QString &workFolder, IUpdateReporter &reporter)
{
    Report(reporter, TranslateText("!!Unterbrochenes Update wird zurückgesetzt"), plWarning);
    const QString scratch = UpdateWorkFolder::ScratchPathIn(workFolder);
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
// staged in the same folder since.
void CompleteInterruptedCleanup(const UpdateJournal::Contents &journal, IUpdateReporter &reporter)
{
    Report(reporter, TranslateText("!!Unterbrochenes Update: Aufräumen wird abgeschlossen"), plWarning);
    int deleted = 0;
    if (IsAbsolutePath(journal.stagingFolder)) {
        QStringList files;
        QHash<QString, FileIdentity> staged;
        for (const JournalEntry &entry : journal.entries) {
            files.append(entry.relative);
            staged.insert(entry.relative, entry.staged);
        }
        for (const QString &relative : CleanupOrder(files, journal.programName)) {
            const QString path = journal.stagingFolder + QLatin1Char('/') + relative;
            const FileIdentity identity = staged.value(relative);
            if (identity.IsRegularFile() && IdentityOf(QueryFileEntry(path)) == identity && DeleteFile(path))
                ++deleted;
        }
        RemoveFolder(journal.stagingFolder); // only when it has become empty
    }
    Report(reporter, FormatText(TranslateText("!!%d Dateien gelöscht"), {QString::number(deleted)}), plNormal);
}

// A journal this program cannot understand is never acted on and never deleted: its
// folder is renamed so that no later run takes it up again, and kept for an
// administrator to look at. The name keeps the folder's random part.
void KeepDamagedJournalAside(const QString &folder, IUpdateReporter &reporter)
{
    const QString name = ExtractFileName(folder);
    const QString aside = ExtractFileDir(folder) + QLatin1Char('/') + DamagedFolderPrefix() +
                          name.mid(UpdateWorkFolder::NamePrefix().size());
    if (RenameFile(folder, aside)) {
        Report(reporter,
               FormatText(TranslateText("!!Unlesbares Update-Protokoll in %s, der Ordner wurde nach %s verschoben"),
                          {folder, aside}),
               plWarning);
        return;
    }
    Report(reporter, FormatText(TranslateText("!!Unlesbares Update-Protokoll in %s, der Ordner bleibt unverändert"), {folder}),
           plWarning);
}

} // namespace

QString DamagedFolderPrefix()
{
    return QStringLiteral(".qx_damaged-");
}

RecoveryResult RecoverInterruptedUpdates(const UpdateFolders &folders, const QString &ownWorkFolder,
                                         UpdateJournal &ownJournal, IUpdateReporter &reporter)
{
    RecoveryResult result;
    for (const QString &folder : FindPrivateFolders(folders.Host, UpdateWorkFolder::NamePrefix())) {
        if (folder == ownWorkFolder)
            continue;
        // Held open (and locked) until the folder is gone, so no other run acts on it too.
        SystemFile held;
        UpdateJournal::Contents journal;
        switch (UpdateJournal::Read(UpdateWorkFolder::JournalPathIn(folder), journal, held)) {
        case UpdateJournal::ReadResult::InUse:
            continue; // a living run: its folder is its own
        case UpdateJournal::ReadResult::NotBegun:
            // A run that ended before its journal was written changed nothing.
            RemovePrivateFolder(folder);
            continue;
        case UpdateJournal::ReadResult::Damaged:
            held.Close();
            KeepDamagedJournalAside(folder, reporter);
            continue;
        case UpdateJournal::ReadResult::Read:
            break;
        }
        if (journal.damagedLine > 0)
            Report(reporter,
                   FormatText(TranslateText("!!Update-Protokoll in %s ist ab Zeile %d beschädigt, der Teil davor wurde verwendet"),
                              {folder, QString::number(journal.damagedLine)}),
                   plWarning);
        switch (journal.phase) {
        case UpdateJournal::Phase::Preparing:
            break;
        case UpdateJournal::Phase::Applying:
            if (!UndoInterruptedApply(journal, folders, folder, reporter)) {
                // Its journal and backups stay, so that a later run can finish the job.
                result.complete = false;
                continue;
            }
            break;
        case UpdateJournal::Phase::CleaningUp:
            CompleteInterruptedCleanup(journal, reporter);
            if (journal.stagingFolder == folders.Staging)
                result.outcomeOfThisJob = journal.outcome;
            break;
        }
        // Only once the host folder is consistent again: a run whose undo could not be
        // completed keeps its note for the run that completes it.
        if (journal.serviceStopped && !ownJournal.ServiceLeftStopped())
            ownJournal.RecordServiceStopped();
        RemovePrivateFolder(folder);
    }
    return result;
}
