// The real updater, unattended, with its host folder on LazyFS, a file system
// that drops every write not yet made durable when told to: a power cut. The power is cut
// at many moments of an update (waiting for the host, preparing, replacing, refreshing,
// cleaning up, and at shares of an uninterrupted run's duration), then the same job runs
// again. Right after the cut no file may be damaged (each is its previous or its new
// version); after the rerun the installation is complete (all new, or all old with the
// job still staged), the backup folder holds the previous version of every replaced file,
// and nothing is left over.
//
// The cut: the updater is killed (SIGKILL) the moment the trigger holds, and once it has
// gone, so that nothing it started can still be written, LazyFS drops its cache
// ("lazyfs::clear-cache"). The updater runs with the shim that gives syncfs() its meaning
// on the mount (FUSE does not pass it on).
//
// The counts per moment (damaged right after the cut, incomplete or with previous versions
// lost after the rerun) are printed at the end. QX_CUT_COUNT=N runs N further cuts at
// random moments (seed in QX_CUT_SEED, printed); QX_CUT_ONLY runs one kind of moment:
// scripts/power-cut.
#include "app/InterruptedUpdateFixture.h"
#include "support/LazyFsMount.h"

#include <iomanip>
#include <memory>

namespace {

using interruptedupdate::FirstFew;
using interruptedupdate::Interruption;
using interruptedupdate::MomentName;

// What the cuts at one kind of moment left.
struct Tally {
    int cuts = 0;
    int endedBeforeCut = 0;    // the run had ended on its own
    int damagedAfterCut = 0;   // some file neither its previous nor its new version
    int incompleteAfterRerun = 0; // neither all new nor all old with the job staged
    int lostAfterRerun = 0;    // a previous version missing from the backup folder
    int leftOverAfterRerun = 0; // the private folder or staged files still there
};

class PowerCutUpdate : public InterruptedUpdateFixture
{
protected:
    LazyFsMount disk;
    std::unique_ptr<testsupport::EnvGuard> preload;
    std::unique_ptr<testsupport::EnvGuard> syncfsRoot;
    std::map<QString, QByteArray> stagedBefore;
    std::map<std::string, Tally> tallies;

    void SetUp() override
    {
        QX_REQUIRE_ROOT("mounting LazyFS and the unattended mode need root");
        QX_REQUIRE_MOUNTED(disk.Mount(root.File("disk")));
        // The host folder, where the updater writes everything it writes (the private and
        // the backup folder lie in it), is on LazyFS; the staging folder, which it only reads
        // and empties, is not: FUSE keeps a file that is deleted while in use under a hidden
        // name, and the updater deletes its own running program there, which a rerun would
        // then take for a staged file.
        PlaceHostIn(disk.Path());
        // Every program of the test inherits it; only the updater calls syncfs().
        preload = std::make_unique<testsupport::EnvGuard>("LD_PRELOAD", QFile::encodeName(LazyFsMount::SyncfsShim()));
        syncfsRoot = std::make_unique<testsupport::EnvGuard>("QX_SYNCFS_ROOT", QFile::encodeName(disk.Path()));
        // Fewer files than the kill test: every cut copies the installation onto the mount
        // again, and FUSE is slow. One large file, a dozen middle-sized ones.
        fileCount = 120;
        InterruptedUpdateFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        stagedBefore = interruptedupdate::Digests(stage);
    }

    // The installation as before the first run, durable, with nothing of it in LazyFS's
    // cache (see LazyFsMount::Settle).
    void Reset() override
    {
        InterruptedUpdateFixture::Reset();
        ASSERT_TRUE(disk.Settle(disk.Path()));
    }

    // FUSE keeps a file that is deleted while open under a hidden name until it is closed
    // (libfuse 3 has no option to delete it at once), so a run that deletes its journal
    // while holding it cannot remove its private folder; the folder is empty once the run
    // has ended, and the next run removes it. On a local disk the folder goes at once.
    bool WorkFolderLeftOver() const override
    {
        const QString work = WorkFolder();
        return !work.isEmpty() && !QDir(work).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // The previous installation, untouched, with the whole job still staged.
    bool OldInstallationWithJobStaged() const
    {
        return interruptedupdate::Differences(interruptedupdate::Digests(host, {"backup/", "Log/", "Zav.hvk", "Zav.~hvk"}),
                                              hostBefore)
                   .empty() &&
               interruptedupdate::Differences(interruptedupdate::Digests(stage), stagedBefore).empty();
    }

    // Runs the job and cuts the power at the moment; true when the run was still going.
    bool RunAndCut(const Interruption &cut, qint64 runMs, Tally &tally)
    {
        QElapsedTimer clock;
        clock.start();
        const bool cutDuringRun = RunAndKill(Trigger(cut, runMs, clock));
        EXPECT_TRUE(disk.PowerCut()) << "LazyFS did not drop its cache";
        const QStringList damaged = DamagedFiles();
        tally.damagedAfterCut += damaged.isEmpty() ? 0 : 1;
        EXPECT_TRUE(damaged.isEmpty()) << "right after the cut, damaged " << FirstFew(damaged);
        // What this check read stays in LazyFS's cache, and LazyFS stamps a file with a new
        // time at every flush, even of one nobody wrote (see LazyFsMount::Settle): dropped,
        // which changes nothing else, since nothing is being written.
        EXPECT_TRUE(disk.PowerCut());
        return cutDuringRun;
    }

    void RunCut(const Interruption &cut, qint64 runMs)
    {
        SCOPED_TRACE(cut.Label());
        Tally &tally = tallies[MomentName(cut.moment)];
        ++tally.cuts;
        Reset();
        QProcess running;
        StartJob(running);

        std::string outcome = "cut after the run ended";
        if (RunAndCut(cut, runMs, tally)) {
            std::string phase = JournalPhase();
            outcome = "cut, journal " + phase;
            RestoreJobIfDeleted();
            if (cut.interruptTheRerunToo && QFile::exists(updater) && RunAndCut(cut, runMs, tally)) {
                phase = JournalPhase();
                outcome += ", rerun cut, journal " + phase;
                RestoreJobIfDeleted();
            }
            if (QFile::exists(updater)) {
                EXPECT_EQ(RunUpdater(), 0);
                if (phase == "applying") {
                    EXPECT_TRUE(LogHasWarning("!!Unterbrochenes Update wird zurückgesetzt"));
                }
            }
        } else {
            ++tally.endedBeforeCut;
        }
        running.waitForFinished();

        const std::string host = HostDifferences();
        const bool complete = host.empty() || OldInstallationWithJobStaged();
        tally.incompleteAfterRerun += complete ? 0 : 1;
        EXPECT_TRUE(complete) << "the installation after the rerun differs from the new one:" << host;
        if (host.empty()) {
            const std::string backups = BackupDifferences();
            tally.lostAfterRerun += backups.empty() ? 0 : 1;
            EXPECT_EQ(backups, "") << "the previous version of every replaced file; the run logs:\n"
                                   << LogLines().join('\n').toStdString();
            const bool leftOver = WorkFolderLeftOver() || !interruptedupdate::Digests(stage).empty();
            tally.leftOverAfterRerun += leftOver ? 1 : 0;
            EXPECT_FALSE(leftOver) << "the private folder and the staged files are gone";
        }
        ++outcomes[MomentName(cut.moment) + std::string(": ") + outcome];
    }

    void PrintTallies() const
    {
        std::cout << "  moment        cuts  ended-first  damaged-after-cut  incomplete-after-rerun  "
                     "previous-lost  left-over\n";
        Tally all;
        for (const auto &[moment, t] : tallies) {
            Print(moment, t);
            all.cuts += t.cuts;
            all.endedBeforeCut += t.endedBeforeCut;
            all.damagedAfterCut += t.damagedAfterCut;
            all.incompleteAfterRerun += t.incompleteAfterRerun;
            all.lostAfterRerun += t.lostAfterRerun;
            all.leftOverAfterRerun += t.leftOverAfterRerun;
        }
        Print("all", all);
    }

    static void Print(const std::string &moment, const Tally &t)
    {
        std::cout << "  " << std::left << std::setw(12) << moment << std::right << std::setw(6) << t.cuts
                  << std::setw(13) << t.endedBeforeCut << std::setw(19) << t.damagedAfterCut << std::setw(24)
                  << t.incompleteAfterRerun << std::setw(15) << t.lostAfterRerun << std::setw(11)
                  << t.leftOverAfterRerun << '\n';
    }
};

// n moments of one kind spread evenly over [from, to).
void Spread(std::vector<Interruption> &cuts, interruptedupdate::Moment moment, int n, double from, double to)
{
    for (int i = 0; i < n; ++i)
        cuts.push_back({moment, from + (i + 0.5) * (to - from) / n});
}

TEST_F(PowerCutUpdate, AfterEveryCutTheInstallationIsWholeAndTheRerunCompletesIt)
{
    const qint64 runMs = MeasureUninterruptedRun();
    std::vector<Interruption> cuts = {{Moment::Waiting, 0}, {Moment::Applied, 1}, {Moment::Applied, 1}};
    Spread(cuts, Moment::Preparing, 8, 0, 1);
    Spread(cuts, Moment::Applying, 14, 0, 1);
    cuts.push_back({Moment::Applying, 0.3, true});
    cuts.push_back({Moment::Applying, 0.8, true});
    Spread(cuts, Moment::CleaningUp, 8, 0, 1);
    cuts.push_back({Moment::CleaningUp, 0.5, true});
    Spread(cuts, Moment::AnyTime, 14, 0, 1.1); // the last ones after an uninterrupted run's end
    cuts = WithRandomMoments(cuts, qEnvironmentVariableIntValue("QX_CUT_COUNT"), "QX_CUT_SEED");
    for (const Interruption &cut : cuts) {
        if (Selected(cut, "QX_CUT_ONLY"))
            RunCut(cut, runMs);
    }
    PrintOutcomes();
    PrintTallies();
}

} // namespace
