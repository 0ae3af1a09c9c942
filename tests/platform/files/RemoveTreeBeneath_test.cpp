/*
 * Tests that removing a tree beneath an opened folder handle deletes whole subtrees. It treats
 * links as single entries and refuses paths that pass through a link. It also checks that an
 * opened folder is removed only while its name still refers to it. The fixture rebuilds temp/base
 * with nested files, a hidden file and three links into temp/outside: one to a folder, one to a
 * file, and one dangling. It then opens base as the handle every call works beneath. Removals are
 * judged against a snapshot of the outside files taken beforehand.
 */
#include "platform/files/RemoveTreeBeneath.h"
#include "platform/system/FolderHandle.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::EnvGuard;
using testsupport::Native;
using testsupport::NativeFiles;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

// temp/base is removed from; temp/outside, which links in base lead to, must stay whole.
class RemoveTreeBeneathTest : public testing::Test
{
protected:
    TempFolder temp;
    FolderHandle base;

    // Each test starts from the full tree; MakeTree is also called again inside tests to restore
    // it after removals.
    void SetUp() override { MakeTree(); }

    void MakeTree()
    {
        // Clearing base first lets MakeTree run a second time, since QFile::link does not
        // overwrite an existing name and the ASSERTs on the links would fail.
        QDir(temp.File("base")).removeRecursively();
        WriteBytes(Outside("secret.txt"), "outside");
        WriteBytes(Outside("deep/inner.txt"), "outside too");
        WriteBytes(Base("tree/a.txt"), "a");
        WriteBytes(Base("tree/.hidden"), "h");
        WriteBytes(Base("tree/sub/b.txt"), "b");
        WriteBytes(Base("tree/sub/sub2/c.txt"), "c");
        ASSERT_TRUE(QFile::link(temp.File("outside"), Base("tree/link-dir")));
        ASSERT_TRUE(QFile::link(Outside("secret.txt"), Base("tree/sub/link-file")));
        ASSERT_TRUE(QFile::link(Outside("gone"), Base("tree/sub/sub2/dangling")));
        // Reopening is needed after each rebuild, because the previous base folder was deleted by
        // removeRecursively.
        ASSERT_TRUE(base.Open(temp.File("base")));
    }

    QString Base(const QString &relative) const { return temp.File("base/" + relative); }
    QString Outside(const QString &relative) const { return temp.File("outside/" + relative); }
    // Serves as a snapshot of everything under outside, compared for equality before and after
    // removals.
    QMap<QByteArray, QByteArray> OutsideFiles() const { return NativeFiles(Native(temp.File("outside"))); }
};

TEST_F(RemoveTreeBeneathTest, RemovesWholeTreesAndLinksAsEntriesNeverWhatTheyLeadTo)
{
    // The same checks run once with QX_NO_OPENAT2 at "0" and once at "1", rebuilding the tree for
    // each pass.
    for (const char *resolution : {"0", "1"}) {
        EnvGuard walk("QX_NO_OPENAT2", resolution);
        MakeTree();
        const auto outside = OutsideFiles();

        EXPECT_TRUE(RemoveTreeBeneath(base, "tree/sub")) << resolution;
        EXPECT_FALSE(QFileInfo::exists(Base("tree/sub")));
        EXPECT_TRUE(RemoveTreeBeneath(base, "tree/link-dir")) << "a link to a folder goes as a link";
        // A missing entry counts as success, not failure.
        EXPECT_TRUE(RemoveTreeBeneath(base, "tree/absent")) << "nothing there is nothing to remove";
        FolderHandle tree;
        ASSERT_TRUE(tree.OpenIn(base, "tree"));
        // After sub and link-dir are gone, tree still holds a.txt and .hidden, and
        // EmptyFolderBeneath must remove both; the Hidden flag on the next line makes the dotfile
        // count.
        EXPECT_TRUE(EmptyFolderBeneath(tree));
        EXPECT_TRUE(QDir(Base("tree")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        EXPECT_EQ(OutsideFiles(), outside);
    }

    // Nothing is removed behind a link on the way.
    ASSERT_TRUE(QFile::link(temp.File("outside"), Base("linked")));
    // "linked" is itself a link to outside, so a path running through it is refused and
    // outside/deep keeps its file.
    EXPECT_FALSE(RemoveTreeBeneath(base, "linked/deep"));
    EXPECT_TRUE(QFileInfo::exists(Outside("deep/inner.txt")));
}

TEST_F(RemoveTreeBeneathTest, AnOpenedFolderGoesOnlyWhileItsNameIsStillIt)
{
    FolderHandle tree;
    ASSERT_TRUE(tree.OpenIn(base, "tree"));
    // The name still refers to the folder the handle holds, so the folder is removed.
    EXPECT_TRUE(RemoveOpenedFolder(base, "tree", tree));
    EXPECT_FALSE(QFileInfo::exists(Base("tree")));

    // Its name swapped for a link: the folder is emptied through its handle where it
    // now is, and the link stays; what it leads to is untouched.
    MakeTree();
    const auto outside = OutsideFiles();
    // A fresh handle is needed because the folder the previous one held was deleted above.
    ASSERT_TRUE(tree.OpenIn(base, "tree"));
    ASSERT_TRUE(QDir().rename(Base("tree"), Base("moved")));
    ASSERT_TRUE(QFile::link(temp.File("outside"), Base("tree")));
    EXPECT_FALSE(RemoveOpenedFolder(base, "tree", tree));
    EXPECT_TRUE(QFileInfo(Base("tree")).isSymLink());
    EXPECT_TRUE(QDir(Base("moved")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_EQ(OutsideFiles(), outside);
}

} // namespace
