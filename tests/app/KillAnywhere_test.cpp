// The real updater, unattended, killed with SIGKILL at many moments of an update of a few
// hundred files (a few of them large): while it waits for the host, while it prepares the
// new files, while it replaces them, after it, and while it cleans up. The same job is
// then run again. Every time the host folder must end complete and consistent: every
// file byte-identical to its new version, nothing missing or left over, and the previous
// version of every replaced file in the backup folder.
//
// QX_KILL_COUNT=N runs N further kills at random moments (seed in QX_KILL_SEED, printed),
// for long runs by hand: scripts/kill-anywhere.
#include "app/InterruptedUpdateFixture.h"

namespace {

class KillAnywhere : public InterruptedUpdateFixture
{
protected:
    void ExpectNoFileDamaged(const char *when)
    {
        const QStringList damaged = DamagedFiles();
        EXPECT_TRUE(damaged.isEmpty()) << when << ": damaged " << interruptedupdate::FirstFew(damaged);
    }

    void RunKill(const Interruption &kill, qint64 runMs)
    {
        SCOPED_TRACE(kill.Label());
        Reset();
        QProcess running;
        StartJob(running);

        QElapsedTimer clock;
        clock.start();
        std::string outcome = "ended before the kill";
        if (RunAndKill(Trigger(kill, runMs, clock))) {
            ExpectNoFileDamaged("after the kill");
            std::string phase = JournalPhase();
            outcome = "killed, journal " + phase;
            RestoreJobIfDeleted();
            if (kill.interruptTheRerunToo && QFile::exists(updater)) {
                QElapsedTimer again;
                again.start();
                if (RunAndKill(Trigger(kill, runMs, again))) {
                    ExpectNoFileDamaged("after the second kill");
                    phase = JournalPhase();
                    outcome += ", rerun killed, journal " + phase;
                    RestoreJobIfDeleted();
                }
            }
            // Without a journal a kill at the very end left nothing to run again.
            if (QFile::exists(updater)) {
                EXPECT_EQ(RunUpdater(), 0);
                if (phase == "applying") {
                    EXPECT_TRUE(LogHasWarning("!!Unterbrochenes Update wird zurückgesetzt"));
                }
                if (phase == "cleaning up") {
                    EXPECT_TRUE(LogHasWarning("!!Unterbrochenes Update: Aufräumen wird abgeschlossen"));
                }
            }
        }
        running.waitForFinished();
        ExpectCompleteAndConsistent(kill.Label());
        ++outcomes[interruptedupdate::MomentName(kill.moment) + std::string(": ") + outcome];
    }
};

TEST_F(KillAnywhere, EveryKillLeavesAHostFolderThatTheNextRunCompletes)
{
    const qint64 runMs = MeasureUninterruptedRun();
    const std::vector<Interruption> kills = WithRandomMoments(
        {
            {Moment::Waiting, 0},
            {Moment::Preparing, 0.1}, {Moment::Preparing, 0.5}, {Moment::Preparing, 0.95},
            {Moment::Applying, 0.0}, {Moment::Applying, 0.25}, {Moment::Applying, 0.6}, {Moment::Applying, 0.99},
            {Moment::Applying, 0.5, true},
            {Moment::Applied, 1},
            {Moment::CleaningUp, 0.0}, {Moment::CleaningUp, 0.5}, {Moment::CleaningUp, 0.99},
            {Moment::CleaningUp, 0.3, true},
            {Moment::AnyTime, 0.3}, {Moment::AnyTime, 0.6}, {Moment::AnyTime, 0.75},
        },
        qEnvironmentVariableIntValue("QX_KILL_COUNT"), "QX_KILL_SEED");
    // QX_KILL_ONLY names one kind of moment ("applying", ...) to run alone.
    for (const Interruption &kill : kills) {
        if (Selected(kill, "QX_KILL_ONLY"))
            RunKill(kill, runMs);
    }
    PrintOutcomes();
}

} // namespace
