#include "update/UpdateRun.h"

#include "common/FormatText.h"
#include "common/ProgressLevel.h"
#include "common/TIntList.h"
#include "platform/files/FileServices.h"
#include "platform/files/RemoveTreeBeneath.h"
#include "platform/system/SystemTerminal.h"
#include "tasks/IUpdateReporter.h"
#include "tasks/RefreshConfiguration.h"
#include "tasks/RestartServiceAfterUpdate.h"
#include "tasks/RunExternalInstallers.h"
#include "tasks/StopServiceBeforeUpdate.h"
#include "text/translation/Translation.h"
#include "update/FileReplacement.h"
#include "update/HostRestart.h"
#include "update/HostWait.h"
#include "update/RunTrust.h"
#include "update/StagedFiles.h"
#include "update/StagingCleanup.h"
#include "update/UpdateGuard.h"
#include "update/UpdateRecovery.h"

namespace {

void ReportOutcome(IUpdateReporter &reporter, UpdateOutcome outcome)
{
    switch (outcome) {
    case UpdateOutcome::Done:
        reporter.ReportResult(false, TranslateText("!!Update durchgeführt"));
        return;
    case UpdateOutcome::FinishedWithErrors:
        reporter.ReportResult(true, TranslateText("!!Update mit Fehler beendet"));
        return;
    case UpdateOutcome::Cancelled:
        reporter.ReportResult(true, TranslateText("!!Update abgebrochen"));
        return;
    }
}

} // namespace

UpdateRun::UpdateRun(UpdateJob job, IUpdateReporter &reporter, RunAttendance attendance, RunLaunchers launchers)
    : m_job(std::move(job)),
      m_reporter(reporter),
      m_attendance(attendance),
      m_launchers(launchers)
{
    m_folders.Open(m_job.StagingFolder, m_job.HostProgram);
}

UpdateRun::~UpdateRun() = default;

int UpdateRun::ExitCode() const
{
    const std::optional<UpdateOutcome> outcome = Outcome();
    return outcome ? ExitCodeFor(*outcome) : 1;
}

bool UpdateRun::CheckJob()
{
    if (UpdateJobIsValid(m_job))
        return true;
    m_reporter.ReportResult(true, TranslateText("!!Kein Updateinformationen gefunden!"));
    m_reporter.CloseUpdater();
    return false;
}

bool UpdateRun::CheckTrust()
{
    const std::optional<QString> refusal = RunTrustRefusal(m_job);
    if (!refusal)
        return true;
    // Also on standard error: whoever started the run by hand or from a script learns
    // why nothing happened even where no run log can be written.
    WriteStandardError(refusal->toUtf8() + '\n');
    m_reporter.ReportResult(true, *refusal);
    m_reporter.CloseUpdater();
    return false;
}

void UpdateRun::Begin()
{
    m_reporter.AddProgressLine(
        FormatText(TranslateText("!!Aktualisiere Anwendung \"%s\""), {ExtractFileName(m_job.HostProgram)}), plNormal);
    m_staged = ListStagedFiles(m_folders.Staging());
    m_work.Open(m_folders.Host(), m_folders.Staging(), m_staged, OwnProgramNameIn(m_folders.StagingPath()));
}

void UpdateRun::StopHostService()
{
    const ServiceStopPlan plan = PlanServiceStop(m_job.HostProgram, m_reporter);
    // Noted before the tool runs: a run killed while the service is down leaves the note,
    // and the run that takes up its journal starts the service again.
    if (plan.Needed())
        m_work.Journal().RecordServiceStopped();
    StopServiceBeforeUpdate(plan, m_launchers.service, m_reporter);
}

HostWaitResult UpdateRun::WaitForHost()
{
    m_reporter.AddProgressLine(TranslateText("!!Warte auf Programmende..."), plNormal);
    m_cursor = std::make_unique<WaitCursor>(Qt::WaitCursor);
    TIntList hostProcesses;
    const HostWaitResult result = WaitForHostExit(m_job, m_reporter, hostProcesses);
    // What follows changes the host's folder; a cancel confirmed up to here is still
    // honoured before the replacement.
    m_reporter.CancelNoLongerPossible();
    return result;
}

RecoveryVerdict UpdateRun::RecoverInterruptedRuns()
{
    const RecoveryResult recovery = RecoverInterruptedUpdates(m_folders, m_work.Folder(), m_work.Journal(), m_reporter);
    if (!recovery.complete)
        return RecoveryVerdict::HeldBack;
    if (recovery.outcomeOfThisJob) {
        // The interrupted run was deleting these very files: what it got to is gone, and
        // only what is left is staged (nothing, unless an update was staged anew since).
        m_staged.removeIf([this](const QString &relative) {
            FolderHandle::EntryStatus status;
            return !m_folders.Staging().Query(relative, status);
        });
        if (m_staged.isEmpty()) {
            m_outcomeOfThisJob = recovery.outcomeOfThisJob;
            return RecoveryVerdict::JobAlreadyDone;
        }
    }
    return RecoveryVerdict::Consistent;
}

void UpdateRun::EmptyBackupFolder()
{
    m_folders.CloseBackup();
    const FolderHandle &host = m_folders.Host();
    const QString backup = UpdateFolders::BackupRelative();
    FolderHandle::EntryStatus status;
    // Nothing there, or a link on its way: the backup folder is made (or refused) anew.
    if (!host.Query(backup, status))
        return;
    // One rename instead of a deletion per file while the host is down. Whatever has the
    // name goes aside as an entry: a link planted there is never followed.
    if (m_work.IsValid()
        && host.Rename(backup, m_work.Folder(), UpdateWorkFolder::OldBackupName(), FolderHandle::Replace::Never))
        return;
    if (status.type != FolderHandle::EntryType::Folder) {
        host.Remove(backup, FolderHandle::Removal::Entry);
        return;
    }
    FolderHandle folder;
    if (folder.OpenIn(host, backup))
        EmptyFolderBeneath(folder);
}

void UpdateRun::PrepareBackupFolder()
{
    EmptyBackupFolder();
    m_reporter.AddProgressLine(
        FormatText(TranslateText("!!%d Dateien aktualisieren"), {QString::number(m_staged.size())}), plNormal);
    m_reporter.AddProgressLine(TranslateText("!!Backupverzeichnis anlegen"), plNormal);
    // Made beneath the host folder, each part beneath the one before; a link on its way
    // leaves it closed, and every replaced file then fails as any failed copy does.
    m_folders.OpenBackup(FolderHandle::Creation::CreateIfMissing);
    m_reporter.AddProgressLine(FormatText(TranslateText("!!Verzeichnis %s angelegt"), {m_folders.BackupPath()}), plNormal);
    m_reporter.SetProgressMax(int(m_staged.size()));
    m_reporter.SetProgressPosition(0);
}

UpdateRun::FileStep UpdateRun::ReplaceFiles()
{
    UpdateJournal &journal = m_work.Journal();
    if (m_reporter.CancelConfirmed()) {
        DiscardPreparedCopies();
        return FileStep::NotReplaced;
    }
    m_work.Preparation().Finish();
    const QList<JournalEntry> plan = PlanFileChanges(m_folders, m_staged);
    journal.SetPlan(plan);
    // Without a durable journal the replacement still runs, as it did before there was
    // one: the copies it makes are the same.
    QList<const FolderHandle *> foldersToSync{&m_folders.Host()};
    if (m_work.IsValid())
        foldersToSync.prepend(&m_work.Folder());
    journal.RecordApply(foldersToSync);
    const ApplyResult result = ApplyFileChanges(m_reporter, m_folders, plan, &m_work.Preparation(), m_work.Scratch());
    return result == ApplyResult::Applied ? FileStep::Replaced : FileStep::NotReplaced;
}

void UpdateRun::DiscardPreparedCopies()
{
    m_work.Preparation().Discard();
    // The plan goes into the journal with the outcome, so that a later run completes an
    // interrupted clean-up of these staged files.
    m_work.Journal().SetPlan(PlanFileChanges(m_folders, m_staged));
}

UpdateOutcome UpdateRun::DecideOutcome(FileStep step)
{
    if (step == FileStep::NotReplaced) {
        ReportOutcome(m_reporter, UpdateOutcome::Cancelled);
        return UpdateOutcome::Cancelled;
    }
    // After a complete replacement the configuration refresh and the installers decide. A
    // failure raised by either is the error outcome: the update is not complete, but the
    // host restart, the clean-up and the service restart that follow must still run.
    const RefreshSettings refresh{m_job.ConfigurationFile, m_job.HostProgram, m_job.StagingFolder, m_job.UpdateNumber};
    try {
        RefreshConfiguration(refresh, m_reporter, m_staged, RefreshStep::RenewPlugins);
        if (!RunExternalInstallers(m_job.ConfigurationFile, m_reporter, m_staged, m_launchers.installer)) {
            ReportOutcome(m_reporter, UpdateOutcome::FinishedWithErrors);
            return UpdateOutcome::FinishedWithErrors;
        }
        // Reported before the update is recorded: with a user the update number is
        // recorded only once the user has closed the success dialog.
        ReportOutcome(m_reporter, UpdateOutcome::Done);
        RefreshConfiguration(refresh, m_reporter, m_staged, RefreshStep::RenewPluginsAndRecordUpdate);
        return UpdateOutcome::Done;
    } catch (const std::exception &e) {
        m_reporter.ReportException(e);
        ReportOutcome(m_reporter, UpdateOutcome::FinishedWithErrors);
        return UpdateOutcome::FinishedWithErrors;
    }
}

void UpdateRun::Finish(FileStep step)
{
    const UpdateOutcome outcome = DecideOutcome(step);
    if (step == FileStep::Replaced)
        m_work.MakeChangesDurable();
    EndRun(outcome, m_staged);
}

void UpdateRun::FinishCancelledWait()
{
    DiscardPreparedCopies();
    ReportOutcome(m_reporter, UpdateOutcome::Cancelled);
    EndRun(UpdateOutcome::Cancelled, m_staged, HostStart::Never);
}

void UpdateRun::FinishHeldBack()
{
    ReportOutcome(m_reporter, UpdateOutcome::Cancelled);
    EndRun(UpdateOutcome::Cancelled, QStringList());
}

void UpdateRun::FinishCompletedJob()
{
    const UpdateOutcome outcome = m_outcomeOfThisJob.value_or(UpdateOutcome::Cancelled);
    ReportOutcome(m_reporter, outcome);
    EndRun(outcome, QStringList());
}

void UpdateRun::EndRun(UpdateOutcome outcome, const QStringList &filesToDelete, HostStart hostStart)
{
    UpdateJournal &journal = m_work.Journal();
    // From here on the replaced files stay whatever happens: a run killed later has its
    // clean-up completed by the next one instead of its files undone.
    journal.RecordOutcome(outcome);

    // Unattended runs never start the host: no user session would own it. A window whose
    // host was started closes at once; without a host start it closes at the very end.
    bool closeAtEnd = m_attendance == RunAttendance::Unattended || hostStart == HostStart::Never;
    if (!closeAtEnd) {
        if (RestartHost(m_job.HostProgram, m_job.HostParameters, m_folders.StagingPath()))
            m_reporter.CloseUpdater();
        else
            m_reporter.ReportResult(true, TranslateText("!!Programm konnte nicht gestartet werden"));
    }

    CleanStagingFolder(m_folders.Staging(), filesToDelete);
    // The private folder goes after the service restart: a run killed before the service
    // runs again leaves the journal that tells the next run to start it, and a run killed
    // after it leaves the record that it did, so the service is started once.
    if (journal.ServiceLeftStopped()) {
        RestartServiceAfterUpdate(m_job.HostProgram, m_launchers.service, m_reporter);
        journal.RecordServiceRestarted();
    }
    m_work.Remove();

    if (closeAtEnd)
        m_reporter.CloseUpdater();
}
