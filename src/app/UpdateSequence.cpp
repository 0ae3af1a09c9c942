#include "app/UpdateSequence.h"

#include "app/FinishUpdate.h"
#include "app/HostWait.h"
#include "app/UpdateGuard.h"
#include "app/UpdateRecovery.h"
#include "app/UpdateWorkFolder.h"
#include "common/FormatText.h"
#include "common/ProgressLevel.h"
#include "common/TIntList.h"
#include "platform/files/FileServices.h"
#include "tasks/IUpdateReporter.h"
#include "tasks/StopServiceBeforeUpdate.h"
#include "tasks/UpdateState.h"
#include "text/translation/Translation.h"

#include <QScopeGuard>

namespace {

// Waits for the prepared copies, announces the changes in the journal, and makes them.
FileStepResult ReplaceStagedFiles(IUpdateReporter &reporter, const UpdateFolders &folders,
                                  const QStringList &stagedFiles, UpdateWorkFolder &work)
{
    work.Preparation().Finish();
    const QList<JournalEntry> plan = PlanFileChanges(folders, stagedFiles);
    work.Journal().SetPlan(plan);
    // Without a durable journal the replacement still runs, as it did before there was
    // one: the copies it makes are the same.
    work.Journal().RecordApply({work.Path(), folders.Host});
    const ApplyResult result = ApplyFileChanges(reporter, folders, plan, &work.Preparation(), work.ScratchPath());
    return result == ApplyResult::Applied ? FileStepResult::Replaced : FileStepResult::NotReplaced;
}

} // namespace

void EmptyBackupFolder(const UpdateFolders &folders, const UpdateWorkFolder &work)
{
    if (!QueryFileEntry(folders.Backup).IsRealFolder())
        return;
    // One rename instead of a deletion per file while the host is down.
    if (work.IsValid() && RenameFile(folders.Backup, work.OldBackupPath()))
        return;
    DeleteFolderContents(folders.Backup, QStringLiteral("*.*"), true, true);
}

void PrepareBackupFolder(const UpdateFolders &folders, IUpdateReporter &reporter)
{
    reporter.AddProgressLine(TranslateText("!!Backupverzeichnis anlegen"), plNormal);
    ForceFolders(folders.Backup);
    reporter.AddProgressLine(FormatText(TranslateText("!!Verzeichnis %s angelegt"), {folders.Backup}), plNormal);
}

void RunUpdateSequence(UpdateState &state, IUpdateReporter &reporter)
{
    RunUpdateSequence(state, reporter, GetOwnFolder());
}

void RunUpdateSequence(UpdateState &state, IUpdateReporter &reporter, const QString &stagingFolder)
{
    state.ExitCode = 1;
    state.StagingFolder = stagingFolder;
    if (!UpdateJobIsValid(state, stagingFolder)) {
        reporter.ReportResult(true, TranslateText("!!Kein Updateinformationen gefunden!"));
        reporter.CloseUpdater();
        return;
    }

    reporter.AddProgressLine(
        FormatText(TranslateText("!!Aktualisiere Anwendung \"%s\""), {ExtractFileName(state.HostProgram)}), plNormal);
    const UpdateFolders folders = UpdateFoldersFor(stagingFolder, state.HostProgram);
    UpdateWorkFolder work;
    work.Open(folders.Host, folders.Staging, OwnProgramNameIn(folders.Staging));

    {
        // Noted in the journal before the stop; the note lives as long as this run's folder.
        state.ServiceStopping = [&work] { work.Journal().RecordServiceStopped(); };
        const auto forget = qScopeGuard([&state] { state.ServiceStopping = nullptr; });
        StopServiceBeforeUpdate(state, reporter);
    }
    reporter.AddProgressLine(TranslateText("!!Warte auf Programmende..."), plNormal);
    const WaitCursor cursor(Qt::WaitCursor);
    TIntList hostProcesses;
    const HostWaitResult waited = WaitForHostExit(state, reporter, hostProcesses);
    // What follows changes the host's folder; a cancel confirmed up to here is still
    // honoured before the replacement.
    reporter.CancelNoLongerPossible();
    if (waited == HostWaitResult::Cancelled) {
        // The host still runs: none of its files is touched (no recovery, no backup
        // folder); the staged files are thrown away as after any cancel.
        QStringList stagedFiles;
        ListFiles(stagedFiles, folders.Staging, QStringLiteral("*.*"), false, true, false);
        work.Preparation().Discard();
        FinishUpdate(state, reporter, folders.Staging, stagedFiles, FileStepResult::NotReplaced, work);
        return;
    }

    const RecoveryResult recovery = RecoverInterruptedUpdates(folders, work.Path(), reporter);
    // A service that a killed run stopped comes back at the end of this one.
    if (recovery.serviceToRestart)
        state.ServiceStopped = true;
    if (!recovery.complete) {
        FinishUpdate(state, reporter, folders.Staging, QStringList(), FileStepResult::NotReplaced, work);
        return;
    }
    QStringList stagedFiles;
    ListFiles(stagedFiles, folders.Staging, QStringLiteral("*.*"), false, true, false);
    if (recovery.outcomeOfThisJob && stagedFiles.isEmpty()) {
        FinishCompletedJob(state, reporter, folders.Staging, *recovery.outcomeOfThisJob, work);
        return;
    }

    EmptyBackupFolder(folders, work);
    reporter.AddProgressLine(
        FormatText(TranslateText("!!%d Dateien aktualisieren"), {QString::number(stagedFiles.size())}), plNormal);
    PrepareBackupFolder(folders, reporter);
    reporter.SetProgressMax(int(stagedFiles.size()));
    reporter.SetProgressPosition(0);

    FileStepResult result = FileStepResult::NotReplaced;
    if (state.CancelRequested) {
        work.Preparation().Discard();
        work.Journal().SetPlan(PlanFileChanges(folders, stagedFiles));
    } else {
        result = ReplaceStagedFiles(reporter, folders, stagedFiles, work);
    }
    FinishUpdate(state, reporter, folders.Staging, stagedFiles, result, work);
}
