// The real updater, unattended (as root), stopping and restarting the host's service
// through the real service-control tool and a stand-in for systemctl.
#include "app/EndToEndFixture.h"
#include "platform/files/PrivateFolder.h"
#include "tasks/FakeServiceManager.h"
#include "tasks/InstallerCatalogueFixture.h"
#include "text/translation/Translation.h"
#include "update/UpdateWorkFolder.h"

#include <QElapsedTimer>
#include <QThread>

using namespace testsupport;

namespace {

// Checks run as root: SetUp skips every test here when the process is not root, then puts a copy
// of the built service-control tool into the host folder and a fake service manager under the test
// root, which records each control call and reports the service's state.
class EndToEndService : public EndToEndFixture
{
protected:
    QString tool = host + QStringLiteral("/QXServiceControl.exe");
    std::unique_ptr<FakeServiceManager> manager;

    void SetUp() override
    {
        QX_REQUIRE_ROOT("the unattended mode needs the updater to run as root");
        EndToEndFixture::SetUp();
        ASSERT_TRUE(QFile::copy(QStringLiteral(QX_BIN_DIR "/QXServiceControl.exe"), tool)) << "build the tool";
        // Gives the copy the built tool's permissions, so the copy in the host folder can be run
        // like the original.
        QFile::setPermissions(tool, QFile::permissions(QStringLiteral(QX_BIN_DIR "/QXServiceControl.exe")));
        QDir().mkpath(root.File("manager"));
        // Each test gets its own manager folder below root, so the recorded control calls and
        // states start empty.
        manager = std::make_unique<FakeServiceManager>(root.File("manager"));
    }

    // The run log without the tool's finish lines (present only when the tool ended
    // before the updater saw the new state).
    QStringList Log() const
    {
        QStringList lines = RunLogLines();
        lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("Beendet: ")); });
        return lines;
    }
};

// Expected log lines are built from the same German source texts through the translation, so they
// match whatever language the run uses.
QString T(const char *text)
{
    return TranslateText(text);
}

TEST_F(EndToEndService, StopsTheHostsServiceBeforeTheUpdateAndRestartsItAtTheEnd)
{
    Install("lib/catalog.so", "version 1");
    Stage("lib/catalog.so", "version 2");
    // Process id 1 is init, another program, so the updater does not wait for a host process
    // before it replaces files.
    WriteJob(hostProgram, 1);
    // The service reports the host program as what it runs, which makes it the host's own service
    // and so one to stop and start.
    manager->SetRunning(hostProgram);

    ASSERT_EQ(RunUpdater(), 0);

    EXPECT_EQ(Installed("lib/catalog.so"), "version 2");
    EXPECT_EQ(manager->ActiveState(), "active");
    // Exactly one stop before and one start after, in this order; a second stop or start would
    // show up as an extra entry.
    EXPECT_EQ(manager->ControlCalls(), (QStringList{"stop|HalvrenZAV.service|", "start|HalvrenZAV.service|"}));
    const QStringList log = Log();
    const qsizetype stop = log.indexOf("Stop Service?");
    ASSERT_GE(stop, 0) << log.join('\n').toStdString();
    // Starting one line before the question also checks that the stop comes straight after the
    // opening line and before the wait for the program end.
    EXPECT_EQ(log.mid(stop - 1, 6), (QStringList{T("!!Aktualisiere Anwendung \"%s\"").replace("%s", "host.exe"),
                                                  "Stop Service?", "Stop service (" + tool + ")", tool + " -STOP",
                                                  "Service stopped now", T("!!Warte auf Programmende...")}));
    const qsizetype done = log.indexOf(T("!!Update durchgeführt"));
    const qsizetype restart = log.indexOf("Start service");
    // The restart must come after the success line, so the service stays down for the whole
    // replacement.
    ASSERT_GT(restart, done);
    // The log ends with Close, then two empty entries from the empty line and the final line
    // break.
    EXPECT_EQ(log.mid(restart), (QStringList{"Start service", tool + " -START", "Service restarted now", "Close", "", ""}));
}

TEST_F(EndToEndService, AServiceThatAKilledRunStoppedIsStartedByTheNextRun)
{
    Install("lib/catalog.so", "version 1");
    Stage("lib/catalog.so", "version 2");
    WriteJob(hostProgram, 1);
    manager->SetRunning(hostProgram);

    // Killed as soon as the service is down, long before it would be started again.
    QProcess killed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    killed.setProcessEnvironment(environment);
    killed.setStandardOutputFile(QProcess::nullDevice());
    // The updater starts with no arguments; it finds its job in the staging folder the fixture
    // wrote.
    killed.start(updater, {});
    ASSERT_TRUE(killed.waitForStarted());
    // Polls every millisecond, so the kill lands between the stop and the later start.
    while (killed.state() == QProcess::Running && manager->ActiveState() != "inactive")
        killed.waitForFinished(1);
    // If the run finished first, the kill would test nothing.
    ASSERT_EQ(killed.state(), QProcess::Running) << "the run ended before the kill";
    killed.kill();
    killed.waitForFinished();
    ASSERT_EQ(manager->ActiveState(), "inactive");

    ASSERT_EQ(RunUpdater(), 0);

    EXPECT_EQ(Installed("lib/catalog.so"), "version 2");
    EXPECT_EQ(manager->ActiveState(), "active");
    // These calls cover both runs: the killed run's stop and the second run's start, with no
    // second stop even though the second run found the service down.
    EXPECT_EQ(manager->ControlCalls(), (QStringList{"stop|HalvrenZAV.service|", "start|HalvrenZAV.service|"}));
    const QStringList log = Log();
    EXPECT_EQ(log.mid(log.indexOf("Start service")), (QStringList{"Start service", tool + " -START", "Service restarted now", "Close", "", ""}));
}

TEST_F(EndToEndService, AFailedUpdateStillRestartsTheService)
{
    Install("a.dll", "old a");
    // A folder stands where b.dll belongs, so copying the staged b.dll fails after a.dll was
    // replaced, and the run rolls back and exits with 1.
    Install("b.dll/inner.txt", "a folder where the file belongs");
    Stage("a.dll", "new a");
    Stage("b.dll", "new b");
    WriteJob(hostProgram, 1);
    manager->SetRunning(hostProgram);

    ASSERT_EQ(RunUpdater(), 1);

    // The rollback put the old a.dll back.
    EXPECT_EQ(Installed("a.dll"), "old a");
    EXPECT_EQ(manager->ActiveState(), "active");
    EXPECT_EQ(manager->ControlCalls(), (QStringList{"stop|HalvrenZAV.service|", "start|HalvrenZAV.service|"}));
    const QStringList log = Log();
    // The restart is logged after the abort error line, so the error path still reaches it.
    ASSERT_GT(log.indexOf("Service restarted now"), log.indexOf("[E] " + T("!!Update abgebrochen")))
        << log.join('\n').toStdString();
}

TEST_F(EndToEndService, AnUpdateWhoseInstallerFailsStillRestartsTheService)
{
    // Both variables point at paths under the test root, so the run does not read settings from
    // the machine's own configuration.
    const EnvGuard configHome("XDG_CONFIG_HOME", QFile::encodeName(root.File("xdg")));
    const EnvGuard registry("QX_MACHINE_REGISTRY", QFile::encodeName(root.File("no-registry.ini")));
    Stage("setup.sh", "#!/bin/sh\nexit 9\n");
    // Owner-execute is needed for the updater to run the script, which exits with 9 so that the
    // installer step fails.
    QFile::setPermissions(stage + "/setup.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    InstallerSpec installer;
    installer.installExe = "setup.sh";
    WriteInstallerCatalogue(host + "/Zav.hvk", {installer});
    WriteJob(hostProgram, 1);
    manager->SetRunning(hostProgram);

    // An installer that fails makes the whole run end with exit code 1.
    ASSERT_EQ(RunUpdater(), 1);

    EXPECT_EQ(manager->ActiveState(), "active");
    const QStringList log = Log();
    ASSERT_GT(log.indexOf("Service restarted now"), log.indexOf("[E] " + T("!!Update mit Fehler beendet")))
        << log.join('\n').toStdString();
}

TEST_F(EndToEndService, AServiceOfAnotherProgramIsNeitherStoppedNorStarted)
{
    Stage("a.dll", "new a");
    WriteJob(hostProgram, 1);
    // Wrapped in quotes, the service's program no longer matches the host program, so the service
    // counts as another program's.
    manager->SetRunning('"' + hostProgram + '"');

    ASSERT_EQ(RunUpdater(), 0);

    // No control call at all: the stop question is still logged, but neither a stop nor a start
    // follows.
    EXPECT_TRUE(manager->ControlCalls().isEmpty());
    const QStringList log = Log();
    EXPECT_TRUE(log.contains("Stop Service?"));
    EXPECT_FALSE(log.contains("Start service"));
    EXPECT_FALSE(log.filter("Service").contains("Service stopped now"));
}

// A run killed after it started the service again and before its private folder was
// removed leaves a journal that says so: the next run takes it up and never starts the
// service a second time.
TEST_F(EndToEndService, AServiceStartedAgainBeforeAKillIsNotStartedTwice)
{
    Install("lib/catalog.so", "version 1");
    Stage("lib/catalog.so", "version 2");
    WriteJob(hostProgram, 1);
    manager->SetRunning(hostProgram);

    // The updater stops itself right before it deletes its journal, and is killed there.
    QProcess killed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The preloaded helper and the variable naming journal make the process stop itself at the
    // moment it would delete the journal.
    PreloadHelperLibrary(environment, "stop_at_unlink.so");
    environment.insert("QX_STOP_AT_UNLINK", "journal");
    killed.setProcessEnvironment(environment);
    killed.start(updater, {});
    ASSERT_TRUE(killed.waitForStarted());
    const QString status = QStringLiteral("/proc/%1/stat").arg(killed.processId());
    QElapsedTimer timer;
    timer.start();
    auto stopped = [&] {
        const QByteArray stat = ReadBytes(status);
        // The state letter follows the last closing parenthesis and a space in /proc/<pid>/stat;
        // searching from the end keeps a program name with brackets or spaces from shifting it; T
        // means stopped.
        return stat.mid(stat.lastIndexOf(')') + 2, 1) == "T";
    };
    // Waits at most 60 seconds in 10 ms steps, and also leaves the loop if the process ended on
    // its own.
    while (!stopped() && !killed.waitForFinished(10) && timer.elapsed() < 60000) {
    }
    ASSERT_TRUE(stopped()) << "the updater never came to remove its journal";
    killed.kill();
    killed.waitForFinished();
    // Before the kill the first run has already both stopped and started the service.
    ASSERT_EQ(manager->ControlCalls(), (QStringList{"stop|HalvrenZAV.service|", "start|HalvrenZAV.service|"}));
    const QStringList left = FindPrivateFolders(host, UpdateWorkFolder::NamePrefix());
    ASSERT_EQ(left.size(), 1);
    // The journal's last entry records the restart, which is what the next run relies on not to
    // start the service again.
    EXPECT_TRUE(ReadBytes(left.first() + "/" + UpdateWorkFolder::JournalName()).endsWith("service restarted\n"));

    // A new job for the same host; the service now runs another program, so the new run has
    // nothing of its own to stop, and whatever it asks of the service manager would come
    // from the killed run's journal.
    manager->SetRunning(root.File("other/program"));
    QDir().mkpath(stage);
    // The staging folder and updater are put back so a new job can be run.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QX_BIN_DIR "/qxupdater"), updater));
    QFile::setPermissions(updater, QFile::permissions(QStringLiteral(QX_BIN_DIR "/qxupdater")));
    Stage("lib/extra.so", "extra");
    WriteJob(hostProgram, 1);

    ASSERT_EQ(RunUpdater(), 0);

    EXPECT_EQ(Installed("lib/extra.so"), "extra");
    // Across both runs still one stop and one start: the second run finished the first run's
    // journal without another start.
    EXPECT_EQ(manager->ControlCalls(), (QStringList{"stop|HalvrenZAV.service|", "start|HalvrenZAV.service|"}))
        << "one stop and one start in all";
    // The second run also removed the killed run's private folder.
    EXPECT_TRUE(FindPrivateFolders(host, UpdateWorkFolder::NamePrefix()).isEmpty());
}

} // namespace
