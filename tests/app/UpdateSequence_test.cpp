/*
 * Tests of the whole update sequence and of its file step, run against real folders from
 * UpdateFolderFixture (host, stage, backup, root and the job naming them). Run builds an UpdateRun
 * from the job, a RecordingReporter and the chosen attendance, runs RunUpdateSequence and keeps
 * the exit code; Copy skips the guard, host wait and recovery and plans and applies the file
 * changes directly. The reporter records lines with their levels, results as "I:" or "E:" text,
 * exceptions, progress values and close calls, and its onLine, onResult and onPause hooks let a
 * test change the folders or the cancel flag in the middle of a run. The cases cover rejected
 * jobs, a clean update with backups, rollback after a failed copy, host restart, cancel, and
 * finishing or refusing the journal of a killed run.
 */
#include "app/UpdateSequence.h"

#include "update/FileReplacement.h"
#include "update/UpdateRun.h"
#include "update/RecordingReporter.h"
#include "update/UpdateTestFixture.h"
#include "update/UpdateWorkFolder.h"
#include "common/HVException.h"
#include "platform/files/FileServices.h"
#include "platform/files/PrivateFolder.h"
#include "text/translation/Translation.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <sys/stat.h>

using namespace testsupport;

namespace {

QString T(const char *text)
{
    // Expected texts go through the same translation as the run's own, so the checks hold in any
    // language.
    return TranslateText(text);
}


class UpdateSequence : public UpdateFolderFixture
{
protected:
    // Records every line, result, exception and progress call of the run under test.
    RecordingReporter reporter;

    static void SetTimeAndMode(const QString &path, const QDateTime &time, mode_t mode)
    {
        // The modification time is set through an open file, so it is opened read-write first.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    static mode_t Mode(const QString &path)
    {
        struct stat info {};
        // & 07777 keeps the permission bits plus setuid, setgid and sticky: 0100750 gives 0750. A
        // failed stat gives 0.
        return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    // Unattended unless a test needs the host restart, which the tests run WithUser.
    RunAttendance attendance = RunAttendance::Unattended;
    // Stays -1 until Run has finished.
    int exitCode = -1;

    void Run()
    {
        UpdateRun run(job, reporter, attendance);
        RunUpdateSequence(run);
        exitCode = run.ExitCode();
    }
    // The file step alone, copying from the staging folder (no prepared copies).
    bool Copy(const QStringList &files)
    {
        // Copy writes backups, so the backup folder is opened, and created if missing, before the
        // plan is applied.
        UpdateFolders folders = Folders();
        folders.OpenBackup(FolderHandle::Creation::CreateIfMissing);
        // True only for ApplyResult::Applied; a rolled-back copy gives false.
        return ApplyFileChanges(reporter, folders, PlanFileChanges(folders, files), nullptr, ScratchEntry{}) ==
               ApplyResult::Applied;
    }
};

TEST_F(UpdateSequence, GuardRejectsJobsThatNameNoUpdate)
{
    const struct {
        const char *name;
        std::function<void(UpdateJob &)> spoil;
    } cases[] = {
        {"empty host program", [](UpdateJob &j) { j.HostProgram.clear(); }},
        {"process id 0", [](UpdateJob &j) { j.HostProcessId = 0; }},
        {"started from the host folder", [this](UpdateJob &j) { j.StagingFolder = host; }},
        {"host program is a folder", [this](UpdateJob &j) { j.HostProgram = host + "/sub"; }},
        {"host folder does not exist", [this](UpdateJob &j) { j.HostProgram = host + "/gone/app"; }},
        {"host program without a folder", [](UpdateJob &j) { j.HostProgram = "app"; }},
    };
    // An existing folder, so the "host program is a folder" case names something that exists.
    QDir().mkpath(host + "/sub");
    Stage("a.dll", "new");
    for (const auto &c : cases) {
        // Each case spoils its own copy of the fixture's valid job.
        UpdateJob spoiled = job;
        c.spoil(spoiled);
        RecordingReporter report;
        UpdateRun run(spoiled, report, RunAttendance::Unattended);
        RunUpdateSequence(run);
        EXPECT_EQ(report.results, QStringList{"E:" + T("!!Kein Updateinformationen gefunden!")}) << c.name;
        EXPECT_EQ(report.closeCount, 1) << c.name;
        EXPECT_EQ(run.ExitCode(), 1) << c.name;
        // Three lines: the result, "Close" and the empty closing line.
        EXPECT_EQ(report.lines.size(), 3) << c.name << ": nothing but the result and the closing lines";
    }
    // No rejected job copied the staged file or removed it.
    EXPECT_FALSE(QFile::exists(host + "/a.dll"));
    EXPECT_TRUE(QFile::exists(stage + "/a.dll"));
}

TEST_F(UpdateSequence, SilentUpdateReplacesFilesKeepsBackupsAndCleansTheStagingFolder)
{
    Install("b.dll", "old b");
    Install("sub/c.dll", "old c");
    Install("keep.txt", "untouched");
    WriteBytes(backup + "/stale.dll", "from an earlier run");
    WriteBytes(backup + "/deep/stale.dll", "from an earlier run");
    Stage("a.dll", "new a");
    Stage("b.dll", "new b");
    Stage("sub/c.dll", "new c");
    Stage("sub/qx_update.ini", "copied: not directly in the staging folder");
    Stage("qx_update.ini", "[COMMON]");
    Stage("ZAV.HVK", "<config/>");
    // Permission bits and last-write times as the copy gives them: the staged file's bits,
    // its time at the 2-second resolution of the DOS format; the backup keeps the
    // previous version's exact time.
    const QDateTime stagedTime(QDate(2001, 2, 3), QTime(4, 5, 7, 250), Qt::UTC);
    const QDateTime previousTime(QDate(1999, 9, 9), QTime(9, 9, 9, 125), Qt::UTC);
    // The staged file's bits and time should reach the host file; the old host file's should stay
    // with its backup.
    SetTimeAndMode(stage + "/b.dll", stagedTime, 0750);
    SetTimeAndMode(host + "/b.dll", previousTime, 0604);

    Run();

    EXPECT_EQ(Mode(host + "/b.dll"), 0750);
    // The host file gets the staged time rounded to the DOS format's 2-second steps, not the exact
    // 04:05:07.250.
    EXPECT_EQ(QFileInfo(host + "/b.dll").lastModified().toUTC(), RoundToDosTime(stagedTime));
    EXPECT_EQ(Mode(backup + "/b.dll"), 0604);
    EXPECT_EQ(QFileInfo(backup + "/b.dll").lastModified().toUTC(), previousTime);
    // No work folder with the private prefix is left after a successful run.
    EXPECT_TRUE(FindPrivateFolders(host, UpdateWorkFolder::NamePrefix()).isEmpty()) << "no prepared files, no journal";
    EXPECT_EQ(Installed("a.dll"), "new a");
    EXPECT_EQ(Installed("b.dll"), "new b");
    EXPECT_EQ(Installed("sub/c.dll"), "new c");
    // An update ini below the top level is copied like any file; only the top-level qx_update.ini
    // and ZAV.HVK stay out of the host.
    EXPECT_EQ(Installed("sub/qx_update.ini"), "copied: not directly in the staging folder");
    EXPECT_EQ(Installed("keep.txt"), "untouched");
    EXPECT_FALSE(QFile::exists(host + "/qx_update.ini"));
    EXPECT_FALSE(QFile::exists(host + "/ZAV.HVK"));
    // Backups of the replaced files only, in the same layout; the earlier run's are gone.
    EXPECT_EQ(Files(backup), (QMap<QString, QByteArray>{{"b.dll", "old b"}, {"sub/c.dll", "old c"}}));
    EXPECT_FALSE(QFileInfo::exists(backup + "/deep"));

    const QStringList texts = reporter.Texts();
    // The count is 6 because all six staged files are counted, including the two that are not
    // copied.
    const QStringList expectedStart = {
        T("!!Aktualisiere Anwendung \"%s\"").replace("%s", "host.exe"),
        T("!!Warte auf Programmende..."),
        T("!!Anwendung beendet. Update starten..."),
        T("!!%d Dateien aktualisieren").replace("%d", "6"),
        T("!!Backupverzeichnis anlegen"),
        T("!!Verzeichnis %s angelegt").replace("%s", backup),
    };
    EXPECT_EQ(texts.mid(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(reporter.cancelEndedAtLine, 3) << "Cancel is offered until the host wait is over, not into the copy";
    EXPECT_EQ(reporter.results, QStringList{"I:" + T("!!Update durchgeführt")});
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{"Close", ""}));
    EXPECT_EQ(reporter.closeCount, 1);
    EXPECT_EQ(exitCode, 0);

    // Maximum 6, one per staged file; the positions are 0 and then four more, one per copied file
    // (a.dll, b.dll, sub/c.dll, sub/qx_update.ini).
    EXPECT_EQ(reporter.progressMax, 6);
    ASSERT_EQ(reporter.positions.size(), 5) << "position 0 at the start, then one per copied file";
    EXPECT_EQ(reporter.positions.first(), 0);
    for (int position : reporter.positions.mid(1))
        EXPECT_TRUE(position >= 0 && position < 6);

    // Staged files are gone; the subfolder stays, and with it the staging folder.
    EXPECT_TRUE(Files(stage).isEmpty());
    // Only files are removed; the remaining subfolder keeps the staging folder itself in place.
    EXPECT_TRUE(QFileInfo(stage + "/sub").isDir());
}

TEST_F(UpdateSequence, AStagingFolderWithoutSubfoldersIsRemovedOnceEmpty)
{
    Stage("a.dll", "new a");
    Stage("qx_update.ini", "[COMMON]");
    Run();
    EXPECT_EQ(exitCode, 0);
    // With no subfolder left, the emptied staging folder is removed.
    EXPECT_FALSE(QFileInfo::exists(stage));
}

TEST_F(UpdateSequence, AnEmptyStagingFolderIsACompleteUpdateOfNothing)
{
    const auto before = Files(host);
    Run();
    EXPECT_EQ(reporter.Texts().at(3), T("!!%d Dateien aktualisieren").replace("%d", "0"));
    EXPECT_EQ(reporter.results, QStringList{"I:" + T("!!Update durchgeführt")});
    // Host contents compared without the backup folder, which the run may create.
    EXPECT_EQ(Files(host, {"backup/"}), before);
}

// Faults that make one file of an ordered list fail; the files before it were replaced.
struct CopyFault {
    const char *name;
    std::function<void()> make;
    // Number of warning lines expected, one before each repeated attempt.
    int warnings; // repeated attempts, one warning line each
};

TEST_F(UpdateSequence, ACopyFailureRestoresEveryFileAsItWasAndKeepsTheBackups)
{
    const CopyFault faults[] = {
        // Like any failing copy: three attempts, and never a copy into the folder.
        {"target path taken by a folder holding a non-empty folder of the file's name",
         [this] {
             Install("bad.dll/bad.dll/inner.txt", "inner");
             Stage("bad.dll", "new bad");
         },
         2},
        {"source is a pipe",
         [this] { ASSERT_EQ(mkfifo((stage + "/bad.dll").toLocal8Bit().constData(), 0644), 0); }, 0},
        {"source is a link to a file outside",
         [this] {
             Install("secret.txt", "secret");
             ASSERT_TRUE(QFile::link(host + "/secret.txt", stage + "/bad.dll"));
         },
         0},
        {"source vanished after listing", [] {}, 0},
    };
    for (const CopyFault &fault : faults) {
        SCOPED_TRACE(fault.name);
        // Each fault starts from fresh folders: both trees are removed and SetUp builds them
        // again, with a new reporter.
        QDir(stage).removeRecursively();
        QDir(host).removeRecursively();
        SetUp();
        reporter = RecordingReporter();
        Install("a.dll", "old a");
        Install("sub/b.dll", "old b");
        Install("c.dll", "old c");
        Stage("a.dll", "new a");
        Stage("new.dll", "added");
        Stage("sub/b.dll", "new b");
        Stage("sub2/added.dll", "added in a new folder");
        Stage("c.dll", "new c");
        // The fault is made last, so it affects only bad.dll.
        fault.make();
        const auto before = Files(host);

        // bad.dll is fifth: a.dll, new.dll, sub/b.dll and sub2/added.dll are already replaced or
        // added when it fails, and c.dll is never reached.
        EXPECT_FALSE(Copy({"a.dll", "new.dll", "sub/b.dll", "sub2/added.dll", "bad.dll", "c.dll"}));

        // Replaced files are put back and added files removed, so the host (without the backup
        // folder) matches its state before the copy.
        EXPECT_EQ(Files(host, {"backup/"}), before);
        // The previous versions stay in the backup folder until the next run empties it.
        EXPECT_EQ(Files(backup), (QMap<QString, QByteArray>{{"a.dll", "old a"}, {"sub/b.dll", "old b"}}));
        const QStringList texts = reporter.Texts();
        const qsizetype failed = texts.indexOf(T("!!Fehler beim Kopieren"));
        ASSERT_GE(failed, 0);
        // The "Fehler beim Kopieren" line is written at level 0; the error level is used for the
        // exception report.
        EXPECT_EQ(reporter.lines.at(failed).level, 0);
        ASSERT_EQ(reporter.exceptions.size(), 1);
        EXPECT_TRUE(reporter.exceptions.first().contains("bad.dll")) << reporter.exceptions.first().toStdString();
        // Two lines after the failure line comes the rollback line.
        EXPECT_EQ(texts.at(failed + 2), T("!!Update wird zurückgesetzt"));
        EXPECT_EQ(reporter.CountLevel(2), 1) << "only the error report, no failed restore";
        EXPECT_EQ(reporter.CountLevel(1), fault.warnings);
        // The copy never wrote into the folder that stood in the way.
        EXPECT_FALSE(QFileInfo::exists(host + "/bad.dll/bad.dll/bad.dll"));
    }
}

TEST_F(UpdateSequence, AFailedRestoreIsReportedAndTheRollbackGoesOn)
{
    Install("a.dll", "old a");
    Install("b.dll", "old b");
    Stage("a.dll", "new a");
    Stage("b.dll", "new b");
    Install("bad.dll/bad.dll/x", "blocks the copy");
    Stage("bad.dll", "new bad");
    // The backup of a.dll disappears just before the rollback starts.
    reporter.onLine = [this](const QString &text) {
        if (text == T("!!Update wird zurückgesetzt"))
            QFile::remove(backup + "/a.dll");
    };

    EXPECT_FALSE(Copy({"a.dll", "b.dll", "bad.dll"}));

    // Without its backup a.dll cannot be restored and keeps the new version.
    EXPECT_EQ(Installed("a.dll"), "new a") << "without its backup the new version stays";
    EXPECT_EQ(Installed("b.dll"), "old b") << "the next row is still restored";
    const QStringList texts = reporter.Texts();
    const QString restoreLine = T("!!Datei %s konnte nicht wiederhergestellt werden").replace("%s", host + "/a.dll");
    bool reported = false;
    for (const auto &line : reporter.lines)
        reported |= line.level == 2 && line.text.startsWith(restoreLine);
    EXPECT_TRUE(reported) << texts.join('\n').toStdString();
}

TEST_F(UpdateSequence, ACopyFailureEndsAsCancelledWithHostFilesRestoredAndStagingCleaned)
{
    Install("a.dll", "old a");
    Install("lib/b.so", "old b");
    Stage("a.dll", "new a");
    Stage("lib/b.so", "new b");
    Stage("fresh.dll", "added");
    Install("x.dll/x.dll/y", "folder in the way");
    Stage("x.dll", "new x");
    const auto before = Files(host);

    // The full run with a failing copy: rollback, clean-up, then the cancelled outcome.
    Run();

    EXPECT_EQ(Files(host, {"backup/"}), before);
    EXPECT_TRUE(FindPrivateFolders(host, UpdateWorkFolder::NamePrefix()).isEmpty()) << "journal and prepared copies gone";
    EXPECT_EQ(reporter.results.last(), "E:" + T("!!Update abgebrochen"));
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(reporter.closeCount, 1);
    // The staged files are removed even though the update was cancelled.
    EXPECT_TRUE(Files(stage).isEmpty());
}

TEST_F(UpdateSequence, APipeOrLinkInTheStagingFolderEndsTheRunWithoutHangingOrLosingFiles)
{
    Install("a.dll", "old a");
    Stage("a.dll", "new a");
    // A pipe and a link to a host file among the staged entries; opening the pipe for the copy
    // would block.
    ASSERT_EQ(mkfifo((stage + "/pipe").toLocal8Bit().constData(), 0644), 0);
    Install("target.txt", "outside the staging folder");
    ASSERT_TRUE(QFile::link(host + "/target.txt", stage + "/link"));
    const auto before = Files(host);
    const auto stagedBefore = Files(stage);

    Run();

    EXPECT_EQ(Files(host, {"backup/"}), before);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(Installed("target.txt"), "outside the staging folder");
    // Root and ordinary users take different paths here: root refuses the run at once, others run
    // and roll back.
    if (RunningAsRoot()) {
        // As root a link among the staged files refuses the run before anything is
        // touched (tests/app/RootRunTrust_test.cpp has the cases).
        EXPECT_TRUE(reporter.results.last().contains(stage + "/link")) << reporter.results.last().toStdString();
        EXPECT_EQ(Files(stage), stagedBefore);
        return;
    }
    EXPECT_EQ(reporter.results.last(), "E:" + T("!!Update abgebrochen"));
    // The link was a staged file and is deleted (itself, not what it points to); the pipe
    // is no file at all: never listed, never opened, left alone.
    EXPECT_EQ(Files(stage), (QMap<QString, QByteArray>{{"pipe", "special"}}));
}

TEST_F(UpdateSequence, InteractiveRunRestartsTheHostWithItsParametersSplitWithoutAShell)
{
    attendance = RunAttendance::WithUser;
    const QString record = root.File("args");
    // Host parameters: a quoted path, a quoted phrase, an escaped quote and a command
    // substitution. Split without a shell, "$(touch" and the path with ")" are two plain arguments
    // and nothing runs.
    job.HostParameters = QStringLiteral("--record \"%1\" \"two words\" a\\\"b $(touch %2)").arg(record, root.File("pwned"));
    Stage("a.dll", "new a");

    Run();

    EXPECT_EQ(reporter.results, QStringList{"I:" + T("!!Update durchgeführt")});
    EXPECT_EQ(reporter.closeCount, 1);
    EXPECT_EQ(exitCode, 0);
    QElapsedTimer timer;
    timer.start();
    // The restarted host writes its record on its own schedule; the run has already returned, so
    // the test polls for up to 20 seconds.
    while (!QFile::exists(record) && timer.elapsed() < 20000)
        QThread::msleep(20);
    // Extra time so the host finishes writing the file it has created.
    QThread::msleep(100);
    // Each argument after the record path ends with NUL: "two words" (10 bytes), a"b (4) and
    // "$(touch" (8) make the 22 bytes, then the path with ")" and its NUL.
    EXPECT_EQ(ReadBytes(record), QByteArray("two words\0a\"b\0$(touch\0", 22) + root.File("pwned").toUtf8() + ")" + QByteArray(1, '\0'));
    EXPECT_FALSE(QFile::exists(root.File("pwned")));
}

TEST_F(UpdateSequence, AFailedRestartIsReportedAndTheStagingFolderIsStillCleaned)
{
    attendance = RunAttendance::WithUser;
    // Owner read and write only: the host program is no longer executable, so its restart fails.
    QFile::setPermissions(hostProgram, QFile::ReadOwner | QFile::WriteOwner);
    WriteBytes(hostProgram, "not a program");
    Stage("a.dll", "new a");

    Run();

    EXPECT_EQ(reporter.results, (QStringList{"I:" + T("!!Update durchgeführt"),
                                             "E:" + T("!!Programm konnte nicht gestartet werden")}));
    // After a failed restart the window is not closed, and the exit code still reflects the
    // successful update.
    EXPECT_EQ(reporter.closeCount, 0) << "the window stays open";
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(stage));
}

TEST_F(UpdateSequence, AnExceptionAfterTheCopyBecomesTheErrorOutcomeAndTheRestStillRuns)
{
    Stage("a.dll", "new a");
    // Throws on the success result only, so the exception comes after the copy has finished.
    reporter.onResult = [](bool isError, const QString &) {
        if (!isError)
            throw HVException(QStringLiteral("refresh failed"));
    };

    Run();

    EXPECT_EQ(reporter.exceptions, QStringList{"refresh failed"});
    // The exception turns the outcome into the error text, and the rest of the sequence (closing,
    // staging clean-up) still runs.
    EXPECT_EQ(reporter.results.last(), "E:" + T("!!Update mit Fehler beendet"));
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(reporter.closeCount, 1);
    EXPECT_FALSE(QFileInfo::exists(stage));
}

TEST_F(UpdateSequence, CopyFileWithRetryMakesThreeAttemptsWithAWarningBeforeEachRepeat)
{
    Stage("a.dll", "new a");
    // A file where the target's folder must be, so every attempt fails.
    Install("blocker", "a file where a folder is needed");
    try {
        CopyFileWithRetry(Handle(stage), "a.dll", Handle(host), "blocker/a.dll", reporter);
        FAIL() << "the copy cannot succeed";
    } catch (const std::exception &e) {
        EXPECT_TRUE(ExceptionMessageText(e).contains("blocker/a.dll")) << ExceptionMessageText(e).toStdString();
    }
    const QString warning = T("!!Datei %s kann nicht kopiert werden. Nochmaliger Versuch").replace("%s", "a.dll");
    // Three attempts give two warnings, one before each repeat; after the last attempt the
    // exception carries the target path.
    ASSERT_EQ(reporter.lines.size(), 2);
    for (const auto &line : reporter.lines) {
        EXPECT_EQ(line.text, warning);
        EXPECT_EQ(line.level, 1);
    }
}

TEST_F(UpdateSequence, CopyFileWithRetryReplacesALinkAtTheTargetInsteadOfWritingThroughIt)
{
    Stage("a.dll", "new a");
    Install("outside.txt", "must stay");
    // The target is a link to a file outside; the copy must replace the link itself.
    ASSERT_TRUE(QFile::link(host + "/outside.txt", host + "/a.dll"));
    CopyFileWithRetry(Handle(stage), "a.dll", Handle(host), "a.dll", reporter);
    EXPECT_FALSE(QFileInfo(host + "/a.dll").isSymLink());
    EXPECT_EQ(Installed("a.dll"), "new a");
    EXPECT_EQ(Installed("outside.txt"), "must stay");
}

} // namespace

namespace {

TEST_F(UpdateSequence, ACancelConfirmedBeforeTheCopyKeepsTheInstalledVersion)
{
    // The cancel is already confirmed when the run asks, so the prepared copies are dropped before
    // anything is replaced.
    reporter.cancelConfirmed = true;
    attendance = RunAttendance::WithUser;
    job.HostParameters = "--record " + root.File("restarted");
    Install("a.dll", "old a");
    Stage("a.dll", "new a");
    Stage("b.dll", "new b");

    Run();

    EXPECT_EQ(Installed("a.dll"), "old a");
    EXPECT_FALSE(QFile::exists(host + "/b.dll"));
    EXPECT_TRUE(FindPrivateFolders(host, UpdateWorkFolder::NamePrefix()).isEmpty()) << "the prepared copies are gone";
    EXPECT_EQ(reporter.results, QStringList{"E:" + T("!!Update abgebrochen")});
    EXPECT_EQ(exitCode, 1);
    // The confirmed cancel still restarts the host and closes the window.
    EXPECT_EQ(reporter.closeCount, 1) << "the host was restarted";
    EXPECT_FALSE(QFileInfo::exists(stage));
}

} // namespace

namespace {

TEST_F(UpdateSequence, ACancelConfirmedWhileTheHostRunsLeavesEveryHostFileAsItWas)
{
    QProcess running;
    // A host process that keeps running for 60 seconds, so the run has to wait for it.
    running.start(hostProgram, {"--run-ms", "60000"});
    ASSERT_TRUE(running.waitForStarted());
    // The job names the running process, which the run waits for.
    job.HostProcessId = int32_t(running.processId());
    const QString restarted = root.File("restarted");
    job.HostParameters = "--record " + restarted;
    for (const RunAttendance who : {RunAttendance::Unattended, RunAttendance::WithUser}) {
        SCOPED_TRACE(who == RunAttendance::Unattended ? "unattended" : "with a user");
        Install("a.dll", "old a");
        // A backup from an earlier run, which a cancelled run must leave in place.
        WriteBytes(backup + "/a.dll", "the backup of an earlier run");
        Stage("a.dll", "new a");
        Stage("b.dll", "new b");
        const auto before = Files(host);
        reporter = RecordingReporter();
        int pauses = 0;
        // Pauses happen while the run waits for the host; the tenth one confirms the cancel during
        // that wait.
        reporter.onPause = [&] {
            if (++pauses == 10)
                reporter.cancelConfirmed = true;
        };
        attendance = who;

        Run();

        EXPECT_EQ(running.state(), QProcess::Running) << "the run ended without waiting for the host";
        // The comparison includes the backup folder: nothing was recovered, backed up or copied.
        EXPECT_EQ(Files(host), before) << "no recovery, no backup folder, no copy";
        EXPECT_EQ(reporter.results, QStringList{"E:" + T("!!Update abgebrochen")});
        EXPECT_FALSE(reporter.Texts().contains(T("!!Anwendung beendet. Update starten...")));
        EXPECT_EQ(exitCode, 1);
        EXPECT_EQ(reporter.closeCount, 1);
        EXPECT_FALSE(QFileInfo::exists(stage)) << "the staged files are thrown away as after any cancel";
    }
    QThread::msleep(200);
    // The host was still running, so no second one was started; the short wait gives a start time
    // to show.
    EXPECT_FALSE(QFileInfo::exists(restarted)) << "the host still runs: no second one is started";
    running.kill();
    running.waitForFinished();
}

TEST_F(UpdateSequence, TheHostRestartsInItsOwnFolderWhenTheUpdaterWorkedInTheStagingFolder)
{
    attendance = RunAttendance::WithUser;
    const QString record = root.File("cwd");
    // The host records its working directory into record.
    job.HostParameters = "--record-cwd \"" + record + "\"";
    Stage("a.dll", "new a");
    const QString previous = QDir::currentPath();
    // The updater runs with the staging folder, which it removes, as its current directory.
    ASSERT_TRUE(QDir::setCurrent(stage));

    Run();

    // Restored before the checks, because the staging folder is gone.
    QDir::setCurrent(previous);
    EXPECT_FALSE(QFileInfo::exists(stage));
    // Up to 400 waits of 50 ms, 20 seconds in all, for the restarted host to write.
    for (int i = 0; i < 400 && ReadBytes(record).isEmpty(); ++i)
        QThread::msleep(50);
    EXPECT_EQ(QString::fromUtf8(ReadBytes(record)), QFileInfo(host).canonicalFilePath());
}

} // namespace

namespace {


// A run of this very job was killed in its clean-up: the update is installed and its
// backups hold the previous versions. Running the job again completes the clean-up and
// ends with that run's outcome, without emptying the backups by an update of nothing.
TEST_F(UpdateSequence, RunningAJobAgainThatWasKilledInItsCleanupEndsWithItsOutcome)
{
    // The state after the killed run: the new version installed, the previous one in the backup,
    // the ini still staged.
    Install("a.dll", "new a");
    WriteBytes(backup + "/a.dll", "old a");
    Stage("a.dll", "new a");
    Stage("qx_update.ini", "[COMMON]");
    {
        const UpdateFolders folders = Folders();
        // The work folder of the killed run: its plan, and the Done outcome in its journal.
        // Leaving the block releases it while the folder stays on disk.
        UpdateWorkFolder killed;
        killed.Open(folders.Host(), folders.Staging(), {"a.dll", "qx_update.ini"}, QString());
        killed.Journal().SetPlan(PlanFileChanges(folders, {"a.dll", "qx_update.ini"}));
        ASSERT_TRUE(killed.Journal().RecordOutcome(UpdateOutcome::Done));
    }
    // The staged a.dll is already removed, as the killed clean-up had got that far.
    QFile::remove(stage + "/a.dll");

    Run();

    EXPECT_EQ(reporter.results, QStringList{"I:" + T("!!Update durchgeführt")});
    EXPECT_EQ(exitCode, 0);
    // The backup still holds the previous version; no new backup step ran.
    EXPECT_EQ(Files(backup), (QMap<QString, QByteArray>{{"a.dll", "old a"}}));
    EXPECT_EQ(Installed("a.dll"), "new a");
    EXPECT_FALSE(reporter.Texts().contains(T("!!Backupverzeichnis anlegen")));
    EXPECT_FALSE(QFileInfo::exists(stage));
    EXPECT_TRUE(FindPrivateFolders(host, UpdateWorkFolder::NamePrefix()).isEmpty());
}

// An interrupted replacement whose previous version cannot be put back (a folder now
// stands at the target): the run replaces nothing, keeps the backups and the journal for
// a later attempt, and leaves its staged files.
TEST_F(UpdateSequence, WhileAnInterruptedRunCannotBeUndoneNothingIsReplaced)
{
    // The killed run's state: a.dll moved into the backup, with its replacement recorded in the
    // journal but never done.
    Install("a.dll", "old a");
    Stage("a.dll", "new a");
    Stage("b.dll", "new b");
    const UpdateFolders folders = Folders();
    {
        UpdateWorkFolder killed;
        killed.Open(folders.Host(), folders.Staging(), {"a.dll", "qx_update.ini"}, QString());
        // Preparation finished and the plan set, so the journal records an apply in progress.
        killed.Preparation().Finish();
        killed.Journal().SetPlan(PlanFileChanges(folders, {"a.dll"}));
        ASSERT_TRUE(killed.Journal().RecordApply({&killed.Folder(), &folders.Host()}));
        ForceFolders(backup);
        ASSERT_TRUE(QFile::rename(host + "/a.dll", backup + "/a.dll"));
    }
    // A folder now stands where a.dll must be restored, so the interrupted run cannot be undone.
    Install("a.dll/inner", "a folder in the way");

    Run();

    EXPECT_EQ(reporter.results, QStringList{"E:" + T("!!Update abgebrochen")});
    EXPECT_EQ(exitCode, 1);
    // Two error lines: the failed restore and the outcome.
    EXPECT_EQ(reporter.CountLevel(2), 2) << "the failed restore and the outcome";
    EXPECT_FALSE(reporter.Texts().contains(T("!!Backupverzeichnis anlegen")));
    EXPECT_EQ(ReadBytes(backup + "/a.dll"), "old a");
    EXPECT_FALSE(QFile::exists(host + "/b.dll"));
    // The staged files are left for a later attempt.
    EXPECT_EQ(Files(stage).keys(), (QStringList{"a.dll", "b.dll"}));
    EXPECT_EQ(FindPrivateFolders(host, UpdateWorkFolder::NamePrefix()).size(), 1) << "the journal waits";
}

} // namespace
