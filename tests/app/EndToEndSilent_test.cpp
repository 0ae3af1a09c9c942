// The real updater, unattended (as root), against a real host folder and host process.
#include "app/EndToEndFixture.h"
#include "text/translation/Translation.h"

using namespace testsupport;

namespace {

// Needs root: SetUp skips each test here when the process is not root.
class EndToEndSilent : public EndToEndFixture
{
protected:
    void SetUp() override
    {
        QX_REQUIRE_ROOT("the unattended mode needs the updater to run as root");
        EndToEndFixture::SetUp();
    }
};

QString T(const char *text)
{
    return TranslateText(text);
}

TEST_F(EndToEndSilent, WaitsForTheRunningHostThenReplacesItsFilesAndLogsTheRun)
{
    Install("lib/catalog.so", "version 1");
    Install("readme.txt", "notes 1");
    Install("data/parts.dat", "customer data");
    Stage("lib/catalog.so", "version 2");
    Stage("readme.txt", "notes 2");
    Stage("lib/new.so", "added");
    QProcess running;
    const QString seen = root.File("seen-by-host");
    // The host runs for 1500 ms and records into seen what lib/catalog.so holds while it runs.
    StartHost(running, {"--run-ms", "1500", "--observe", host + "/lib/catalog.so", seen});
    // The job carries the live host's process id, so the updater must wait for it to end; the
    // record argument would leave a file if the host were ever started again.
    WriteJob(hostProgram, int32_t(running.processId()), "--record " + root.File("restarted"));

    ASSERT_EQ(RunUpdater(), 0);

    ASSERT_TRUE(running.waitForFinished());
    EXPECT_EQ(ReadBytes(seen), "version 1") << "nothing was replaced while the host ran";
    EXPECT_EQ(Installed("lib/catalog.so"), "version 2");
    EXPECT_EQ(Installed("lib/new.so"), "added");
    EXPECT_EQ(Installed("readme.txt"), "notes 2");
    EXPECT_EQ(Installed("data/parts.dat"), "customer data");
    // The backup keeps the previous version of each replaced file under its relative path.
    EXPECT_EQ(ReadBytes(backup + "/lib/catalog.so"), "version 1");
    EXPECT_EQ(ReadBytes(host + "/qxupdater"), ReadBytes(QX_BIN_DIR "/qxupdater")) << "the updater is a staged file too";
    EXPECT_FALSE(QFile::exists(host + "/qx_update.ini"));
    EXPECT_FALSE(QFile::exists(root.File("restarted"))) << "an unattended run never starts the host";
    EXPECT_TRUE(Files(stage).isEmpty()) << "staged files are deleted, the running updater's own included";

    const QStringList log = RunLogLines();
    ASSERT_GE(log.size(), 8) << log.join('\n').toStdString();
    EXPECT_EQ(log.first(), T("!!Aktualisiere Anwendung \"%s\"").replace("%s", "host.exe"));
    EXPECT_TRUE(log.contains(T("!!Anwendung beendet. Update starten...")));
    // The file count in this message, five here, is the number the updater reports for this
    // staging folder.
    EXPECT_TRUE(log.contains(T("!!%d Dateien aktualisieren").replace("%d", "5")));
    EXPECT_TRUE(log.contains(T("!!Update durchgeführt")));
    EXPECT_EQ(log.mid(log.size() - 3), (QStringList{"Close", "", ""})) << "Close, the empty line, the final line break";
}

TEST_F(EndToEndSilent, ACopyFailureRollsBackEveryFileAndEndsWithExitCode1)
{
    Install("a.dll", "old a");
    // A folder named b.dll stands where the staged b.dll must go, so the copy of b.dll fails after
    // a.dll was already replaced.
    Install("b.dll/b.dll/inner.txt", "a folder where the file belongs");
    Stage("a.dll", "new a");
    Stage("b.dll", "new b");
    Stage("c.dll", "new c");
    WriteJob(hostProgram, 1);
    // Snapshot of every host file before the run, compared after rollback.
    const auto before = Files(host);

    ASSERT_EQ(RunUpdater(), 1);

    // Apart from backup/ and Log/, the host is exactly as before: a.dll restored and c.dll not
    // left behind.
    EXPECT_EQ(Files(host, {"backup/", "Log/"}), before);
    const QStringList log = RunLogLines();
    const qsizetype failed = log.indexOf(T("!!Fehler beim Kopieren"));
    ASSERT_GE(failed, 0) << log.join('\n').toStdString();
    // The line after the copy error is an error entry that names the file that failed, then the
    // rollback notice follows.
    EXPECT_TRUE(log.at(failed + 1).startsWith("[E] ")) << log.at(failed + 1).toStdString();
    EXPECT_TRUE(log.at(failed + 1).contains("b.dll"));
    EXPECT_EQ(log.at(failed + 2), T("!!Update wird zurückgesetzt"));
    EXPECT_TRUE(log.contains("[E] " + T("!!Update abgebrochen")));
}

// Linux file names are bytes: a staged file named on a Latin-1 system, and names that
// hold "\\" (a character there, no separator), are backed up, copied and cleaned up
// like any other.
TEST_F(EndToEndSilent, NamesThatAreNoUtf8OrHoldABackslashAreUpdated)
{
    const QByteArray nativeHost = Native(host);
    const QByteArray nativeStage = Native(stage);
    // One name holds a byte that is no valid UTF-8, one holds a backslash, and one uses a
    // backslash-named folder with a non-UTF-8 file inside.
    const QList<QByteArray> names{"caf\xE9.txt", "a\\b.txt", "x\\y/inner\xFC.dll"};
    WriteNativeFile(nativeHost + "/caf\xE9.txt", "old latin-1");
    WriteNativeFile(nativeHost + "/a\\b.txt", "old backslash");
    for (const QByteArray &name : names)
        WriteNativeFile(nativeStage + '/' + name, "new " + name);
    WriteJob(hostProgram, 1);

    QByteArray output;
    ASSERT_EQ(RunUpdater(&output), 0) << output.constData() << RunLogLines().join('\n').toStdString();

    // Besides the new files, only the host program, the updater and the backups of the two
    // replaced files may remain.
    QMap<QByteArray, QByteArray> expected{{"host.exe", ReadNativeFile(Native(hostProgram))},
                                          {"qxupdater", ReadNativeFile(QX_BIN_DIR "/qxupdater")},
                                          {"backup/progupdate/caf\xE9.txt", "old latin-1"},
                                          {"backup/progupdate/a\\b.txt", "old backslash"}};
    for (const QByteArray &name : names)
        expected.insert(name, "new " + name);
    QMap<QByteArray, QByteArray> installed = NativeFiles(nativeHost);
    // The run log, and the configuration document the refresh creates with its backup.
    installed.removeIf([](const auto &item) { return item.key().startsWith("Log/") || item.key().startsWith("Zav."); });
    EXPECT_EQ(installed, expected);
    EXPECT_TRUE(NativeFiles(nativeStage).isEmpty()) << "every staged file is deleted";
}

// The same names go back to their previous versions when a later copy fails.
TEST_F(EndToEndSilent, NamesThatAreNoUtf8AreRolledBack)
{
    const QByteArray nativeHost = Native(host);
    WriteNativeFile(nativeHost + "/caf\xE9.txt", "old latin-1");
    WriteNativeFile(Native(stage) + "/caf\xE9.txt", "new latin-1");
    // A new file whose name is no UTF-8 and ends with a backslash; rollback has to remove it
    // again.
    WriteNativeFile(Native(stage) + "/neu\xFC\\.txt", "new file");
    // A folder's own files are copied before those of its subfolders: this one fails last.
    Stage("sub/blocked.dll", "new blocked");
    // Again a folder where a staged file belongs, so sub/blocked.dll is the copy that fails.
    Install("sub/blocked.dll/inner.txt", "a folder where the file belongs");
    WriteJob(hostProgram, 1);

    ASSERT_EQ(RunUpdater(), 1);

    EXPECT_EQ(ReadNativeFile(nativeHost + "/caf\xE9.txt"), "old latin-1");
    EXPECT_FALSE(NativeEntryExists(nativeHost + "/neu\xFC\\.txt")) << "new with the update, so removed again";
    const QStringList log = RunLogLines();
    const qsizetype failed = log.indexOf(T("!!Fehler beim Kopieren"));
    ASSERT_GE(failed, 0) << log.join('\n').toStdString();
    // Only blocked.dll failed, so the two non-UTF-8 names went through backup, copy and rollback
    // without error.
    EXPECT_TRUE(log.at(failed + 1).contains("blocked.dll")) << "no other file failed: " << log.at(failed + 1).toStdString();
    EXPECT_TRUE(NativeFiles(Native(stage)).isEmpty()) << "every staged file is deleted";
}

TEST_F(EndToEndSilent, BadJobsEndWithAClearOutcomeAndLoseNothing)
{
    Install("a.dll", "old a");
    Stage("a.dll", "new a");
    const auto before = Files(host);

    // The program path names a folder: nothing to wait for, nothing to update.
    QDir().mkpath(host + "/folder.exe");
    WriteJob(host + "/folder.exe", 1);
    // Exit code 1, and the host files stay exactly as they were.
    EXPECT_EQ(RunUpdater(), 1);
    EXPECT_EQ(Files(host), before);
    EXPECT_EQ(ReadBytes(stage + "/a.dll"), "new a") << "a rejected job leaves the staging folder alone";

    // The process id belongs to another program (init): the update does not wait for it.
    WriteJob(hostProgram, 1);
    // With a job that is valid apart from the foreign process id, the update runs and replaces
    // a.dll.
    EXPECT_EQ(RunUpdater(), 0);
    EXPECT_EQ(Installed("a.dll"), "new a");
}

} // namespace
