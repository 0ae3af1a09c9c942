// Service stop and restart with the real service-control tool beside a host program and a
// stand-in for systemctl.
#include "tasks/RestartServiceAfterUpdate.h"
#include "tasks/ServiceControl.h"
#include "tasks/StopServiceBeforeUpdate.h"

#include "update/RecordingReporter.h"
#include "platform/process/THVStartExtPrg.h"
#include "support/TestSupport.h"
#include "tasks/FakeServiceManager.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each test builds a fresh temporary root holding a host folder with the host program and a copy
// of the built tool, plus a folder for the service manager. The launcher, the stop and the restart
// all write to the one recording reporter whose lines the tests compare.
class ServiceControlTest : public ::testing::Test
{
protected:
    // Declared first because members are initialised in declaration order, and host, hostProgram
    // and tool are all derived from it.
    TempFolder root;
    // Blanks and quotes in the folder: the tool's path reaches no shell.
    QString host = root.File("host \"a\" b");
    QString hostProgram = host + "/host.exe";
    // The expected progress lines name exactly this path, so the stop and restart use the tool
    // found beside the host program. Removing this file is how the tests take the tool away.
    QString tool = host + "/QXServiceControl.exe";
    // Created in SetUp only after its folder exists, so it is still null in a test whose SetUp
    // stopped early.
    std::unique_ptr<FakeServiceManager> manager;
    RecordingReporter reporter;
    THVStartExtPrg launcher;
    // Kept between the two calls, because RestartIfStopped decides from the plan that Stop left
    // behind.
    ServiceStopPlan plan;

    void Stop()
    {
        // Planning comes first and settles whether a stop happens at all. The plan is then handed
        // to the stop and stays readable by the test.
        plan = PlanServiceStop(hostProgram, reporter);
        StopServiceBeforeUpdate(plan, &launcher, reporter);
    }
    // As a run does: the service is started again after a stop was started.
    void RestartIfStopped()
    {
        // Only a plan that needed a stop leads to a restart, so a service that was left alone is
        // never started. The cases of ServicesThatDoNotRunTheHostProgramAreLeftAlone rely on this.
        if (plan.Needed())
            RestartServiceAfterUpdate(hostProgram, &launcher, reporter);
    }

    void SetUp() override
    {
        QX_REQUIRE_ROOT("the tool is started only with administrator rights");
        QDir().mkpath(host);
        QDir().mkpath(root.File("manager"));
        WriteBytes(hostProgram, "host");
        // QFile::copy fails when the source is missing, and the message then points to building
        // the tool first.
        ASSERT_TRUE(QFile::copy(QStringLiteral(QX_BIN_DIR "/QXServiceControl.exe"), tool)) << "build the tool";
        // Gives the copy the built tool's permissions so it can be run.
        // AToolThatCannotBeStartedEndsTheWaitAtOnce later takes them away again.
        QFile::setPermissions(tool, QFile::permissions(QStringLiteral(QX_BIN_DIR "/QXServiceControl.exe")));
        manager = std::make_unique<FakeServiceManager>(root.File("manager"));
        SetUpServiceLauncher(launcher, reporter);
    }

    // The progress lines without the tool's finish line, which appears only when the tool
    // ended before the wait saw the new state.
    QStringList Lines() const
    {
        QStringList lines;
        // Error lines get an "[E] " prefix, so each expectation checks the level as well as the
        // text. No other level is marked.
        for (const RecordingReporter::Line &line : reporter.lines)
            if (!line.text.startsWith(QLatin1String("Beendet: ")))
                lines << (line.level == plError ? "[E] " : "") + line.text;
        return lines;
    }
};

TEST_F(ServiceControlTest, StopsTheServiceRunningTheHostAndRestartsIt)
{
    manager->SetRunning(hostProgram);

    Stop();

    EXPECT_EQ(Lines(), (QStringList{"Stop Service?", "Stop service (" + tool + ")", tool + " -STOP", "Service stopped now"}));
    EXPECT_TRUE(plan.Needed());
    EXPECT_EQ(manager->ActiveState(), "inactive");
    // The tool process has ended by the time Stop returns.
    EXPECT_FALSE(launcher.Active());

    // Cleared so that the restart's lines are compared on their own.
    reporter.lines.clear();
    RestartIfStopped();
    EXPECT_EQ(Lines(), (QStringList{"Start service", tool + " -START", "Service restarted now"}));
    EXPECT_EQ(manager->ActiveState(), "active");
    // The manager records each control command in order: one stop and then one start of the same
    // unit, and nothing more.
    EXPECT_EQ(manager->ControlCalls(), (QStringList{"stop|HalvrenZAV.service|", "start|HalvrenZAV.service|"}));
}

TEST_F(ServiceControlTest, ServicesThatDoNotRunTheHostProgramAreLeftAlone)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
    };
    // The state-only cases use the host program's exact start line, so only the state keeps them
    // from being stopped.
    const QString exec = FakeServiceManager::ExecStartOf(hostProgram);
    // Each case differs from the stopped case in one point: quoting, arguments, another program,
    // letter case, no path, a state other than active and running, a missing unit, or an answer
    // that cannot be read.
    const Case cases[] = {
        {"QuotedPath", [&] { manager->SetRunning('"' + hostProgram + '"'); }},
        {"PathWithArguments", [&] { manager->SetRunning(hostProgram + " --service"); }},
        {"OtherProgram", [&] { manager->SetRunning(host + "/other.exe"); }},
        {"OtherCase", [&] { manager->SetRunning(host + "/HOST.EXE"); }},
        {"NoPath", [&] { manager->SetService("active", "running", "{ argv[]=x ; }"); }},
        {"Paused", [&] { manager->SetService("active", "paused", exec); }},
        {"Failed", [&] { manager->SetService("failed", "failed", exec); }},
        {"StartPending", [&] { manager->SetService("activating", "start", exec); }},
        {"Missing", [&] { manager->SetService("inactive", "dead", "", "not-found"); }},
        {"Garbage", [&] { manager->SetAnswer(QByteArray(5000, '\xff') + "\n=\nActiveState\n"); }},
    };
    // The cases run one after another on the same manager and reporter. Clearing the lines keeps
    // each comparison to its own case.
    for (const Case &c : cases) {
        c.arrange();
        reporter.lines.clear();
        Stop();
        RestartIfStopped();
        // Only the question is reported: the plan is made, but neither the stop nor the restart
        // runs.
        EXPECT_EQ(Lines(), QStringList{"Stop Service?"}) << c.name;
        EXPECT_FALSE(plan.Needed()) << c.name;
    }
    // Checked after all cases: not a single stop or start went to the manager.
    EXPECT_EQ(manager->ControlCalls(), QStringList());
}

TEST_F(ServiceControlTest, ABrokenServiceManagerStopsNothing)
{
    manager->SetRunning(hostProgram);
    // A manager that never answers still lets Stop return, with only the question and no stop.
    manager->SetHanging();
    Stop();
    EXPECT_EQ(Lines(), QStringList{"Stop Service?"});

    reporter.lines.clear();
    // Points the service manager command at a file that does not exist, for the rest of this test.
    const EnvGuard missing("QX_SYSTEMCTL", QFile::encodeName(root.File("no-systemctl")));
    Stop();
    EXPECT_EQ(Lines(), QStringList{"Stop Service?"});
    EXPECT_FALSE(plan.Needed());
}

TEST_F(ServiceControlTest, WithoutTheToolNothingIsAskedOrSaid)
{
    manager->SetRunning(hostProgram);
    QFile::remove(tool);
    Stop();
    EXPECT_TRUE(reporter.lines.isEmpty());
    // The tool is looked for before the manager is asked anything, so without it not even a query
    // is made.
    EXPECT_TRUE(manager->AllCalls().isEmpty());
}

TEST_F(ServiceControlTest, AToolMissingAtRestartTimeIsReportedAndTheRestartGivenUp)
{
    manager->SetRunning(hostProgram);
    Stop();
    ASSERT_TRUE(plan.Needed());
    // Removed between the stop and the restart, so only the restart finds it missing.
    QFile::remove(tool);
    reporter.lines.clear();

    RestartIfStopped();

    EXPECT_EQ(Lines(), QStringList{"Datei  nicht gefunden"}) << "no tool path: two blanks in a row";
    // The service stays stopped after the restart is given up.
    EXPECT_EQ(manager->ActiveState(), "inactive");
}

TEST_F(ServiceControlTest, WaitsAreBoundedAndKeepProcessingMessages)
{
    // A two-second limit keeps the test short, and the error lines name that limit.
    const EnvGuard limit("QX_SERVICE_TIMEOUT", "2");
    manager->SetRunning(hostProgram);
    // The manager accepts the stop but its state never changes, so the wait runs out.
    manager->SetStop(FakeServiceManager::Ignores);
    bool timerRan = false;
    bool timerRanBeforeTimeout = false;
    // A zero-delay timer fires only when the event loop runs. The reporter notes whether it has
    // fired by the time the timeout line arrives, which shows that the wait kept processing
    // events.
    QTimer::singleShot(0, [&] { timerRan = true; });
    reporter.onLine = [&](const QString &text) {
        if (text.contains("Sekunden"))
            timerRanBeforeTimeout = timerRan;
    };

    Stop();

    EXPECT_EQ(Lines(), (QStringList{"Stop Service?", "Stop service (" + tool + ")", tool + " -STOP",
                                    "[E] Der Dienst wurde nicht innerhalb von 2 Sekunden gestoppt"}));
    EXPECT_TRUE(timerRanBeforeTimeout) << "events were processed during the wait";
    EXPECT_TRUE(plan.Needed()) << "the stop was started, so the restart is tried";
    EXPECT_FALSE(launcher.Active());

    // A service that never comes back.
    manager->SetService("inactive", "dead", FakeServiceManager::ExecStartOf(hostProgram));
    manager->SetStart(FakeServiceManager::Ignores);
    reporter.lines.clear();
    RestartIfStopped();
    EXPECT_EQ(Lines(), (QStringList{"Start service", tool + " -START",
                                    "[E] Der Dienst wurde nicht innerhalb von 2 Sekunden gestartet"}));
}

TEST_F(ServiceControlTest, AFailingToolIsReportedAndTheWaitStillEnds)
{
    const EnvGuard limit("QX_SERVICE_TIMEOUT", "2");
    manager->SetRunning(hostProgram);
    manager->SetStop(FakeServiceManager::Fails);

    Stop();

    // The tool's failure (code 4, empty text) is reported first, and the wait still ends at the
    // limit with its own error.
    EXPECT_EQ(Lines(), (QStringList{"Stop Service?", "Stop service (" + tool + ")", tool + " -STOP",
                                    "[E] Fehler beim Starten oder Stoppen des Dienstes: 4 ()!",
                                    "[E] Der Dienst wurde nicht innerhalb von 2 Sekunden gestoppt"}));
}

TEST_F(ServiceControlTest, AToolThatCannotBeStartedEndsTheWaitAtOnce)
{
    // With the default limit of two minutes: the wait must not sit it out.
    const EnvGuard limit("QX_SERVICE_TIMEOUT", QByteArray());
    manager->SetRunning(hostProgram);
    // Without execute permission the tool cannot be started. The expected lines also lack the
    // command line, which is reported only once the tool has started.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner);

    Stop();

    EXPECT_EQ(Lines(), (QStringList{"Stop Service?", "Stop service (" + tool + ")",
                                    "[E] Fehler beim Starten oder Stoppen des Dienstes: 50003 (Programm konnte nicht "
                                    "gestartet werden: " + tool + " (Permission denied))!",
                                    "[E] Der Dienst wurde nicht gestoppt"}));
}

TEST_F(ServiceControlTest, AnExceptionIsReportedAndConsumed)
{
    manager->SetRunning(hostProgram);
    // The reporter throws on the first line. Stop reports the error and does not let the exception
    // escape, so the test goes on to check the lines.
    reporter.onLine = [](const QString &text) {
        if (text == "Stop Service?")
            throw HVException(QStringLiteral("log broken"));
    };
    Stop();
    EXPECT_EQ(Lines(), (QStringList{"Stop Service?", "[E] Fehler beim Stoppen des Dienstes!"}));
}

TEST(ServiceWaitLimit, ComesFromTheEnvironmentWithinSaneBounds)
{
    struct Case {
        QByteArray value;
        int ms;
    };
    // Only whole numbers from 1 to 86400 are taken, as seconds: "5" gives 5000 ms and "86400"
    // gives 86400000. Empty, zero, negative, non-numeric and "86401" all give the 120000 ms
    // default.
    const Case cases[] = {{QByteArray(), 120000}, {"5", 5000}, {"0", 120000}, {"-3", 120000},
                          {"abc", 120000}, {"86400", 86400000}, {"86401", 120000}};
    for (const Case &c : cases) {
        // The guard lives inside the loop body, so each case's value is set for that case alone.
        const EnvGuard env("QX_SERVICE_TIMEOUT", c.value);
        EXPECT_EQ(ServiceWaitLimitMs(), c.ms) << c.value.constData();
    }
}

} // namespace
