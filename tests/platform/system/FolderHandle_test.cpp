/*
 * Runs every FolderHandle test twice, once resolving names with the kernel's openat2 and once with
 * QX_NO_OPENAT2 set so the name-by-name walk is used, and expects the same result and error code
 * from both. Each test starts from a folder base holding files and links that point, in every
 * form, at a sibling outside folder. Work beneath base must never follow a link nor leave base,
 * and outside must end as SetUp made it. Most tests are tables of input and expected
 * SystemErrorCode, where Success means the call returned true.
 */
#include "platform/system/FileNameCodec.h"
#include "platform/system/FolderHandle.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemFile.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::EnvGuard;
using testsupport::Native;
using testsupport::NativeEntryExists;
using testsupport::NativeFiles;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;
using Type = FolderHandle::EntryType;

namespace {

// Both ways of resolving names beneath a folder must give the same answers: the kernel's
// openat2, and the walk one name at a time used where the kernel has none.
enum class Resolution { Kernel, Walk };

// The suffix gtest appends to each test name, telling which resolution a failure came from.
std::string ResolutionName(const testing::TestParamInfo<Resolution> &info)
{
    return info.param == Resolution::Kernel ? "Openat2" : "NameByNameWalk";
}

void Symlink(const QString &target, const QString &link)
{
    ASSERT_EQ(::symlink(Native(target).constData(), Native(link).constData()), 0) << link.toStdString();
}

// temp/base is the folder worked in; temp/outside holds what must never be reached
// from it, and links inside base point there in every form.
class FolderHandleTest : public testing::TestWithParam<Resolution>
{
protected:
    void SetUp() override
    {
        // Set before m_base is opened, so the walk is in force for every call of the test, the
        // opening included.
        if (GetParam() == Resolution::Walk)
            m_walk = std::make_unique<EnvGuard>("QX_NO_OPENAT2", QByteArray("1"));
        WriteBytes(Base("file.txt"), "inside");
        WriteBytes(Base("dir/inner.txt"), "inner");
        WriteBytes(Outside("secret.txt"), "outside");
        // Links that must never be followed: relative and absolute to a file outside, to the
        // outside folder itself, upward from dir to base, and to an outside file that does not
        // exist.
        Symlink(QStringLiteral("../outside/secret.txt"), Base("link-file"));
        Symlink(Outside("secret.txt"), Base("link-abs"));
        Symlink(m_temp.File("outside"), Base("link-dir"));
        Symlink(QStringLiteral(".."), Base("dir/link-up"));
        Symlink(Outside("planted.txt"), Base("dangling"));
        ASSERT_TRUE(m_base.Open(m_temp.File("base")));
    }

    QString Base(const QString &relative) const { return m_temp.File(QStringLiteral("base/") + relative); }
    QString Outside(const QString &relative) const { return m_temp.File(QStringLiteral("outside/") + relative); }
    // What the outside folder holds: must stay as SetUp made it.
    QMap<QByteArray, QByteArray> OutsideFiles() const { return NativeFiles(Native(m_temp.File("outside"))); }
    // What OutsideFiles must equal at the end of each test: the one file SetUp wrote, unchanged.
    QMap<QByteArray, QByteArray> Untouched() const { return {{"secret.txt", "outside"}}; }

    // Declared before m_base, so the temporary folder is built before and destroyed after the
    // handle opened in it.
    TempFolder m_temp;
    FolderHandle m_base;
    std::unique_ptr<EnvGuard> m_walk;
};

} // namespace

TEST_P(FolderHandleTest, OpeningFilesNeverFollowsALinkNorLeavesTheFolder)
{
    const QString absoluteOutside = Outside("secret.txt");
    // Any link on the way or at the final name gives CannotResolveName; any ".." gives
    // InvalidName, even when it would come back inside; a folder opened as a file gives
    // AccessDenied; exclusive creation at a dangling link gives FileExists, because the link
    // itself is an entry.
    struct Case
    {
        const char *name;
        QString relative;
        SystemFile::Mode mode;
        int expected;
    } cases[] = {
        {"a file", "file.txt", SystemFile::Mode::Read, SystemErrorCode::Success},
        {"a file in a subfolder", "dir/inner.txt", SystemFile::Mode::Read, SystemErrorCode::Success},
        {"dots and doubled separators", "./dir//inner.txt", SystemFile::Mode::Read, SystemErrorCode::Success},
        {"missing file", "absent.txt", SystemFile::Mode::Read, SystemErrorCode::FileNotFound},
        {"missing folder on the way", "nowhere/absent.txt", SystemFile::Mode::Read, SystemErrorCode::PathNotFound},
        {"a file in place of a folder", "file.txt/x", SystemFile::Mode::Read, SystemErrorCode::PathNotFound},
        {"a folder", "dir", SystemFile::Mode::Read, SystemErrorCode::AccessDenied},
        {"link at the name (relative target)", "link-file", SystemFile::Mode::Read, SystemErrorCode::CannotResolveName},
        {"link at the name (absolute target)", "link-abs", SystemFile::Mode::Read, SystemErrorCode::CannotResolveName},
        {"link at the name, for writing", "link-abs", SystemFile::Mode::Write, SystemErrorCode::CannotResolveName},
        {"link in place of a folder", "link-dir/secret.txt", SystemFile::Mode::Read, SystemErrorCode::CannotResolveName},
        {"link to the folder above", "dir/link-up/file.txt", SystemFile::Mode::Read, SystemErrorCode::CannotResolveName},
        {"dangling link, created through", "dangling", SystemFile::Mode::OpenOrCreate, SystemErrorCode::CannotResolveName},
        {"dangling link, exclusive creation", "dangling", SystemFile::Mode::CreateNew, SystemErrorCode::FileExists},
        {"exclusive creation over a file", "file.txt", SystemFile::Mode::CreateNew, SystemErrorCode::FileExists},
        {"creation in a linked folder", "link-dir/planted.txt", SystemFile::Mode::CreateNew, SystemErrorCode::CannotResolveName},
        {"climbing out", "../outside/secret.txt", SystemFile::Mode::Read, SystemErrorCode::InvalidName},
        {"climbing that would come back", "dir/../file.txt", SystemFile::Mode::Read, SystemErrorCode::InvalidName},
        {"an absolute name", absoluteOutside, SystemFile::Mode::Read, SystemErrorCode::InvalidName},
        {"the folder itself", "", SystemFile::Mode::Read, SystemErrorCode::InvalidName},
        {"a NUL in the name", QStringLiteral("file.txt") + QChar(0), SystemFile::Mode::Read, SystemErrorCode::InvalidName},
    };
    for (const Case &c : cases) {
        SystemFile file;
        int error = -1;
        // The return value, the error out-parameter and LastError must agree; error starts at -1,
        // so a call that never writes it fails the check.
        EXPECT_EQ(file.OpenIn(m_base, c.relative, c.mode, &error), c.expected == 0) << c.name;
        EXPECT_EQ(error, c.expected) << c.name;
        EXPECT_EQ(file.LastError(), c.expected) << c.name;
        // Whatever opened for reading must not hold the outside file's text.
        if (file.IsOpen() && c.mode == SystemFile::Mode::Read) {
            QByteArray bytes;
            EXPECT_TRUE(file.ReadAll(bytes));
            EXPECT_NE(bytes, "outside") << c.name;
        }
    }
    EXPECT_EQ(OutsideFiles(), Untouched());
    // Neither reading nor creating through dangling replaced the link with a file.
    EXPECT_TRUE(QFileInfo(Base("dangling")).isSymLink()) << "the link itself stays as it was";
}

TEST_P(FolderHandleTest, OpeningAndCreatingFoldersBeneath)
{
    // Folders accept "" as the folder itself, unlike files. CreateIfMissing makes each missing
    // level of "made/a/b" and keeps an existing folder; CreateNew gives FileExists also at a link,
    // as the name is taken.
    struct Case
    {
        const char *name;
        QString relative;
        FolderHandle::Creation creation;
        int expected;
    } cases[] = {
        {"existing folder", "dir", FolderHandle::Creation::OpenExisting, SystemErrorCode::Success},
        {"the folder itself", "", FolderHandle::Creation::OpenExisting, SystemErrorCode::Success},
        {"missing folder", "absent", FolderHandle::Creation::OpenExisting, SystemErrorCode::FileNotFound},
        {"a file", "file.txt", FolderHandle::Creation::OpenExisting, SystemErrorCode::PathNotFound},
        {"link to a folder outside", "link-dir", FolderHandle::Creation::OpenExisting, SystemErrorCode::CannotResolveName},
        {"link to the folder above", "dir/link-up", FolderHandle::Creation::OpenExisting, SystemErrorCode::CannotResolveName},
        {"nested folders made", "made/a/b", FolderHandle::Creation::CreateIfMissing, SystemErrorCode::Success},
        {"existing folder kept", "dir", FolderHandle::Creation::CreateIfMissing, SystemErrorCode::Success},
        {"made below a linked folder", "link-dir/made", FolderHandle::Creation::CreateIfMissing,
         SystemErrorCode::CannotResolveName},
        {"made at a dangling link", "dangling/made", FolderHandle::Creation::CreateIfMissing,
         SystemErrorCode::CannotResolveName},
        {"exclusive, new", "fresh", FolderHandle::Creation::CreateNew, SystemErrorCode::Success},
        {"exclusive, existing folder", "dir", FolderHandle::Creation::CreateNew, SystemErrorCode::FileExists},
        {"exclusive, at a link", "link-dir", FolderHandle::Creation::CreateNew, SystemErrorCode::FileExists},
        {"climbing out", "../outside", FolderHandle::Creation::CreateIfMissing, SystemErrorCode::InvalidName},
    };
    for (const Case &c : cases) {
        FolderHandle folder;
        int error = -1;
        EXPECT_EQ(folder.OpenIn(m_base, c.relative, c.creation, &error), c.expected == 0) << c.name;
        EXPECT_EQ(error, c.expected) << c.name;
        // A failed open leaves the handle closed.
        EXPECT_EQ(folder.IsOpen(), c.expected == 0) << c.name;
    }
    EXPECT_TRUE(QFileInfo(Base("made/a/b")).isDir());
    EXPECT_TRUE(QFileInfo(Base("fresh")).isDir());
    EXPECT_EQ(OutsideFiles(), Untouched());
    // Nothing was created through link-dir or at the target of dangling.
    EXPECT_FALSE(QFileInfo::exists(Outside("made")));
    EXPECT_FALSE(NativeEntryExists(Native(Outside("planted.txt"))));
}

TEST_P(FolderHandleTest, QueryTellsLinksAsEntries)
{
    // Query reports the entry itself: links show as Link whatever they point at, dangling ones
    // too, and a failed query leaves type Missing.
    struct Case
    {
        const char *name;
        QString relative;
        Type type;
        int expected;
    } cases[] = {
        {"file", "file.txt", Type::File, SystemErrorCode::Success},
        {"folder", "dir", Type::Folder, SystemErrorCode::Success},
        {"the folder itself", ".", Type::Folder, SystemErrorCode::Success},
        {"link to a file", "link-abs", Type::Link, SystemErrorCode::Success},
        {"link to a folder", "link-dir", Type::Link, SystemErrorCode::Success},
        {"dangling link", "dangling", Type::Link, SystemErrorCode::Success},
        {"missing", "absent", Type::Missing, SystemErrorCode::FileNotFound},
        {"behind a linked folder", "link-dir/secret.txt", Type::Missing, SystemErrorCode::CannotResolveName},
        {"missing folder on the way", "nowhere/x", Type::Missing, SystemErrorCode::PathNotFound},
    };
    for (const Case &c : cases) {
        FolderHandle::EntryStatus status;
        int error = -1;
        EXPECT_EQ(m_base.Query(c.relative, status, &error), c.expected == 0) << c.name;
        EXPECT_EQ(error, c.expected) << c.name;
        EXPECT_EQ(status.type, c.type) << c.name;
    }
    FolderHandle::EntryStatus file;
    ASSERT_TRUE(m_base.Query(QStringLiteral("file.txt"), file));
    // 6 is the length of "inside", the text SetUp wrote.
    EXPECT_EQ(file.size, 6);
    EXPECT_EQ(file.owner, uint(::geteuid()));
}

TEST_P(FolderHandleTest, RenameAndRemoveWorkOnLinksAsEntries)
{
    FolderHandle dir;
    ASSERT_TRUE(dir.OpenIn(m_base, QStringLiteral("dir")));
    // The cases run in order and build on each other: link-abs becomes moved-link, file.txt moves
    // into dir and then replaces the link link-file, so link-file is a plain file holding "inside"
    // when it later gets the second name dir/second.txt; link-dir is removed as a link, and
    // dangling gets a second name that is itself a link.
    struct Case
    {
        const char *name;
        std::function<bool(int *)> change;
        int expected;
    } cases[] = {
        {"a link moves as itself",
         [&](int *e) { return m_base.Rename("link-abs", m_base, "moved-link", FolderHandle::Replace::Never, e); },
         SystemErrorCode::Success},
        {"a file moves into another handle's folder",
         [&](int *e) { return m_base.Rename("file.txt", dir, "file.txt", FolderHandle::Replace::Never, e); },
         SystemErrorCode::Success},
        {"no replacing when asked not to",
         [&](int *e) { return dir.Rename("file.txt", dir, "inner.txt", FolderHandle::Replace::Never, e); },
         SystemErrorCode::FileExists},
        {"a file replaces a link, not its target",
         [&](int *e) { return dir.Rename("file.txt", m_base, "link-file", FolderHandle::Replace::Existing, e); },
         SystemErrorCode::Success},
        {"never into a linked folder",
         [&](int *e) { return dir.Rename("inner.txt", m_base, "link-dir/x", FolderHandle::Replace::Existing, e); },
         SystemErrorCode::CannotResolveName},
        {"never out of a linked folder",
         [&](int *e) { return m_base.Rename("link-dir/secret.txt", m_base, "got", FolderHandle::Replace::Never, e); },
         SystemErrorCode::CannotResolveName},
        {"never out of the folder",
         [&](int *e) { return m_base.Rename("dir/inner.txt", m_base, "../outside/x", FolderHandle::Replace::Never, e); },
         SystemErrorCode::InvalidName},
        {"a missing entry", [&](int *e) { return m_base.Rename("absent", m_base, "x", FolderHandle::Replace::Never, e); },
         SystemErrorCode::FileNotFound},
        {"a link to a folder is removed itself",
         [&](int *e) { return m_base.Remove("link-dir", FolderHandle::Removal::Entry, e); }, SystemErrorCode::Success},
        {"nothing removed behind a link",
         [&](int *e) { return m_base.Remove("dir/link-up/dangling", FolderHandle::Removal::Entry, e); },
         SystemErrorCode::CannotResolveName},
        {"a folder is no entry to unlink",
         [&](int *e) { return m_base.Remove("dir", FolderHandle::Removal::Entry, e); }, SystemErrorCode::AccessDenied},
        {"a folder with entries stays",
         [&](int *e) { return m_base.Remove("dir", FolderHandle::Removal::EmptyFolder, e); },
         SystemErrorCode::FolderNotEmpty},
        {"a file (once the link's name) gets a second name in another handle's folder",
         [&](int *e) { return m_base.Link("link-file", dir, "second.txt", e); }, SystemErrorCode::Success},
        {"a second name never replaces an entry",
         [&](int *e) { return m_base.Link("link-file", m_base, "moved-link", e); }, SystemErrorCode::FileExists},
        {"a link gets a second name as itself",
         [&](int *e) { return m_base.Link("dangling", dir, "dangling-too", e); }, SystemErrorCode::Success},
        {"no second name for what lies behind a link",
         [&](int *e) { return m_base.Link("dir/link-up/file.txt", m_base, "got", e); },
         SystemErrorCode::CannotResolveName},
        {"the handle's own folder is not renamed through it",
         [&](int *e) { return m_base.Rename(".", m_base, "x", FolderHandle::Replace::Never, e); },
         SystemErrorCode::InvalidName},
    };
    for (const Case &c : cases) {
        int error = -1;
        EXPECT_EQ(c.change(&error), c.expected == 0) << c.name;
        EXPECT_EQ(error, c.expected) << c.name;
    }
    // The final state: links moved, replaced, removed or doubled as entries, and no target outside
    // changed.
    EXPECT_TRUE(QFileInfo(Base("moved-link")).isSymLink());
    EXPECT_EQ(ReadBytes(Base("link-file")), "inside");
    EXPECT_FALSE(QFileInfo(Base("link-file")).isSymLink());
    EXPECT_FALSE(NativeEntryExists(Native(Base("link-dir"))));
    EXPECT_TRUE(QFileInfo(Base("dangling")).isSymLink());
    EXPECT_TRUE(QFileInfo(Base("dir/dangling-too")).isSymLink());
    EXPECT_EQ(ReadBytes(Base("dir/second.txt")), "inside");
    EXPECT_EQ(OutsideFiles(), Untouched());
}

TEST_P(FolderHandleTest, ListGivesEveryNameAsBytesAndLinksAsLinks)
{
    // A name whose bytes are not valid UTF-8, written with native calls so no text conversion
    // touches it on the way in.
    const QByteArray latin1Name = QByteArray("caf\xE9.dll");
    testsupport::WriteNativeFile(Native(m_temp.File("base")) + '/' + latin1Name, "x");
    QList<FolderHandle::Entry> entries;
    ASSERT_TRUE(m_base.List(entries));
    QMap<QString, Type> seen;
    // Keyed by name; the expected map holds neither "." nor ".." nor anything inside dir, so List
    // gives only the folder's own entries.
    for (const FolderHandle::Entry &entry : entries)
        seen.insert(entry.name, entry.type);
    const QMap<QString, Type> expected {
        {"file.txt", Type::File},  {"dir", Type::Folder},    {"link-file", Type::Link},
        {"link-abs", Type::Link},  {"link-dir", Type::Link}, {"dangling", Type::Link},
        {FileNameFromBytes(latin1Name), Type::File},
    };
    EXPECT_EQ(seen, expected);

    // The name read back reaches the same file again.
    SystemFile file;
    // The escaped name read back from the bytes on disk opens the same file again through OpenIn.
    EXPECT_TRUE(file.OpenIn(m_base, FileNameFromBytes(latin1Name), SystemFile::Mode::Read));
}

TEST_P(FolderHandleTest, FreshFilesAreNewAndTheHandleStaysWithItsFolder)
{
    QSet<QString> names;
    // Twenty fresh files for the same name must all get distinct names.
    for (int i = 0; i < 20; ++i) {
        SystemFile file;
        QString fresh;
        ASSERT_TRUE(m_base.CreateFreshFile(QStringLiteral("dir/inner.txt"), file, fresh));
        // The fresh name lies beside the given one: "dir/inner.txt" gives a name starting
        // "dir/.inner.txt." and ending ".tmp".
        EXPECT_TRUE(fresh.startsWith(QStringLiteral("dir/.inner.txt."))) << fresh.toStdString();
        EXPECT_TRUE(fresh.endsWith(QStringLiteral(".tmp")));
        names.insert(fresh);
    }
    EXPECT_EQ(names.size(), 20);
    SystemFile file;
    QString fresh;
    int error = -1;
    // The fresh file's folder is resolved like any other name, so a linked folder is refused.
    EXPECT_FALSE(m_base.CreateFreshFile(QStringLiteral("link-dir/x"), file, fresh, 0600, &error));
    EXPECT_EQ(error, SystemErrorCode::CannotResolveName);

    // The folder's name swapped for a link to elsewhere: the handle keeps working in
    // the folder it opened.
    ASSERT_TRUE(QDir().rename(m_temp.File("base"), m_temp.File("base-moved")));
    Symlink(m_temp.File("outside"), m_temp.File("base"));
    SystemFile created;
    ASSERT_TRUE(created.OpenIn(m_base, QStringLiteral("after-swap.txt"), SystemFile::Mode::CreateNew));
    EXPECT_TRUE(QFileInfo::exists(m_temp.File("base-moved/after-swap.txt")));
    EXPECT_EQ(OutsideFiles(), Untouched());
    EXPECT_TRUE(m_base.Sync());

    FolderHandle byLink;
    EXPECT_FALSE(byLink.Open(m_temp.File("base"), &error)) << "a link at the last name is not opened";
    EXPECT_EQ(error, SystemErrorCode::CannotResolveName);
    // Open accepts only absolute paths.
    EXPECT_FALSE(byLink.Open(QStringLiteral("relative/path"), &error));
    EXPECT_EQ(error, SystemErrorCode::InvalidName);
}

// Each TEST_P above runs once per resolution.
INSTANTIATE_TEST_SUITE_P(Resolution, FolderHandleTest, testing::Values(Resolution::Kernel, Resolution::Walk),
                         ResolutionName);
