/*
 * Checks StagedFilePreparation. Start copies the staged files the update would copy from the
 * staging folder into private/files. After Finish, IsPrepared tells per relative path whether a
 * copy is ready, and Discard removes the copies. The fixture creates the private folder and opens
 * handles on it and the staging folder before each test.
 */
#include "update/StagedFilePreparation.h"
#include "update/StagedFiles.h"

#include "update/UpdateTestFixture.h"

#include <csignal>
#include <sys/resource.h>

using namespace testsupport;

namespace {

class StagedFilePreparationTest : public UpdateFolderFixture
{
protected:
    QString prepared = root.File("private/files");
    FolderHandle staging;
    FolderHandle privateFolder;

    void SetUp() override
    {
        UpdateFolderFixture::SetUp();
        QDir().mkpath(root.File("private"));
        staging = Handle(stage);
        privateFolder = Handle(root.File("private"));
    }

    void StageSome()
    {
        Stage("a.dll", "new a");
        // 300000 bytes, so the 100 kB limit below cuts this copy short.
        Stage("sub/b.dll", QByteArray(300'000, 'b'));
        Stage("qx_update.ini", "[COMMON]");
        // A symbolic link, which the copy step refuses.
        ASSERT_TRUE(QFile::link(stage + "/a.dll", stage + "/link.dll"));
    }
};

TEST_F(StagedFilePreparationTest, CopiesWhatTheUpdateCopiesAndLeavesTheStagedFilesInPlace)
{
    StageSome();
    const auto staged = Files(stage);
    StagedFilePreparation preparation;
    preparation.Start(staging, ListStagedFiles(staging), privateFolder);
    preparation.Finish();

    EXPECT_EQ(Files(stage), staged);
    EXPECT_TRUE(preparation.IsPrepared("a.dll"));
    EXPECT_EQ(ReadBytes(prepared + "/a.dll"), "new a");
    EXPECT_EQ(ReadBytes(prepared + "/sub/b.dll"), staged.value("sub/b.dll"));
    // Never copied, and refused by the copy step: left to it.
    EXPECT_FALSE(preparation.IsPrepared("qx_update.ini"));
    EXPECT_FALSE(preparation.IsPrepared("link.dll"));
    EXPECT_EQ(Files(prepared).keys(), (QStringList{"a.dll", "sub/b.dll"}));

    // Discard deletes the copies and forgets them.
    preparation.Discard();
    EXPECT_FALSE(QFileInfo::exists(prepared));
    EXPECT_FALSE(preparation.IsPrepared("a.dll"));
}

TEST_F(StagedFilePreparationTest, AFileSystemThatCannotTakeACopyGetsNoneOfThem)
{
    StageSome();
    // Files may not grow beyond 100 kB: the copy of sub/b.dll fails half way, as on a
    // full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 100'000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    StagedFilePreparation preparation;
    preparation.Start(staging, ListStagedFiles(staging), privateFolder);
    preparation.Finish();
    // Limit and handler are restored before any check, so the checks and later tests run without
    // them.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // One failed copy drops them all: a.dll, small enough to fit, is not prepared either, and the
    // folder is gone.
    EXPECT_FALSE(preparation.IsPrepared("a.dll"));
    EXPECT_FALSE(preparation.IsPrepared("sub/b.dll"));
    EXPECT_FALSE(QFileInfo::exists(prepared));
}

} // namespace
