/*
 * Tests CopyFileBeneath, which copies a file from one opened folder handle (temp/staging) to
 * another (temp/host). SetUp writes the files and then opens both handles; Copy turns a raised
 * HVException into its message, so each case compares one string against "ok" or the texts built
 * by CannotOpen and CannotCreate. The cases cover links and odd entries that must be refused, the
 * owner, mode and time a copy leaves, a target the copy may not lock, and a helper process that
 * swaps real entries for links while copies run.
 */
#include "common/HVException.h"
#include "platform/files/CopyFileBeneath.h"
#include "platform/files/FileChanges.h"
#include "platform/system/FolderHandle.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::HelperProgram;
using testsupport::Native;
using testsupport::NativeFiles;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

void Symlink(const QString &target, const QString &link)
{
    // An ASSERT in a void helper ends only this helper, so the calling test goes on after a failed
    // link.
    ASSERT_EQ(::symlink(Native(target).constData(), Native(link).constData()), 0) << link.toStdString();
}

struct stat StatOf(const QString &path)
{
    // lstat describes a link itself, not what it points to; on failure a zeroed struct is returned
    // after a nonfatal failure.
    struct stat info {};
    EXPECT_EQ(::lstat(Native(path).constData(), &info), 0) << path.toStdString();
    return info;
}

// temp/staging and temp/host are the folders copied between; temp/outside must never be
// read from or written to through them.
class CopyFileBeneathTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Mode 0750 on the source is what a newly created target is later expected to carry.
        WriteBytes(Staging("app.bin"), "new version");
        ::chmod(Native(Staging("app.bin")).constData(), 0750);
        WriteBytes(Staging("sub/lib.dll"), "library");
        WriteBytes(Host("app.bin"), "old version");
        WriteBytes(Outside("secret.txt"), "outside");
        // The handles are opened only after the files exist; each later copy resolves names
        // relative to these two handles.
        ASSERT_TRUE(m_staging.Open(m_temp.File("staging")));
        ASSERT_TRUE(m_host.Open(m_temp.File("host")));
    }

    QString Staging(const QString &relative) const { return m_temp.File(QStringLiteral("staging/") + relative); }
    QString Host(const QString &relative) const { return m_temp.File(QStringLiteral("host/") + relative); }
    // An empty relative path gives the folder itself, used as a link target for whole folders.
    QString Outside(const QString &relative) const { return m_temp.File(QStringLiteral("outside/") + relative); }

    // The message the copy raises, or "ok".
    QString Copy(const QString &source, const QString &target, const CopyBeneathOptions &options = {})
    {
        try {
            // Default options are used when none are given; exceptions other than HVException
            // reach the test framework uncaught.
            CopyFileBeneath(m_staging, source, m_host, target, options);
            return QStringLiteral("ok");
        } catch (const HVException &e) {
            return e.WideMessage();
        }
    }
    QString CannotOpen(const QString &relative) const
    {
        // The expected text names the full source path, not the relative one passed to the copy.
        return QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(Staging(relative));
    }
    QString CannotCreate(const QString &relative) const
    {
        // The target path is kept as written, so "../outside/app.bin" appears with its ".."
        // unresolved.
        return QStringLiteral("Datei %1 kann nicht erstellt werden").arg(Host(relative));
    }

    // Declared before the handles, so it is built first and removed last, after both handles are
    // closed.
    TempFolder m_temp;
    FolderHandle m_staging;
    FolderHandle m_host;
};

} // namespace

TEST_F(CopyFileBeneathTest, CopiesAndRefusesLikeCopyFileContentsWithoutFollowingLinks)
{
    WriteBytes(Outside("staged-elsewhere.dll"), "outside");
    Symlink(Outside("staged-elsewhere.dll"), Staging("linked.dll"));
    Symlink(Outside(""), Staging("linked-folder"));
    Symlink(Outside("secret.txt"), Host("link-at-target.bin"));
    Symlink(Outside(""), Host("linked-folder"));
    QDir().mkpath(Host("folder-at-target"));
    ::mkfifo(Native(Staging("pipe")).constData(), 0600);

    // Keep refuses an existing target and skips flushing; durable replaces and waits for the
    // flush.
    const CopyBeneathOptions keep {CopyBeneathOptions::Existing::Keep, CopyBeneathOptions::Flush::None};
    const CopyBeneathOptions durable {CopyBeneathOptions::Existing::Replace, CopyBeneathOptions::Flush::Wait};
    struct Case
    {
        const char *name;
        QString source;
        QString target;
        CopyBeneathOptions options;
        QString outcome;
        QByteArray targetAfter; // empty: the target is not checked
    } cases[] = {
        {"replaces an existing file", "app.bin", "app.bin", {}, "ok", "new version"},
        {"creates the target's folders", "sub/lib.dll", "plugins/x64/lib.dll", durable, "ok", "library"},
        {"replaces a link at the target as an entry", "app.bin", "link-at-target.bin", {}, "ok", "new version"},
        {"a link as source", "linked.dll", "linked.dll", {}, CannotOpen("linked.dll"), ""},
        {"a source behind a linked folder", "linked-folder/staged-elsewhere.dll", "x.dll", {},
         CannotOpen("linked-folder/staged-elsewhere.dll"), ""},
        {"a pipe as source", "pipe", "pipe", {}, CannotOpen("pipe"), ""},
        {"a missing source", "absent.dll", "absent.dll", {}, CannotOpen("absent.dll"), ""},
        {"a target behind a linked folder", "app.bin", "linked-folder/app.bin", {},
         CannotCreate("linked-folder/app.bin"), ""},
        {"a folder at the target", "app.bin", "folder-at-target", {}, CannotCreate("folder-at-target"), ""},
        {"keep: an existing target stays", "sub/lib.dll", "app.bin", keep, CannotCreate("app.bin"), "new version"},
        {"keep: a new target", "sub/lib.dll", "lib.dll", keep, "ok", "library"},
        {"a target out of the folder", "app.bin", "../outside/app.bin", {}, CannotCreate("../outside/app.bin"), ""},
    };
    // The cases share one folder and run in order: the first replaces host/app.bin with "new
    // version", which the later keep case then expects to find unchanged.
    for (const Case &c : cases) {
        EXPECT_EQ(Copy(c.source, c.target, c.options), c.outcome) << c.name;
        if (!c.targetAfter.isEmpty()) {
            EXPECT_EQ(ReadBytes(Host(c.target)), c.targetAfter) << c.name;
        }
    }
    // Exactly the two files planted there remain, each with its content, so no case wrote through
    // a link or past "..".
    EXPECT_EQ(NativeFiles(Native(Outside(""))),
              (QMap<QByteArray, QByteArray> {{"secret.txt", "outside"}, {"staged-elsewhere.dll", "outside"}}));
    // The failed copy into linked-folder left the link in place rather than replacing it.
    EXPECT_TRUE(QFileInfo(Host("linked-folder")).isSymLink());
    // No fresh file of a failed or finished copy stays behind.
    const QStringList hidden = QDir(Host("")).entryList(QDir::Hidden | QDir::Files | QDir::System);
    // filter matches ".tmp" anywhere in a name, so any leftover temporary file is caught.
    EXPECT_TRUE(hidden.filter(QStringLiteral(".tmp")).isEmpty()) << hidden.join(' ').toStdString();
}

TEST_F(CopyFileBeneathTest, TargetKeepsItsOwnerAndModeANewOneGetsTheSourcesBitsAndTheTime)
{
    ::chmod(Native(Host("app.bin")).constData(), 0604);
    if (testsupport::RunningAsRoot()) {
        // Only root may hand the file to another owner; otherwise the owner checks compare the
        // test's own user with itself.
        ASSERT_EQ(::chown(Native(Host("app.bin")).constData(), 65534, 65534), 0);
    }
    const struct stat before = StatOf(Host("app.bin"));
    const QDateTime sourceTime = QFileInfo(Staging("app.bin")).lastModified();

    ASSERT_EQ(Copy(QStringLiteral("app.bin"), QStringLiteral("app.bin")), QStringLiteral("ok"));
    ASSERT_EQ(Copy(QStringLiteral("app.bin"), QStringLiteral("new.bin")), QStringLiteral("ok"));

    const struct stat replaced = StatOf(Host("app.bin"));
    EXPECT_NE(replaced.st_ino, before.st_ino) << "renamed into place, not rewritten";
    EXPECT_EQ(replaced.st_mode & 07777, 0604u);
    EXPECT_EQ(replaced.st_uid, before.st_uid);
    EXPECT_EQ(replaced.st_gid, before.st_gid);
    // 0750 & ~0022 is still 0750, as the source has no group or other write bits to remove.
    EXPECT_EQ(StatOf(Host("new.bin")).st_mode & 07777, 0750u & ~0022u);
    EXPECT_EQ(QFileInfo(Host("new.bin")).lastModified(), RoundToDosTime(sourceTime).toLocalTime());
}

TEST_F(CopyFileBeneathTest, ATargetThatMayNotBeWrittenFailsAndKeepsItsContent)
{
    // The source itself as target: its shared lock keeps the copy from taking the
    // exclusive one, as CopyFileContents fails on it.
    FolderHandle sameFolder;
    // A second handle on the staging folder makes source and target the same entry.
    ASSERT_TRUE(sameFolder.Open(m_temp.File("staging")));
    try {
        CopyFileBeneath(m_staging, QStringLiteral("app.bin"), sameFolder, QStringLiteral("app.bin"));
        ADD_FAILURE() << "copied onto itself";
    } catch (const HVException &e) {
        // The message names the staging path because the target folder here is staging.
        EXPECT_EQ(e.WideMessage(), QStringLiteral("Datei %1 kann nicht erstellt werden").arg(Staging("app.bin")));
    }
    EXPECT_EQ(ReadBytes(Staging("app.bin")), "new version");
}

// Another user swaps a folder or file for a link to elsewhere, over and over, while the
// copies run. Whatever moment a swap hits, nothing outside the folders is read or
// written: each copy either works on the real entry or fails.
TEST_F(CopyFileBeneathTest, RacingLinkSwapsNeverRedirectACopy)
{
    WriteBytes(Outside("payload"), "SECRET");
    ::chmod(Native(Outside("payload")).constData(), 0600);
    WriteBytes(Staging("payload"), "payload");
    WriteBytes(Staging("dir/payload"), "payload");
    QDir().mkpath(Host("sub"));
    // Each "-swap" link is the partner link_flipper exchanges with the real entry of the same
    // name.
    Symlink(Outside("payload"), Staging("payload-swap"));
    Symlink(Outside(""), Staging("dir-swap"));
    Symlink(Outside(""), Host("sub-swap"));

    struct Case
    {
        const char *name;
        QString folder; // where the swapping happens
        QString entry;
        QString source;
        QString target; // %1: the round
    } cases[] = {
        {"target folder swapped", m_temp.File("host"), "sub", "payload", "sub/copy-%1"},
        {"source file swapped", m_temp.File("staging"), "payload", "payload", "copy-%1"},
        {"source folder swapped", m_temp.File("staging"), "dir", "dir/payload", "from-dir-%1"},
    };
    // Enough rounds that both outcomes are seen: proof that the swaps met the copies.
    constexpr int kMinRounds = 400;
    constexpr int kMaxRounds = 20000;
    for (const Case &c : cases) {
        QProcess flipper;
        flipper.start(HelperProgram(QStringLiteral("link_flipper")),
                      {c.folder, c.entry, c.entry + QStringLiteral("-swap")});
        ASSERT_TRUE(flipper.waitForReadyRead(10000)) << c.name;
        // The copies start only after the helper reports it has opened the folder.
        ASSERT_EQ(flipper.readLine().trimmed(), "ready") << c.name;

        int copied = 0;
        int refused = 0;
        // At least 400 rounds, then on until both a copy and a refusal have been seen, but never
        // past 20000.
        for (int round = 0; round < kMaxRounds && (round < kMinRounds || copied == 0 || refused == 0); ++round) {
            // Each round writes a fresh name, for example "sub/copy-17", so results never
            // overwrite one another.
            if (Copy(c.source, c.target.arg(round)) == QStringLiteral("ok"))
                ++copied;
            else
                ++refused;
        }
        // Closing its input is what ends the helper's loop; it then prints its exchange count.
        flipper.closeWriteChannel();
        ASSERT_TRUE(flipper.waitForFinished(10000)) << c.name;
        EXPECT_EQ(flipper.exitCode(), 0) << c.name << ": " << flipper.readAll().toStdString();

        EXPECT_GT(copied, 0) << c.name;
        EXPECT_GT(refused, 0) << c.name << ": the swaps never met a copy";
        EXPECT_GE(copied + refused, kMinRounds) << c.name;
        // Nothing written outside, nothing read from there (counted, not listed: a
        // fault here leaves hundreds of files).
        const QMap<QByteArray, QByteArray> untouched {{"secret.txt", "outside"}, {"payload", "SECRET"}};
        const QMap<QByteArray, QByteArray> outside = NativeFiles(Native(Outside("")));
        int writtenOutside = 0;
        for (auto it = outside.cbegin(); it != outside.cend(); ++it)
            writtenOutside += untouched.value(it.key()) != it.value();
        EXPECT_EQ(writtenOutside, 0) << c.name;
        int readOutside = 0;
        const QMap<QByteArray, QByteArray> hostFiles = NativeFiles(Native(m_temp.File("host")));
        for (auto it = hostFiles.cbegin(); it != hostFiles.cend(); ++it)
            readOutside += it.value() == "SECRET";
        EXPECT_EQ(readOutside, 0) << c.name;
        std::printf("%s: %d copied, %d refused\n", c.name, copied, refused);
    }
}
