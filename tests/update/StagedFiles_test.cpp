/*
 * Tests three staging helpers. Two are pure functions checked with tables: which relative paths
 * the copy step takes, and the order a clean-up deletes files in. The third walks a real staging
 * folder: a temporary folder with hidden entries, links and a pipe is opened through a
 * FolderHandle, and its sorted listing is compared.
 */
#include "update/StagedFiles.h"

#include "support/TestSupport.h"
#include "update/StagingCleanup.h"
#include "platform/system/FolderHandle.h"

#include <QFile>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The job file and the configuration file are matched regardless of letter case, and only at the
// top level. The same names in a subfolder or with a further suffix are copied, and so is an empty
// path.
TEST(ShouldCopyStagedFile, SkipsJobAndConfigurationOnlyDirectlyInTheStagingFolder)
{
    const struct {
        const char *path;
        bool copied;
    } cases[] = {
        {"qx_update.ini", false}, {"QX_UPDATE.INI", false}, {"Zav.hvk", false},   {"zAV.HVK", false},
        {"sub/qx_update.ini", true}, {"sub/Zav.hvk", true}, {"qx_update.ini.bak", true}, {"a.dll", true},
        {"", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShouldCopyStagedFile(QString::fromUtf8(c.path)), c.copied) << c.path;
}

TEST(CleanupOrder, DeletesTheJobFileAndThenTheUpdaterLast)
{
    const QStringList files = {"a.dll", "QX_UPDATE.INI", "sub/qx_update.ini", "qxupdater", "b.dll"};
    // With the updater's name given, the top-level job file moves to just before the updater,
    // which goes last. sub/qx_update.ini keeps its place, because it is not the job file.
    EXPECT_EQ(CleanupOrder(files, "qxupdater"),
              (QStringList{"a.dll", "sub/qx_update.ini", "b.dll", "QX_UPDATE.INI", "qxupdater"}));
    // With an empty updater name only the job file moves to the end, and qxupdater stays where it
    // was.
    EXPECT_EQ(CleanupOrder(files, QString()),
              (QStringList{"a.dll", "sub/qx_update.ini", "qxupdater", "b.dll", "QX_UPDATE.INI"}));
}

TEST(ListStagedFiles, EveryFileBelowTheStagingFolderOnceRelativeToIt)
{
    testsupport::TempFolder stage;
    testsupport::WriteBytes(stage.File("a.dll"), "a");
    testsupport::WriteBytes(stage.File(".hidden"), "h");
    testsupport::WriteBytes(stage.File("sub/b.dll"), "b");
    testsupport::WriteBytes(stage.File(".skipped/c.dll"), "c");
    ASSERT_TRUE(QFile::link(stage.File("a.dll"), stage.File("link.dll")));
    ASSERT_TRUE(QFile::link(stage.File("sub"), stage.File("linked-folder")));
    // A pipe is an entry that is neither a file nor a folder; it must not appear in the listing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(stage.File("pipe")).constData(), 0600), 0);
    FolderHandle staging;
    ASSERT_TRUE(staging.Open(stage.Path()));
    QStringList files = ListStagedFiles(staging);
    files.sort();
    // Links are entries, listed and never followed; the copy step refuses them.
    EXPECT_EQ(files, (QStringList{".hidden", "a.dll", "link.dll", "linked-folder", "sub/b.dll"}))
        << "hidden subfolders and pipes are left out";
}

} // namespace
