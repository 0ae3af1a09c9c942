// The real updater as root (unattended) over a host folder that another user (uid 65534)
// may write: that user plants links to a folder outside at every place the run passes,
// swaps the run's private folder for a link while it waits for the host, swaps folders
// after a killed run before it is run again, and flips a folder and a link against the
// copies of the file step. Outside the host folder nothing is written, deleted or read
// (a sentinel tree with root-only files stays exactly as it was, and none of its
// secrets shows up in the host folder).
#include "app/EndToEndFixture.h"
#include "update/FileReplacement.h"
#include "update/RecordingReporter.h"
#include "update/SentinelTree.h"
#include "update/UpdateWorkFolder.h"

#include <QElapsedTimer>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

constexpr uid_t kOtherUser = 65534;
constexpr int kRaceRounds = 400;

// The file step's retries without their pauses.
class UnpausedReporter : public RecordingReporter
{
public:
    void Pause(unsigned long) override {}
};

class RootRunLinks : public EndToEndFixture
{
protected:
    std::unique_ptr<SentinelTree> outside;
    QString tools = root.File("tools");

    void SetUp() override
    {
        QX_REQUIRE_ROOT("the other user's links are planted against a run as root");
        EndToEndFixture::SetUp();
        // The other user reaches the host folder and may write it (as its group).
        ::chmod(QFile::encodeName(root.Path()).constData(), 0755);
        ASSERT_EQ(::chown(QFile::encodeName(host).constData(), 0, kOtherUser), 0);
        ::chmod(QFile::encodeName(host).constData(), 0770);
        outside = std::make_unique<SentinelTree>(root.File("outside"));
        // The helpers as copies the other user may run (the build folder may be closed).
        QDir().mkpath(tools);
        for (const char *helper : {"link_planter", "link_flipper"}) {
            ASSERT_TRUE(QFile::copy(HelperProgram(helper), tools + '/' + helper));
            ::chmod(QFile::encodeName(tools + '/' + helper).constData(), 0755);
        }
        Install("a.dll", "old a");
        Install("sub/d.dll", "old d");
        Stage("a.dll", "new a");
        Stage("sub/d.dll", "new d");
        Stage("new.dll", "new file");
    }

    static QStringList AsOtherUser(const QString &program)
    {
        return {"--reuid=65534", "--regid=65534", "--clear-groups", program};
    }

    // Runs link_planter as the other user; false (with its output) when it failed.
    ::testing::AssertionResult Plant(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("setpriv", AsOtherUser(tools + "/link_planter") + arguments);
        if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << arguments.join(' ').toStdString() << ": "
                                             << process.readAll().toStdString();
    }

    void ExpectNothingOutsideTouched()
    {
        EXPECT_TRUE(outside->Untouched()) << "written, deleted or created outside the host folder";
        EXPECT_FALSE(outside->SecretBelow(host)) << "a root-only file outside was read into the host folder";
    }

    void ExpectUpdated()
    {
        EXPECT_EQ(Installed("a.dll"), "new a");
        EXPECT_EQ(Installed("sub/d.dll"), "new d");
        EXPECT_EQ(Installed("new.dll"), "new file");
    }

    // Starts the updater with the library that stops it right before it deletes an
    // entry of the given name; true once it has stopped there.
    bool StartStoppingAt(QProcess &process, const QString &name)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        PreloadHelperLibrary(environment, "stop_at_unlink.so");
        environment.insert("QX_STOP_AT_UNLINK", name);
        process.setProcessEnvironment(environment);
        process.start(updater, {});
        if (!process.waitForStarted())
            return false;
        const QString status = QStringLiteral("/proc/%1/stat").arg(process.processId());
        QElapsedTimer timer;
        timer.start();
        while (!process.waitForFinished(10) && timer.elapsed() < 60000) {
            const QByteArray stat = ReadBytes(status);
            if (stat.mid(stat.lastIndexOf(')') + 2, 1) == "T")
                return true;
        }
        return false;
    }
};

TEST_F(RootRunLinks, LinksPlantedBeforeTheRunAreEntriesOrErrorsNeverWaysOut)
{
    const QString out = outside->Path();
    const struct {
        const char *name;
        QList<QStringList> plant;
        int exitCode;
        std::function<void()> check;
    } cases[] = {
        {"the backup folder's parent", {{"plant", host + "/backup", out}}, 1,
         [&] {
             EXPECT_EQ(Installed("a.dll"), "old a");
             EXPECT_EQ(RunLogLines().filter(backup + "/a.dll").size(), 1) << "the error names the backup";
         }},
        {"a staged subfolder's name", {{"swap", host + "/sub", out}}, 1,
         [&] {
             EXPECT_EQ(Installed("a.dll"), "old a");
             EXPECT_EQ(ReadBytes(host + "/sub.moved/d.dll"), "old d");
         }},
        {"a staged subfolder's name, leading to root's secrets", {{"swap", host + "/sub", out + "/secrets"}}, 1,
         [&] { EXPECT_EQ(Installed("a.dll"), "old a"); }},
        {"a file's own name", {{"swap", host + "/a.dll", out + "/secrets/a.dll"}}, 0,
         [&] {
             ExpectUpdated();
             EXPECT_TRUE(QFileInfo(backup + "/a.dll").isSymLink()) << "moved to the backup like a file";
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &folder : {host, stage, out, tools})
            QDir(folder).removeRecursively();
        SetUp();
        WriteJob(hostProgram, 1);
        for (const QStringList &step : c.plant)
            ASSERT_TRUE(Plant(step));

        EXPECT_EQ(RunUpdater(), c.exitCode);

        ExpectNothingOutsideTouched();
        EXPECT_FALSE(c.exitCode != 0 && QFileInfo::exists(host + "/new.dll")) << "rolled back";
        c.check();
    }
}

// A link planted at "backup/progupdate" needs a "backup" folder the other user owns: the
// link is moved aside as an entry, and the run makes its backup folder anew.
TEST_F(RootRunLinks, ABackupFolderThatIsALinkIsPutAsideAsAnEntry)
{
    WriteJob(hostProgram, 1);
    ASSERT_TRUE(Plant({"mkdir", host + "/backup"}));
    ASSERT_TRUE(Plant({"plant", backup, outside->Path()}));

    EXPECT_EQ(RunUpdater(), 0);

    ExpectNothingOutsideTouched();
    ExpectUpdated();
    EXPECT_FALSE(QFileInfo(backup).isSymLink());
    EXPECT_EQ(ReadBytes(backup + "/a.dll"), "old a");
}

TEST_F(RootRunLinks, ThePrivateFolderSwappedForALinkWhileTheRunWaitsChangesNothingItDoes)
{
    // An earlier run's backups, which this run puts aside into its private folder.
    WriteBytes(backup + "/stale.dll", "from an earlier run");
    QProcess running;
    StartHost(running, {"--run-ms", "60000"});
    WriteJob(hostProgram, int32_t(running.processId()));
    QProcess swapper;
    swapper.setProcessChannelMode(QProcess::MergedChannels);
    swapper.start("setpriv", AsOtherUser(tools + "/link_planter")
                                 << "await-swap" << host << UpdateWorkFolder::NamePrefix() << outside->Path() << "60000");
    ASSERT_TRUE(swapper.waitForStarted());
    QProcess update;
    update.start(updater, {});
    ASSERT_TRUE(update.waitForStarted());

    ASSERT_TRUE(swapper.waitForFinished(60000));
    EXPECT_EQ(swapper.exitCode(), 0) << swapper.readAll().toStdString();
    running.terminate(); // the host ends only now
    ASSERT_TRUE(update.waitForFinished(120000));
    running.waitForFinished();

    EXPECT_EQ(update.exitCode(), 0);
    ExpectNothingOutsideTouched();
    ExpectUpdated();
    EXPECT_FALSE(QFileInfo::exists(backup + "/stale.dll"));
}

// A run killed in its rollback (right before it deletes the scratch name of a restore)
// leaves its journal; the other user then swaps the backup folder's parent, a staged
// subfolder and the dead run's private folder for links. The run of the same job that
// follows acts on nothing outside.
TEST_F(RootRunLinks, FoldersSwappedAfterAKillBeforeTheRerunLeadNothingOutside)
{
    // Files directly in the staging folder come first: a.dll is replaced before the
    // apply fails on the folder in zz's place.
    Install("zz/z.dll/inner.txt", "a folder where a file belongs: the apply fails there");
    Stage("zz/z.dll", "new z");
    WriteJob(hostProgram, 1);
    QProcess killed;
    ASSERT_TRUE(StartStoppingAt(killed, UpdateWorkFolder::ScratchName()));
    killed.kill();
    killed.waitForFinished();
    const QStringList dead = QDir(host).entryList({UpdateWorkFolder::NamePrefix() + "*"}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(dead.size(), 1);
    // Where the swapped backup folder's parent leads, a file that looks like the backup.
    outside->Mimic("progupdate/a.dll", backup + "/a.dll", 'X');

    ASSERT_TRUE(Plant({"swap", host + "/backup", outside->Path()}));
    ASSERT_TRUE(Plant({"swap", host + "/sub", outside->Path()}));
    ASSERT_TRUE(Plant({"swap", host + '/' + dead.first(), outside->Path()}));

    EXPECT_EQ(RunUpdater(), 1) << "without a backup folder it can reach, the rerun rolls back";

    ExpectNothingOutsideTouched();
    EXPECT_NE(Installed("a.dll"), ReadBytes(outside->File("progupdate/a.dll")));
    EXPECT_FALSE(QFileInfo::exists(host + "/new.dll"));
}

// The other user exchanges a staged subfolder and a link to root's secrets as fast as
// it can while the file step replaces, keeps and restores files through them.
TEST_F(RootRunLinks, ALinkFlippedAgainstTheCopiesNeverRedirectsThem)
{
    ASSERT_TRUE(Plant({"plant", host + "/sub-link", outside->Path() + "/secrets"}));
    QProcess flipper;
    flipper.start("setpriv", AsOtherUser(tools + "/link_flipper") << host << "sub" << "sub-link");
    ASSERT_TRUE(flipper.waitForReadyRead(10000));
    ASSERT_EQ(flipper.readLine().trimmed(), "ready");

    int applied = 0;
    for (int round = 0; round < kRaceRounds; ++round) {
        UpdateFolders folders = Folders();
        folders.OpenBackup(FolderHandle::Creation::CreateIfMissing);
        UnpausedReporter reporter;
        const QList<JournalEntry> plan = PlanFileChanges(folders, {"a.dll", "sub/d.dll"});
        applied += ApplyFileChanges(reporter, folders, plan, nullptr, ScratchEntry{}) == ApplyResult::Applied ? 1 : 0;
    }
    flipper.closeWriteChannel();
    ASSERT_TRUE(flipper.waitForFinished(10000));
    const QByteArray exchanges = flipper.readAll().trimmed();
    std::cout << kRaceRounds << " rounds, " << applied << " applied, " << exchanges.toStdString() << " exchanges\n";

    EXPECT_EQ(flipper.exitCode(), 0) << exchanges.toStdString();
    EXPECT_GT(exchanges.toLongLong(), 0) << "the race took place";
    ExpectNothingOutsideTouched();
}

} // namespace
