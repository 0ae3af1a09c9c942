#include "update/FileReplacement.h"

#include "update/StagedFilePreparation.h"
#include "update/StagedFiles.h"
#include "common/FormatText.h"
#include "common/HVException.h"
#include "common/ProgressLevel.h"
#include "platform/files/CopyFileBeneath.h"
#include "platform/files/PathText.h"
#include "platform/system/FolderHandle.h"
#include "platform/system/SystemFile.h"
#include "tasks/IUpdateReporter.h"
#include "text/translation/Translation.h"


namespace {

using EntryType = FolderHandle::EntryType;

// Pause between two attempts to delete or copy a file; long enough for a virus scanner
// or an indexer to let go of a file it has just opened.
constexpr unsigned long kRetryPauseMs = 1000;
constexpr int kAttempts = 3;

// The kind of the entry at relative itself; Missing also when a link or a missing folder
// on its way keeps it out of reach.
EntryType TypeAt(const FolderHandle &folder, const QString &relative)
{
    FolderHandle::EntryStatus status;
    folder.Query(relative, status);
    return status.type;
}

// An entry of any kind except a real folder: a file, a link (also a dangling one), a pipe.
bool NonFolderEntryExists(const FolderHandle &folder, const QString &relative)
{
    const EntryType type = TypeAt(folder, relative);
    return type != EntryType::Missing && type != EntryType::Folder;
}

// Makes the folders on the way to relative below folder where they are missing, each
// beneath the one before; false when one cannot be made or is a link.
bool MakeFoldersOnTheWay(const FolderHandle &folder, const QString &relative)
{
    // "/" alone separates: a name found on disk may hold "\" or ":".
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return true;
    FolderHandle made;
    return made.OpenIn(folder, relative.left(slash), FolderHandle::Creation::CreateIfMissing);
}

QString RetryLine(const QString &source)
{
    return FormatText(TranslateText("!!Datei %s kann nicht kopiert werden. Nochmaliger Versuch"),
                      {ExtractFileName(source)});
}

QString CannotCreate(const QString &path)
{
    return FormatText(QStringLiteral("Datei %s kann nicht erstellt werden"), {path});
}

QString CannotOpen(const QString &path)
{
    return FormatText(QStringLiteral("Datei %s kann nicht geöffnet werden"), {path});
}

// The deletion step of CopyFileWithRetry: removes an existing target (never a folder,
// and a link itself rather than what it points to), with up to three attempts.
void DeleteTargetWithRetry(const FolderHandle &folder, const QString &target, const QString &lineName,
                           IUpdateReporter &reporter)
{
    const auto remove = [&] { return folder.Remove(target, FolderHandle::Removal::Entry); };
    if (!NonFolderEntryExists(folder, target) || remove())
        return;
    for (int attempt = 2; attempt <= kAttempts; ++attempt) {
        reporter.AddProgressLine(RetryLine(lineName), plWarning);
        reporter.Pause(kRetryPauseMs);
        if (remove() || !NonFolderEntryExists(folder, target))
            return;
    }
    throw HVException(QString());
}

// Gives a file the exact last-write time it had, so that a journal recognises it again.
// The file is opened for reading only: setting the time needs no write access.
void SetLastWriteTimeMs(const FolderHandle &folder, const QString &relative, qint64 lastWriteMs)
{
    SystemFile file;
    if (file.OpenIn(folder, relative, SystemFile::Mode::Read))
        file.SetLastWriteTime(QDateTime::fromMSecsSinceEpoch(lastWriteMs, Qt::UTC));
}

// Moves the version at the target into the backup folder, where a later run finds it by
// its size and time; the prepared copy takes its place right after. Where the backup
// folder lies on another file system the previous version is copied instead (keeping its
// exact time) and the new one replaces it in one step. The common case costs one rename:
// the backup folder was emptied, and its subfolders are made only when the rename misses
// them. A link at the target moves as the entry it is.
void KeepPreviousVersion(const JournalEntry &entry, const UpdateFolders &folders, IUpdateReporter &reporter)
{
    const QString &relative = entry.relative;
    const FolderHandle &host = folders.Host();
    const FolderHandle &backup = folders.Backup();
    // The backup folder could not be made or opened (a link on its way, say): no attempt
    // can keep the previous version, and the file fails at once.
    if (!backup.IsOpen())
        throw HVException(CannotCreate(folders.BackupPath() + QLatin1Char('/') + relative));
    if (host.Rename(relative, backup, relative, FolderHandle::Replace::Never))
        return;
    MakeFoldersOnTheWay(backup, relative);
    DeleteTargetWithRetry(backup, relative, relative, reporter);
    if (host.Rename(relative, backup, relative, FolderHandle::Replace::Never))
        return;
    CopyFileWithRetry(host, relative, backup, relative, reporter);
    SetLastWriteTimeMs(backup, relative, entry.previous.lastWriteMs);
}

// Puts the new version in place: the prepared copy by one rename (its folder made when
// the rename misses it, a previous version that is still there replaced in the same
// step), otherwise a copy from the staging folder.
void PlaceNewVersion(const QString &relative, const UpdateFolders &folders, const StagedFilePreparation *preparation,
                     IUpdateReporter &reporter)
{
    const FolderHandle &host = folders.Host();
    if (preparation && preparation->IsPrepared(relative)) {
        const FolderHandle &prepared = preparation->Folder();
        if (prepared.Rename(relative, host, relative, FolderHandle::Replace::Never))
            return;
        if (MakeFoldersOnTheWay(host, relative)
            && prepared.Rename(relative, host, relative, FolderHandle::Replace::Existing))
            return;
    }
    CopyFileWithRetry(folders.Staging(), relative, host, relative, reporter);
}

// Puts the backup back at the target and keeps the backup: through a second name in the
// private folder renamed over the target (one step, no space needed), otherwise by a
// copy.
void RestoreFromBackup(const QString &relative, const UpdateFolders &folders, const FileIdentity &previous,
                       const ScratchEntry &scratch, IUpdateReporter &reporter)
{
    const FolderHandle &host = folders.Host();
    const FolderHandle &backup = folders.Backup();
    if (scratch.folder) {
        const FolderHandle &private_ = *scratch.folder;
        private_.Remove(scratch.name, FolderHandle::Removal::Entry); // left by a restore that was interrupted
        if (backup.Link(relative, private_, scratch.name)
            && private_.Rename(scratch.name, host, relative, FolderHandle::Replace::Existing))
            return;
        private_.Remove(scratch.name, FolderHandle::Removal::Entry);
    }
    CopyFileWithRetry(backup, relative, host, relative, reporter);
    SetLastWriteTimeMs(host, relative, previous.lastWriteMs);
}

void RollBack(IUpdateReporter &reporter, const UpdateFolders &folders, const QList<JournalEntry> &plan,
              qsizetype failedIndex, const ScratchEntry &scratch)
{
    for (qsizetype i = 0; i <= failedIndex; ++i) {
        const JournalEntry &entry = plan.at(i);
        try {
            UndoFileChange(entry, folders, scratch, i < failedIndex ? ChangeKnowledge::Made : ChangeKnowledge::MaybeMade,
                           reporter);
        } catch (const std::exception &e) {
            // A failed restore must not stop the others: report it and go on.
            ReportSafely([&] { reporter.AddProgressLine(RestoreFailureLine(folders.Target(entry.relative), e), plError); });
        }
    }
}

} // namespace

QString RestoreFailureLine(const QString &target, const std::exception &reason)
{
    QString line = FormatText(TranslateText("!!Datei %s konnte nicht wiederhergestellt werden"), {target});
    const QString text = ExceptionMessageText(reason);
    if (!text.isEmpty())
        line += QStringLiteral(": ") + text;
    return line;
}

void CopyFileWithRetry(const FolderHandle &sourceFolder, const QString &source, const FolderHandle &targetFolder,
                       const QString &target, IUpdateReporter &reporter)
{
    DeleteTargetWithRetry(targetFolder, target, source, reporter);
    // Only a first look, to spare the retries where they cannot help: the copy itself
    // opens the source without following a link and refuses anything but a file.
    if (TypeAt(sourceFolder, source) != EntryType::File)
        throw HVException(CannotOpen(sourceFolder.PathOf(source)));
    // The copy is on the disk before its name is: this copy stands where a program file
    // or its backup must be whole after a power cut, and it takes the place of another.
    const CopyBeneathOptions options{.existing = CopyBeneathOptions::Existing::Replace,
                                     .flush = CopyBeneathOptions::Flush::Wait};
    for (int attempt = 1;; ++attempt) {
        try {
            CopyFileBeneath(sourceFolder, source, targetFolder, target, options);
            return;
        } catch (const std::exception &) {
            if (attempt == kAttempts)
                throw;
        }
        reporter.AddProgressLine(RetryLine(source), plWarning);
        reporter.Pause(kRetryPauseMs);
    }
}

QList<JournalEntry> PlanFileChanges(const UpdateFolders &folders, const QStringList &stagedFiles)
{
    QList<JournalEntry> plan;
    plan.reserve(stagedFiles.size());
    for (const QString &relative : stagedFiles) {
        JournalEntry entry;
        entry.relative = relative;
        entry.staged = IdentityAt(folders.Staging(), relative);
        if (ShouldCopyStagedFile(relative)) {
            FolderHandle::EntryStatus target;
            folders.Host().Query(relative, target);
            // A folder at the target is no previous version: the copy fails on it. A link
            // there is one (moved to the backup folder as an entry); one on the way
            // hides the target, whose copy then fails.
            if (target.type != EntryType::Missing && target.type != EntryType::Folder) {
                entry.kind = FileChangeKind::Replaced;
                entry.previous = IdentityOf(target);
            } else {
                entry.kind = FileChangeKind::Added;
            }
        }
        plan.append(entry);
    }
    return plan;
}

ApplyResult ApplyFileChanges(IUpdateReporter &reporter, const UpdateFolders &folders, const QList<JournalEntry> &plan,
                             const StagedFilePreparation *preparation, const ScratchEntry &scratch)
{
    qsizetype current = -1;
    try {
        for (qsizetype i = 0; i < plan.size(); ++i) {
            const JournalEntry &entry = plan.at(i);
            if (entry.kind == FileChangeKind::NotCopied)
                continue;
            current = i;
            if (entry.kind == FileChangeKind::Replaced)
                KeepPreviousVersion(entry, folders, reporter);
            PlaceNewVersion(entry.relative, folders, preparation, reporter);
            reporter.SetProgressPosition(int(i));
        }
        return ApplyResult::Applied;
    } catch (const std::exception &e) {
        ReportSafely([&] { reporter.AddProgressLine(TranslateText("!!Fehler beim Kopieren"), plNormal); });
        ReportSafely([&] {
            if (!ExceptionMessageText(e).isEmpty())
                reporter.ReportException(e);
            else
                reporter.ReportResult(true, TranslateText("!!Fehler beim Kopieren"));
        });
        ReportSafely([&] { reporter.AddProgressLine(TranslateText("!!Update wird zurückgesetzt"), plNormal); });
        RollBack(reporter, folders, plan, current, scratch);
        return ApplyResult::RolledBack;
    }
}

bool UndoFileChange(const JournalEntry &entry, const UpdateFolders &folders, const ScratchEntry &scratch,
                    ChangeKnowledge knowledge, IUpdateReporter &reporter)
{
    const QString &relative = entry.relative;
    const FolderHandle &host = folders.Host();
    const FolderHandle &backup = folders.Backup();
    switch (entry.kind) {
    case FileChangeKind::NotCopied:
        return false;
    case FileChangeKind::Added:
        if (!NonFolderEntryExists(host, relative))
            return false;
        DeleteTargetWithRetry(host, relative, relative, reporter);
        return true;
    case FileChangeKind::Replaced:
        break;
    }
    if (entry.previous.IsRegularFile()) {
        if (IdentityAt(backup, relative) == entry.previous) {
            RestoreFromBackup(relative, folders, entry.previous, scratch, reporter);
            return true;
        }
    } else if (NonFolderEntryExists(backup, relative)) {
        // No regular file (a link, say): it was moved to the backup folder and moves back
        // as the entry it is.
        DeleteTargetWithRetry(host, relative, relative, reporter);
        if (backup.Rename(relative, host, relative, FolderHandle::Replace::Never))
            return true;
        throw HVException(CannotCreate(folders.Target(relative)));
    }
    if (knowledge == ChangeKnowledge::Made)
        // Without the previous version the new one stays: better than no file at all.
        throw HVException(CannotOpen(folders.BackupPath() + QLatin1Char('/') + relative));
    return false;
}
