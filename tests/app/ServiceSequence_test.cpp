// The update sequence restarts the service it stopped in every outcome, also after a
// cancel the user confirmed while the service was being stopped.
#include "update/RecordingReporter.h"
#include "app/UpdateSequence.h"
#include "update/UpdateRun.h"
#include "update/UpdateTestFixture.h"
#include "platform/process/THVStartExtPrg.h"
#include "tasks/FakeServiceManager.h"
#include "tasks/ServiceControl.h"
#include "text/translation/Translation.h"

using namespace testsupport;

namespace {

// Fixture with a copy of the service-control tool in the host folder and a fake service manager
// that reports the host program's service as running, so the run has a service to stop and
// restart.
class ServiceSequence : public UpdateFolderFixture
{
protected:
    RecordingReporter reporter;
    THVStartExtPrg launcher;
    std::unique_ptr<FakeServiceManager> manager;

    void SetUp() override
    {
        QX_REQUIRE_ROOT("the service-control tool is started only with administrator rights");
        UpdateFolderFixture::SetUp();
        const QString tool = host + "/QXServiceControl.exe";
        ASSERT_TRUE(QFile::copy(QStringLiteral(QX_BIN_DIR "/QXServiceControl.exe"), tool)) << "build the tool";
        QFile::setPermissions(tool, QFile::permissions(QStringLiteral(QX_BIN_DIR "/QXServiceControl.exe")));
        QDir().mkpath(root.File("manager"));
        manager = std::make_unique<FakeServiceManager>(root.File("manager"));
        manager->SetRunning(hostProgram);
        SetUpServiceLauncher(launcher, reporter);
    }
};

TEST_F(ServiceSequence, ACancelDuringTheStopStillEndsWithTheServiceRestarted)
{
    Install("a.dll", "old");
    Stage("a.dll", "new");
    // The cancel is confirmed at the moment the stop is reported, so the run meets it while the
    // service is down.
    reporter.onLine = [this](const QString &text) {
        if (text == "Service stopped now")
            reporter.cancelConfirmed = true;
    };

    // Unattended, with the launcher given as the service step.
    UpdateRun run(job, reporter, RunAttendance::Unattended, {.service = &launcher});
    RunUpdateSequence(run);

    // Cancelled, so exit code 1, yet the manager saw exactly one stop followed by one start and
    // the service is active again.
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_TRUE(reporter.results.contains("E:" + TranslateText("!!Update abgebrochen")));
    EXPECT_EQ(manager->ActiveState(), "active");
    EXPECT_EQ(manager->ControlCalls(), (QStringList{"stop|HalvrenZAV.service|", "start|HalvrenZAV.service|"}));
    EXPECT_EQ(reporter.Texts().filter("Service restarted now").size(), 1);
}

} // namespace
