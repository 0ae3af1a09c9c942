// A run over a host folder where links lead outside it: planted before the run at every
// place the run passes (the backup folder, the folder it lies in, a staged subfolder's
// name, a file's own name) and swapped in while it runs (its private folder, the folder
// of prepared copies). Nothing outside the host folder is written, deleted or read; a
// link at a file's name is moved like a file, one in place of a folder fails that file,
// and the run rolls back as after any failed copy.
#include "update/UpdateRun.h"

#include "update/RecordingReporter.h"
#include "update/SentinelTree.h"
#include "update/UpdateTestFixture.h"
#include "update/UpdateWorkFolder.h"

#include <functional>
#include <memory>

using namespace testsupport;

namespace {

void Symlink(const QString &target, const QString &link)
{
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
}

// Puts a link to target in place of the entry at path, which moves aside to movedTo.
void SwapForLink(const QString &path, const QString &movedTo, const QString &target)
{
    ASSERT_TRUE(QFile::rename(path, movedTo)) << path.toStdString();
    Symlink(target, path);
}

// The waits of the run (host wait, retries) without their pauses.
class UnpausedReporter : public RecordingReporter
{
public:
    void Pause(unsigned long) override {}
};

class UpdateRunLinks : public UpdateFolderFixture
{
protected:
    std::unique_ptr<SentinelTree> outside;

    void SetUp() override
    {
        UpdateFolderFixture::SetUp();
        outside = std::make_unique<SentinelTree>(root.File("outside"));
        Install("a.dll", "old a");
        Install("sub/d.dll", "old d");
        Stage("a.dll", "new a");
        Stage("sub/d.dll", "new d");
        Stage("new.dll", "new file");
        Stage("qx_update.ini", "[COMMON]");
    }

    QString PrivateFolder() const
    {
        const QStringList names = QDir(host).entryList({UpdateWorkFolder::NamePrefix() + "*"},
                                                       QDir::AllEntries | QDir::Hidden | QDir::System);
        return names.size() == 1 ? host + '/' + names.first() : QString();
    }

    // The steps of the update sequence; afterBegin acts once the private folder exists.
    int Run(const std::function<void()> &afterBegin)
    {
        UnpausedReporter reporter;
        UpdateRun run(job, reporter, RunAttendance::Unattended);
        EXPECT_TRUE(run.CheckJob());
        run.Begin();
        afterBegin();
        run.StopHostService();
        EXPECT_EQ(run.WaitForHost(), HostWaitResult::HostEnded);
        EXPECT_EQ(run.RecoverInterruptedRuns(), RecoveryVerdict::Consistent);
        run.PrepareBackupFolder();
        run.Finish(run.ReplaceFiles());
        return run.ExitCode();
    }
};

TEST_F(UpdateRunLinks, LinksPlantedOrSwappedInNeverLeadTheRunOutsideTheHostFolder)
{
    const QString out = root.File("outside");
    enum class Result { Updated, RolledBack };
    const struct {
        const char *name;
        std::function<void()> plant;      // before the run
        std::function<void()> afterBegin; // while the run waits for the host
        Result result;
        std::function<void()> check;
    } cases[] = {
        {"the backup folder's parent is a link", [&] { Symlink(out, host + "/backup"); }, [] {}, Result::RolledBack,
         [&] { EXPECT_TRUE(QFileInfo(host + "/backup").isSymLink()); }},
        {"the backup folder is a link",
         [&] {
             QDir().mkpath(host + "/backup");
             Symlink(out, backup);
         },
         [] {}, Result::Updated,
         [&] {
             EXPECT_FALSE(QFileInfo(backup).isSymLink()) << "moved aside as an entry";
             EXPECT_EQ(ReadBytes(backup + "/a.dll"), "old a");
             EXPECT_EQ(ReadBytes(backup + "/sub/d.dll"), "old d");
         }},
        {"a staged subfolder's name is a link",
         [&] {
             QDir(host + "/sub").removeRecursively();
             Symlink(out, host + "/sub");
         },
         [] {}, Result::RolledBack, [&] { EXPECT_TRUE(QFileInfo(host + "/sub").isSymLink()); }},
        {"a staged subfolder's name is a link into the host folder",
         [&] {
             QDir().mkpath(host + "/elsewhere");
             QDir(host + "/sub").removeRecursively();
             Symlink("elsewhere", host + "/sub");
         },
         [] {}, Result::RolledBack, [&] { EXPECT_TRUE(QDir(host + "/elsewhere").isEmpty()); }},
        {"a file's own name is a link",
         [&] {
             QFile::remove(host + "/a.dll");
             Symlink(outside->File("a.dll"), host + "/a.dll");
         },
         [] {}, Result::Updated,
         [&] {
             EXPECT_TRUE(QFileInfo(backup + "/a.dll").isSymLink()) << "moved to the backup like a file";
         }},
        {"the private folder swapped for a link after Begin", [] {},
         [&] { SwapForLink(PrivateFolder(), host + "/moved", out); }, Result::Updated, [] {}},
        {"the prepared copies' folder swapped for a link after Begin", [] {},
         [&] { SwapForLink(PrivateFolder() + "/files", PrivateFolder() + "/files-moved", out); }, Result::Updated,
         [] {}},
    };
    for (const char *resolution : {"openat2", "name by name"}) {
        EnvGuard walk("QX_NO_OPENAT2", resolution == std::string("openat2") ? QByteArray() : QByteArray("1"));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + resolution);
            for (const QString &folder : {host, stage, out})
                QDir(folder).removeRecursively();
            SetUp();
            c.plant();

            const int exitCode = Run(c.afterBegin);

            EXPECT_TRUE(outside->Untouched());
            EXPECT_FALSE(outside->SecretBelow(host));
            if (c.result == Result::Updated) {
                EXPECT_EQ(exitCode, 0);
                EXPECT_EQ(Installed("a.dll"), "new a");
                EXPECT_EQ(Installed("sub/d.dll"), "new d");
                EXPECT_EQ(Installed("new.dll"), "new file");
            } else {
                EXPECT_EQ(exitCode, 1);
                EXPECT_FALSE(QFileInfo::exists(host + "/new.dll"));
                if (!QFileInfo(host + "/a.dll").isSymLink()) {
                    EXPECT_EQ(Installed("a.dll"), "old a");
                }
            }
            c.check();
        }
    }
}

} // namespace
