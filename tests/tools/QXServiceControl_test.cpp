// The service-control tool against a stand-in for systemctl.
#include "support/TestSupport.h"
#include "tasks/FakeServiceManager.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// exitCode stays -1 whenever the tool could not be started, timed out or crashed, so a test never
// mistakes such a run for success.
struct ToolRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

ToolRun RunTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(QX_BIN_DIR "/QXServiceControl.exe"), arguments);
    ToolRun run;
    // Waits up to 180000 ms. On a failed start or a timeout, the process is killed and reaped
    // before returning, so the QProcess is not destroyed while the child still runs. The run comes
    // back with -1 and empty output.
    if (!process.waitForStarted() || !process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash maps to -1 rather than to whatever exit code QProcess reports.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

TEST(QXServiceControl, StopsAndStartsTheServiceThroughTheServiceManager)
{
    TempFolder folder;
    FakeServiceManager manager(folder.Path());
    // Starts from a running service so that the stop has a state to change.
    manager.SetRunning(QStringLiteral("/opt/host/host.exe"));

    const ToolRun stop = RunTool({"-STOP"});
    EXPECT_EQ(stop.exitCode, 0) << stop.errors.constData();
    EXPECT_EQ(stop.output, "HalvrenZAV stopped\n");
    EXPECT_EQ(manager.ActiveState(), "inactive");

    // Given in lower case, while the stop used "-STOP": the test expects both spellings to be
    // accepted.
    const ToolRun start = RunTool({"-start"});
    EXPECT_EQ(start.exitCode, 0) << start.errors.constData();
    EXPECT_EQ(start.output, "HalvrenZAV started\n");
    EXPECT_EQ(manager.ActiveState(), "active");
    // The fake records each control call as "verb|unit|", in call order.
    EXPECT_EQ(manager.ControlCalls(), (QStringList{"stop|HalvrenZAV.service|", "start|HalvrenZAV.service|"}));
}

TEST(QXServiceControl, FailuresHaveTheirOwnExitCodesAndAReason)
{
    TempFolder folder;
    FakeServiceManager manager(folder.Path());
    manager.SetRunning(QStringLiteral("/opt/host/host.exe"));

    struct Case {
        const char *name;
        QStringList arguments;
        std::function<void()> arrange;
        int exitCode;
        QByteArray reason;
    };
    // Usage errors end with 2, a refused stop with 4, and a state that never changes with 6. The
    // missing command below ends with 3.
    const Case cases[] = {
        {"NoArgument", {}, [] {}, 2, "usage: QXServiceControl.exe -STOP | -START"},
        {"UnknownArgument", {"-RESTART"}, [] {}, 2, "usage:"},
        {"TwoArguments", {"-STOP", "-START"}, [] {}, 2, "usage:"},
        {"Refused", {"-STOP"}, [&] { manager.SetStop(FakeServiceManager::Fails); }, 4, "Access denied: stop"},
        {"StateNeverChanges", {"-STOP"}, [&] { manager.SetStop(FakeServiceManager::Ignores); }, 6,
         "did not stop within 10 seconds"},
    };
    for (const Case &c : cases) {
        // arrange changes the shared manager and is never undone. Only the last two cases arrange
        // anything, and each sets the stop behaviour anew.
        c.arrange();
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_TRUE(run.errors.startsWith("QXServiceControl.exe: ")) << c.name << ": " << run.errors.constData();
        EXPECT_TRUE(run.errors.contains(c.reason)) << c.name << ": " << run.errors.constData();
    }
    // None of the failing runs may have stopped the service.
    EXPECT_EQ(manager.ActiveState(), "active");
}

TEST(QXServiceControl, AMissingServiceManagerCommandIsReported)
{
    TempFolder folder;
    // QX_SYSTEMCTL points to a file that is never created, and no FakeServiceManager exists here,
    // so the tool cannot run any service manager command.
    const EnvGuard env("QX_SYSTEMCTL", QFile::encodeName(folder.File("no-systemctl")));
    const ToolRun run = RunTool({"-STOP"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.errors.contains("cannot run the service manager command")) << run.errors.constData();
}

} // namespace
