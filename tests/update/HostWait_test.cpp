/*
 * Checks WaitForHostExit, which waits for the host process named in job to end, reporting through
 * the reporter and pausing between checks, and returns HostEnded or Cancelled. The fixture
 * provides the job and the host program. HasEnded reads /proc to see whether a child process has
 * ended without reaping it.
 */
#include "update/HostWait.h"

#include "update/RecordingReporter.h"
#include "update/UpdateTestFixture.h"
#include "text/translation/Translation.h"

#include <QProcess>

using namespace testsupport;

namespace {

bool HasEnded(int32_t pid)
{
    // No stat file means the process is gone.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may itself hold ')', so the state letter is found after the
    // last one: ") Z ..." puts it at close + 2.
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) == "Z";
}

class HostWait : public UpdateFolderFixture
{
protected:
    RecordingReporter reporter;
    TIntList processes;
};

TEST_F(HostWait, EndsAtOnceWhenTheHostHasEndedEvenIfItsIdNowBelongsToAnotherProgram)
{
    // With the host already ended, a single level-0 line with the translated start text is the
    // only report.
    EXPECT_EQ(WaitForHostExit(job, reporter, processes), HostWaitResult::HostEnded);
    ASSERT_EQ(reporter.lines.size(), 1);
    EXPECT_EQ(reporter.lines.first().text, TranslateText("!!Anwendung beendet. Update starten..."));
    EXPECT_EQ(reporter.lines.first().level, 0);
}

TEST_F(HostWait, WaitsUntilEveryRunningInstanceOfTheHostProgramHasEnded)
{
    // Two instances started from the host folder: the program file stays busy until both end.
    QProcess first;
    QProcess second;
    first.start(hostProgram, {"--run-ms", "300"});
    second.start(hostProgram, {"--run-ms", "900"});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(second.waitForStarted());
    // Only the first instance's id is given, yet the wait must last until the 900 ms instance has
    // ended.
    job.HostProcessId = int32_t(first.processId());
    const int32_t secondPid = int32_t(second.processId());

    WaitForHostExit(job, reporter, processes);

    // The wait ended only after the last instance had ended: its process is gone or a
    // zombie (nothing reaps it while this thread sleeps).
    EXPECT_TRUE(HasEnded(secondPid));
    first.waitForFinished();
    second.waitForFinished();
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(reporter.lines.size(), 1);
}

TEST_F(HostWait, ACancelConfirmedWhileTheHostRunsEndsTheWaitAtTheNextPass)
{
    QProcess running;
    running.start(hostProgram, {"--run-ms", "30000"});
    ASSERT_TRUE(running.waitForStarted());
    job.HostProcessId = int32_t(running.processId());
    int pauses = 0;
    // The twentieth pause confirms a cancel; exactly 20 pauses show that the wait checks for it
    // after each pause and stops then.
    reporter.onPause = [&] {
        if (++pauses == 20)
            reporter.cancelConfirmed = true;
    };

    EXPECT_EQ(WaitForHostExit(job, reporter, processes), HostWaitResult::Cancelled);

    EXPECT_EQ(pauses, 20);
    EXPECT_TRUE(reporter.lines.isEmpty()) << "no \"ended\" line: the host still runs";
    EXPECT_EQ(running.state(), QProcess::Running);
    running.kill();
    running.waitForFinished();
}

} // namespace
