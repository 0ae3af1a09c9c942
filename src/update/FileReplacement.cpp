#include "update/FileReplacement.h"

#include "update/StagedFilePreparation.h"
#include "update/StagedFiles.h"
#include "common/FormatText.h"
#include "common/HVException.h"
#include "common/ProgressLevel.h"
#include "platform/files/FileServices.h"
#include "platform/system/SystemFileSystem.h"
#include "tasks/IUpdateReporter.h"
#include "text/translation/Translation.h"


namespace {

// Pause between two attempts to delete or copy a file; long enough for a virus scanner
// or an indexer to let go of a file it has just opened.
constexpr unsigned long kRetryPauseMs = 1000;
constexpr int kAttempts = 3;

// An entry of any kind except a real folder: a file, a link (also a dangling one), a pipe.
bool NonFolderEntryExists(const QString &path)
{
    const FileEntry entry = QueryFileEntry(path);
    return entry.Exists() && !entry.IsRealFolder();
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
void DeleteTargetWithRetry(const QString &target, const QString &lineName, IUpdateReporter &reporter)
{
    if (!NonFolderEntryExists(target) || DeleteFile(target))
        return;
    for (int attempt = 2; attempt <= kAttempts; ++attempt) {
        reporter.AddProgressLine(RetryLine(lineName), plWarning);
        reporter.Pause(kRetryPauseMs);
        if (DeleteFile(target) || !NonFolderEntryExists(target))
            return;
    }
    throw HVException(QString());
}

// Gives a file the exact last-write time it had, so that a journal recognises it again.
void SetLastWriteTimeMs(const QString &path, qint64 lastWriteMs)
{
    SystemSetLastWriteTime(path, QDateTime::fromMSecsSinceEpoch(lastWriteMs, Qt::UTC));
}

// Moves the version at target into the backup folder, where a later run finds it by its
// size and time; the prepared copy takes its place right after. Where the backup folder
// lies on another file system the previous version is copied instead (keeping its exact
// time) and the new one replaces it in one step. The common case costs one rename: the
// backup folder was emptied, and its subfolders are made only when the rename misses them.
void KeepPreviousVersion(const JournalEntry &entry, const QString &target, const QString &backup,
                         IUpdateReporter &reporter)
{
    if (RenameFile(target, backup))
        return;
    const QString backupFolder = ExtractFileDir(backup);
    if (!QueryFileEntry(backupFolder).IsRealFolder())
        ForceFolders(backupFolder);
    DeleteTargetWithRetry(backup, target, reporter);
    if (RenameFile(target, backup))
        return;
    CopyFileWithRetry(target, backup, reporter);
    SetLastWriteTimeMs(backup, entry.previous.lastWriteMs);
}

// Puts the new version in place: the prepared copy by one rename (its folder made when
// the rename misses it, a previous version that is still there replaced in the same
// step), otherwise a copy from the staging folder.
void PlaceNewVersion(const QString &source, const QString &prepared, const QString &target, IUpdateReporter &reporter)
{
    if (!prepared.isEmpty()) {
        if (RenameFile(prepared, target))
            return;
        if (ForceFolders(ExtractFileDir(target)) && (RenameFile(prepared, target) || SystemReplaceFile(prepared, target)))
            return;
    }
    CopyFileWithRetry(source, target, reporter);
}

// Puts the backup back at target and keeps the backup: through a second name in the
// private folder renamed over the target (one step, no space needed), otherwise by a
// copy.
void RestoreFromBackup(const QString &backup, const QString &target, const FileIdentity &previous,
                       const QString &scratchPath, IUpdateReporter &reporter)
{
    if (!scratchPath.isEmpty()) {
        DeleteFile(scratchPath); // left by a restore that was interrupted
        if (SystemLinkFile(backup, scratchPath) && SystemReplaceFile(scratchPath, target))
            return;
        DeleteFile(scratchPath);
    }
    CopyFileWithRetry(backup, target, reporter);
    SetLastWriteTimeMs(target, previous.lastWriteMs);
}

void RollBack(IUpdateReporter &reporter, const UpdateFolders &folders, const QList<JournalEntry> &plan,
              qsizetype failedIndex, const QString &scratchPath)
{
    for (qsizetype i = 0; i <= failedIndex; ++i) {
        const JournalEntry &entry = plan.at(i);
        try {
            UndoFileChange(entry, folders, scratchPath,
                           i < failedIndex ? ChangeKnowledge::Made : ChangeKnowledge::MaybeMade, reporter);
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

void CopyFileWithRetry(const QString &source, const QString &target, IUpdateReporter &reporter)
{
    DeleteTargetWithRetry(target, source, reporter);
    if (!QueryFileEntry(source).IsRealFile())
        throw HVException(CannotOpen(source));
    for (int attempt = 1;; ++attempt) {
        try {
            if (QueryFileEntry(target).IsRealFolder())
                throw HVException(CannotCreate(target));
            CopyFileContents(source, target);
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
        entry.staged = IdentityOf(QueryFileEntry(folders.Source(relative)));
        if (ShouldCopyStagedFile(relative)) {
            const FileEntry target = QueryFileEntry(folders.Target(relative));
            // A folder at the target is no previous version: the copy fails on it.
            if (target.Exists() && !target.IsRealFolder()) {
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
                             const StagedFilePreparation *preparation, const QString &scratchPath)
{
    qsizetype current = -1;
    try {
        for (qsizetype i = 0; i < plan.size(); ++i) {
            const JournalEntry &entry = plan.at(i);
            if (entry.kind == FileChangeKind::NotCopied)
                continue;
            current = i;
            const QString target = folders.Target(entry.relative);
            if (entry.kind == FileChangeKind::Replaced)
                KeepPreviousVersion(entry, target, folders.BackupOf(entry.relative), reporter);
            const QString prepared = preparation ? preparation->PreparedFile(entry.relative) : QString();
            PlaceNewVersion(folders.Source(entry.relative), prepared, target, reporter);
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
        RollBack(reporter, folders, plan, current, scratchPath);
        return ApplyResult::RolledBack;
    }
}

bool UndoFileChange(const JournalEntry &entry, const UpdateFolders &folders, const QString &scratchPath,
                    ChangeKnowledge knowledge, IUpdateReporter &reporter)
{
    const QString target = folders.Target(entry.relative);
    const QString backup = folders.BackupOf(entry.relative);
    switch (entry.kind) {
    case FileChangeKind::NotCopied:
        return false;
    case FileChangeKind::Added:
        if (!NonFolderEntryExists(target))
            return false;
        DeleteTargetWithRetry(target, target, reporter);
        return true;
    case FileChangeKind::Replaced:
        break;
    }
    if (entry.previous.IsRegularFile()) {
        if (IdentityOf(QueryFileEntry(backup)) == entry.previous) {
            RestoreFromBackup(backup, target, entry.previous, scratchPath, reporter);
            return true;
        }
    } else if (NonFolderEntryExists(backup)) {
        // No regular file (a link, say): it was moved to the backup folder and moves back.
        DeleteTargetWithRetry(target, target, reporter);
        if (RenameFile(backup, target))
            return true;
        throw HVException(CannotCreate(target));
    }
    if (knowledge == ChangeKnowledge::Made)
        // Without the previous version the new one stays: better than no file at all.
        throw HVException(CannotOpen(backup));
    return false;
}
