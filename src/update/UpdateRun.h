#pragma once

#include "update/HostWait.h"
#include "update/UpdateFolders.h"
#include "update/UpdateJob.h"
#include "update/UpdateOutcome.h"
#include "update/UpdateWorkFolder.h"

#include <QStringList>
#include <memory>

class IUpdateReporter;
class THVStartExtPrg;
class WaitCursor;

// Whether someone sits in front of the window: an unattended run (the system account)
// shows no dialog and never starts the host, whose program would have no user session.
enum class RunAttendance { WithUser, Unattended };

// The window's launchers, which a run uses for the service-control tool and the external
// installers; null members make the run use launchers of its own (a run without window).
struct RunLaunchers {
    THVStartExtPrg *service = nullptr;
    THVStartExtPrg *installer = nullptr;
};

// How the host folder looked to the recovery of interrupted runs.
enum class RecoveryVerdict {
    Consistent,     // nothing left to undo: this run replaces its files
    HeldBack,       // an interrupted run could not be undone: this run must not touch the host
    JobAlreadyDone, // an interrupted run of this very job got to its outcome; nothing is staged any more
};

// One update run: the job it carries out (read-only), its folders held open (every file
// operation of the run below them goes through these handles), the staged files (listed
// once, shared by the preparation of the copies, the journal's plan and the clean-up),
// the run's private folder with its journal, and the outcome. The journal is the run's one record of
// its phase, its outcome and the service it stopped; the exit code follows from the
// outcome. Every step reports through reporter only.
//
// The steps, in the order the update sequence (app/UpdateSequence.cpp) takes them:
//   CheckJob, CheckTrust, Begin, StopHostService, WaitForHost, RecoverInterruptedRuns,
//   PrepareBackupFolder, ReplaceFiles, Finish (or FinishCancelledWait, FinishHeldBack,
//   FinishCompletedJob).
class UpdateRun
{
public:
    UpdateRun(UpdateJob job, IUpdateReporter &reporter, RunAttendance attendance, RunLaunchers launchers = {});
    ~UpdateRun();
    UpdateRun(const UpdateRun &) = delete;
    UpdateRun &operator=(const UpdateRun &) = delete;

    const UpdateJob &Job() const { return m_job; }
    const QStringList &StagedFiles() const { return m_staged; }

    // The guard: false, after the report "Kein Updateinformationen gefunden!" and the
    // closing of the window, when the job cannot run (UpdateJobIsValid).
    bool CheckJob();
    // With administrator rights: false, after the refusal line (run log, standard error)
    // and the closing of the window, when another user could have written the job, the
    // staged files or a folder above them or above the places the run writes
    // (update/RunTrust.h). Nothing has been touched then, and the run records no outcome.
    bool CheckTrust();
    // Announces the update, lists the staged files, makes the private folder with its
    // journal in the host folder and starts preparing the copies there.
    void Begin();
    // Stops the host's service when it runs the host program; the journal notes the stop
    // before the service-control tool is started.
    void StopHostService();
    // Waits for the host to end (with the busy cursor from here to the end of the run), or
    // until the user confirms a cancel; from then on the window no longer offers Cancel.
    HostWaitResult WaitForHost();
    // Undoes or completes the runs that were killed in this host folder.
    RecoveryVerdict RecoverInterruptedRuns();
    // Empties the backup folder of an earlier run and makes it anew, with its lines and
    // the progress bar's range.
    void PrepareBackupFolder();
    // Replaces the host's files by the staged ones, keeping the previous versions, unless
    // a cancel was confirmed. Replaced: every staged file is in place.
    enum class FileStep { Replaced, NotReplaced };
    FileStep ReplaceFiles();
    // The end of a run, whatever the outcome: decides and reports it (after Replaced the
    // configuration refresh and the installers decide), records it, restarts the host
    // when a user is present, deletes the staged files, starts the service again when it
    // was stopped, removes the private folder and closes the window.
    void Finish(FileStep step);
    // The end of a run cancelled while the host still ran: cancelled, the staged files
    // deleted as after any cancel, nothing of the host touched and the host not started
    // again (it still runs).
    void FinishCancelledWait();
    // The end of a run that the recovery held back: cancelled, the staged files kept for
    // a later attempt.
    void FinishHeldBack();
    // The end of a run whose job an interrupted run had carried out up to its clean-up,
    // which the recovery completed: that run's outcome, without a second refresh or
    // installer run.
    void FinishCompletedJob();

    // The recorded outcome; none before it is decided.
    std::optional<UpdateOutcome> Outcome() const { return m_work.Journal().Outcome(); }
    // The process exit code: that of the outcome, 1 while there is none.
    int ExitCode() const;

private:
    // Whether the end of a run starts the host again (with a user present).
    enum class HostStart { AsAttendanceSays, Never };

    UpdateOutcome DecideOutcome(FileStep step);
    void DiscardPreparedCopies();
    void EndRun(UpdateOutcome outcome, const QStringList &filesToDelete, HostStart hostStart = HostStart::AsAttendanceSays);
    void EmptyBackupFolder();

    const UpdateJob m_job;
    IUpdateReporter &m_reporter;
    const RunAttendance m_attendance;
    const RunLaunchers m_launchers;
    UpdateFolders m_folders;
    QStringList m_staged;
    std::optional<UpdateOutcome> m_outcomeOfThisJob; // from the recovery, for FinishCompletedJob
    UpdateWorkFolder m_work;
    std::unique_ptr<WaitCursor> m_cursor;
};
