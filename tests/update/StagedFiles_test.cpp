#include "update/StagedFiles.h"

#include "support/TestSupport.h"
#include "update/StagingCleanup.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(CleanupOrder(files, "qxupdater"),
              (QStringList{"a.dll", "sub/qx_update.ini", "b.dll", "QX_UPDATE.INI", "qxupdater"}));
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
    QStringList files = ListStagedFiles(stage.Path());
    files.sort();
    EXPECT_EQ(files, (QStringList{".hidden", "a.dll", "sub/b.dll"})) << "hidden subfolders are left out";
}

} // namespace
