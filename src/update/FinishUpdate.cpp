#include "update/FinishUpdate.h"

#include "update/UpdateWorkFolder.h"
#include "common/HVException.h"
#include "platform/files/FileServices.h"
#include "platform/process/CommandLine.h"
#include "platform/system/SystemFileSystem.h"
#include "platform/system/SystemProcess.h"
#include "tasks/IUpdateReporter.h"
#include "tasks/RefreshConfiguration.h"
#include "tasks/RestartServiceAfterUpdate.h"
#include "tasks/RunExternalInstallers.h"
#include "tasks/UpdateState.h"
#include "text/translation/Translation.h"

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

// After a complete replacement the configuration refresh and the installers decide. A
// failure raised by either is the error outcome: the update is not complete, but the
// host restart, the clean-up and the service restart that follow must still run.
UpdateOutcome DecideOutcome(UpdateState &state, IUpdateReporter &reporter, const QStringList &stagedFiles,
                            FileStepResult result)
{
    if (result == FileStepResult::NotReplaced) {
        ReportOutcome(reporter, UpdateOutcome::Cancelled);
        return UpdateOutcome::Cancelled;
    }
    try {
        RefreshConfiguration(state, reporter, stagedFiles, false);
        if (!RunExternalInstallers(state, reporter, stagedFiles)) {
            ReportOutcome(reporter, UpdateOutcome::FinishedWithErrors);
            return UpdateOutcome::FinishedWithErrors;
        }
        // Reported before the update is recorded: in interactive mode the update number is
        // recorded only once the user has closed the success dialog.
        ReportOutcome(reporter, UpdateOutcome::Done);
        RefreshConfiguration(state, reporter, stagedFiles, true);
        return UpdateOutcome::Done;
    } catch (const std::exception &e) {
        reporter.ReportException(e);
        ReportOutcome(reporter, UpdateOutcome::FinishedWithErrors);
        return UpdateOutcome::FinishedWithErrors;
    }
}

// Everything after the outcome, the same for every outcome.
void EndRun(UpdateState &state, IUpdateReporter &reporter, const QString &stagingFolder, const QStringList &stagedFiles,
            UpdateOutcome outcome, UpdateWorkFolder &work)
{
    state.ExitCode = ExitCodeFor(outcome);
    // From here on the replaced files stay whatever happens: a run killed later has its
    // clean-up completed by the next one instead of its files undone.
    work.Journal().RecordOutcome(outcome);

    // Unattended runs never start the host: no user session would own it.
    if (!state.RunningAsSystemAccount) {
        if (RestartHost(state.HostProgram, state.HostParameters, stagingFolder))
            reporter.CloseUpdater();
        else
            reporter.ReportResult(true, TranslateText("!!Programm konnte nicht gestartet werden"));
    }

    CleanStagingFolder(stagingFolder, stagedFiles);
    // The private folder goes after the service restart: a run killed before the service
    // runs again leaves the journal that tells the next run to start it.
    RestartServiceAfterUpdate(state, reporter);
    if (state.ServiceStopped)
        work.Journal().RecordServiceRestarted();
    work.Remove();

    if (state.RunningAsSystemAccount)
        reporter.CloseUpdater();
}

bool IsJobFile(const QString &relative)
{
    return relative.compare(QLatin1String("qx_update.ini"), Qt::CaseInsensitive) == 0;
}

} // namespace

void FinishUpdate(UpdateState &state, IUpdateReporter &reporter, const QString &stagingFolder,
                  const QStringList &stagedFiles, FileStepResult result, UpdateWorkFolder &work)
{
    const UpdateOutcome outcome = DecideOutcome(state, reporter, stagedFiles, result);
    if (result == FileStepResult::Replaced)
        work.MakeChangesDurable();
    EndRun(state, reporter, stagingFolder, stagedFiles, outcome, work);
}

void FinishCompletedJob(UpdateState &state, IUpdateReporter &reporter, const QString &stagingFolder,
                        UpdateOutcome outcome, UpdateWorkFolder &work)
{
    ReportOutcome(reporter, outcome);
    EndRun(state, reporter, stagingFolder, QStringList(), outcome, work);
}

bool RestartHost(const QString &hostProgram, const QString &hostParameters, const QString &stagingFolder)
{
    // The host inherits the updater's current folder. When that lies in the staging
    // folder, which the clean-up removes right after (Linux removes a folder that is some
    // process's current folder), the host would work in a deleted folder: it starts in
    // its own folder instead.
    QString workingFolder;
    const QString current = GetCurrentFolder();
    if (!stagingFolder.isEmpty() &&
        (current == stagingFolder || current.startsWith(stagingFolder + QLatin1Char('/'))))
        workingFolder = ExtractFileDir(hostProgram);
    return StartDetachedProgram(hostProgram, SplitCommandLine(hostParameters), workingFolder);
}

QStringList CleanupOrder(const QStringList &files, const QString &programName)
{
    QStringList ordered;
    QStringList jobFiles;
    bool hasProgram = false;
    ordered.reserve(files.size());
    for (const QString &relative : files) {
        if (!programName.isEmpty() && relative == programName)
            hasProgram = true;
        else if (IsJobFile(relative))
            jobFiles.append(relative);
        else
            ordered.append(relative);
    }
    ordered += jobFiles;
    if (hasProgram)
        ordered.append(programName);
    return ordered;
}

QString OwnProgramNameIn(const QString &stagingFolder)
{
    const QString program = SystemOwnProgramPath();
    const QString prefix = stagingFolder + QLatin1Char('/');
    return !stagingFolder.isEmpty() && program.startsWith(prefix) ? program.mid(prefix.size()) : QString();
}

void CleanStagingFolder(const QString &folder, const QStringList &files)
{
    QStringList leftovers;
    for (const QString &relative : CleanupOrder(files, OwnProgramNameIn(folder))) {
        const QString path = folder + QLatin1Char('/') + relative;
        if (!DeleteFile(path) && QueryFileEntry(path).Exists())
            leftovers.append(path);
    }
    if (!leftovers.isEmpty()) {
        DeleteFilesLater(folder, leftovers);
        return;
    }
    // The running updater's own file is deleted at once here (Linux allows it), so the
    // deferred deletion, which would also remove the folder, may have nothing to do:
    // the folder goes now when it is empty.
    RemoveFolder(folder);
}
