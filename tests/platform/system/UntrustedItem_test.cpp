/*
 * Checks how FindUntrustedItem and FindUntrustedItemInTree judge the owner, write bits and links
 * of an item, of the folders above it and, for the tree walk, of everything below it. Each case
 * changes one thing in the fixture's tree, and Describe turns the answer into a short text naming
 * the reason and the path under T, plus the owner and mode for reasons other than missing and
 * unreadable. Run material fails on any link, foreign owner or write bit for others on the item
 * itself, while a place of work needs only the folders above it to pass. The cases share one
 * TempFolder, so each loop undoes its links, modes and owners by hand after every case.
 */
#include "platform/system/UntrustedItem.h"

#include "support/TestSupport.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::Native;
using testsupport::TempFolder;
using testsupport::WriteBytes;
using Reason = UntrustedItem::Reason;

namespace {

// User and group id that GiveToOtherUser gives to items; the expected texts show the owner name
// the refusal reports for it.
constexpr uid_t kOtherUser = 65534;

void Chmod(const QString &path, mode_t mode)
{
    ASSERT_EQ(::chmod(Native(path).constData(), mode), 0) << path.toStdString();
}

void GiveToOtherUser(const QString &path)
{
    // lchown would change a link itself rather than its target; the tests only pass plain files
    // and folders here.
    ASSERT_EQ(::lchown(Native(path).constData(), kOtherUser, kOtherUser), 0) << path.toStdString();
}

void Symlink(const QString &target, const QString &link)
{
    ASSERT_EQ(::symlink(Native(target).constData(), Native(link).constData()), 0) << link.toStdString();
}

// "trusted", or the reason, the item and its owner and mode as the refusal names them.
QString Describe(const std::optional<UntrustedItem> &item, const QString &root)
{
    // An empty optional means nothing on the way was refused.
    if (!item)
        return QStringLiteral("trusted");
    // Indexed by the integer value of Reason, so this order must match the order of the enum.
    static const char *const reasons[] = {"owner", "writable", "link", "missing", "unreadable"};
    QString path = item->path;
    // Replacing the TempFolder path with "T" keeps the expected texts independent of where the
    // folder was made.
    path.replace(root, QStringLiteral("T"));
    QString text = QString::fromLatin1(reasons[int(item->reason)]) + QLatin1Char(' ') + path;
    // The expected texts for missing and unreadable items carry no owner or mode.
    if (item->reason != Reason::Missing && item->reason != Reason::Unreadable)
        text += QLatin1Char(' ') + item->owner + QLatin1Char(' ') + item->ModeText();
    return text;
}

// T (the test's folder, root's, 0755) holds stage/ with a.dll and sub/b.dll, all root's
// and writable by nobody else, and host/ with zav.hvk.
class UntrustedItemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QX_REQUIRE_ROOT("ownership by another user needs chown");
        // Two tests call SetUp again before each case, to put the modes back after the previous
        // case; owners are reset separately in those loops.
        WriteBytes(T("stage/a.dll"), "a");
        WriteBytes(T("stage/sub/b.dll"), "b");
        WriteBytes(T("host/zav.hvk"), "<x/>");
        for (const char *folder : {"", "stage", "stage/sub", "host"})
            Chmod(T(folder), 0755);
        for (const char *file : {"stage/a.dll", "stage/sub/b.dll", "host/zav.hvk"})
            Chmod(T(file), 0644);
    }

    QString T(const QString &relative) const
    {
        // An empty relative path stands for the folder itself.
        return relative.isEmpty() ? m_temp.Path() : m_temp.File(relative);
    }
    QString Find(const QString &relative, TrustedItemRole role) const
    {
        return Describe(FindUntrustedItem(T(relative), role), m_temp.Path());
    }
    QString FindInTree(const QString &relative) const
    {
        return Describe(FindUntrustedItemInTree(T(relative)), m_temp.Path());
    }

    TempFolder m_temp;
};

} // namespace

TEST_F(UntrustedItemTest, RunMaterialAndTheFoldersAboveIt)
{
    // For run material, any link on the path is refused. A folder above may be group-writable or
    // sticky and world-writable, but not plainly world-writable, while the item itself may be
    // neither. A missing folder above is reported at its own path, but a file standing where a
    // folder is needed reports the whole path as missing.
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString item;
        QString expected;
    } cases[] = {
        {"all root's", [] {}, "stage", "trusted"},
        {"a staged file", [] {}, "stage/sub/b.dll", "trusted"},
        {"item owned by another user", [&] { GiveToOtherUser(T("stage")); }, "stage", "owner T/stage nobody 0755"},
        {"item writable by all", [&] { Chmod(T("stage"), 0777); }, "stage", "writable T/stage root 0777"},
        {"item writable by its group", [&] { Chmod(T("stage"), 0775); }, "stage", "writable T/stage root 0775"},
        {"file writable by its group", [&] { Chmod(T("stage/a.dll"), 0664); }, "stage/a.dll",
         "writable T/stage/a.dll root 0664"},
        {"folder above writable by all", [&] { Chmod(T(""), 0777); }, "stage", "writable T root 0777"},
        {"folder above writable by its group", [&] { Chmod(T(""), 0775); }, "stage", "trusted"},
        {"folder above sticky", [&] { Chmod(T(""), 01777); }, "stage", "trusted"},
        {"sticky above, but the item writable", [&] { Chmod(T(""), 01777); Chmod(T("stage"), 01777); }, "stage",
         "writable T/stage root 1777"},
        {"folder above owned by another user", [&] { GiveToOtherUser(T("")); }, "stage/a.dll", "owner T nobody 0755"},
        {"link at the item", [&] { Symlink(T("stage"), T("stage-link")); }, "stage-link",
         "link T/stage-link root 0777"},
        {"link on the way", [&] { Symlink(T(""), T("stage/up")); }, "stage/up/stage/a.dll",
         "link T/stage/up root 0777"},
        {"missing item", [] {}, "stage/absent.dll", "missing T/stage/absent.dll"},
        {"missing folder above", [] {}, "absent/a.dll", "missing T/absent"},
        {"a file in place of a folder above", [] {}, "stage/a.dll/x", "missing T/stage/a.dll/x"},
    };
    for (const Case &c : cases) {
        // SetUp resets only the modes, so the end of each pass also removes the links and gives T
        // and stage back to uid and gid 0.
        SetUp();
        c.arrange();
        EXPECT_EQ(Find(c.item, TrustedItemRole::RunMaterial), c.expected) << c.name;
        QFile::remove(T("stage-link"));
        QFile::remove(T("stage/up"));
        Chmod(T(""), 0755);
        ASSERT_EQ(::chown(Native(T("")).constData(), 0, 0), 0);
        ASSERT_EQ(::chown(Native(T("stage")).constData(), 0, 0), 0);
    }
}

TEST_F(UntrustedItemTest, PlacesOfWorkNeedOnlyTrustedFoldersAbove)
{
    // open is world-writable and open/host below it is not, for the cases that lead a link through
    // open.
    QDir().mkpath(T("open/host"));
    Chmod(T("open"), 0777);
    Chmod(T("open/host"), 0755);
    // For a place of work, links are followed, whether absolute or relative, and the folders on
    // the way to the target are checked. The item itself and a missing document pass, but a
    // missing folder above does not. A link that points to itself ends as unreadable.
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString item;
        QString expected;
    } cases[] = {
        {"host folder writable by another user", [&] { GiveToOtherUser(T("host")); Chmod(T("host"), 0777); }, "host",
         "trusted"},
        {"document in such a host folder", [&] { GiveToOtherUser(T("host")); }, "host/zav.hvk",
         "owner T/host nobody 0755"},
        {"document missing", [] {}, "host/absent.hvk", "trusted"},
        {"host folder missing above", [] {}, "absent/host", "missing T/absent"},
        {"a link of root's on the way is followed", [&] { Symlink(T("host"), T("host-link")); }, "host-link/zav.hvk",
         "trusted"},
        {"and the folders on the way to its target are checked", [&] { Symlink(T("open/host"), T("host-link")); },
         "host-link/zav.hvk", "writable T/open root 0777"},
        {"a relative link back up", [&] { Symlink(QStringLiteral("../host"), T("open/host/up")); },
         "open/host/up/zav.hvk", "writable T/open root 0777"},
        {"a link loop", [&] { Symlink(T("loop"), T("loop")); }, "loop/x", "unreadable T/loop"},
    };
    // No SetUp here: the cases change only host's owner and mode and add links, so those alone are
    // undone after each case.
    for (const Case &c : cases) {
        c.arrange();
        EXPECT_EQ(Find(c.item, TrustedItemRole::PlaceOfWork), c.expected) << c.name;
        QFile::remove(T("host-link"));
        QFile::remove(T("open/host/up"));
        QFile::remove(T("loop"));
        Chmod(T("host"), 0755);
        ASSERT_EQ(::chown(Native(T("host")).constData(), 0, 0), 0);
    }
}

TEST_F(UntrustedItemTest, TreeWalkFindsTheFirstUntrustedEntryBelow)
{
    // The walk also checks the given folder and the folders above it. A link below is refused
    // whatever it points to, and owners and modes are judged as for a single item.
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString expected;
    } cases[] = {
        {"all root's", [] {}, "trusted"},
        {"a file of another user deep down", [&] { GiveToOtherUser(T("stage/sub/b.dll")); },
         "owner T/stage/sub/b.dll nobody 0644"},
        {"a group-writable file", [&] { Chmod(T("stage/a.dll"), 0664); }, "writable T/stage/a.dll root 0664"},
        {"a subfolder writable by all", [&] { Chmod(T("stage/sub"), 0777); }, "writable T/stage/sub root 0777"},
        {"a link below", [&] { Symlink(QStringLiteral("/etc/passwd"), T("stage/sub/passwd")); },
         "link T/stage/sub/passwd root 0777"},
        {"the folder itself", [&] { Chmod(T("stage"), 0757); }, "writable T/stage root 0757"},
        {"a folder above", [&] { Chmod(T(""), 0777); }, "writable T root 0777"},
    };
    for (const Case &c : cases) {
        SetUp();
        c.arrange();
        EXPECT_EQ(FindInTree(QStringLiteral("stage")), c.expected) << c.name;
        QFile::remove(T("stage/sub/passwd"));
        // Gives b.dll back to root after each case; SetUp at the start of the next pass resets the
        // modes.
        ASSERT_EQ(::chown(Native(T("stage/sub/b.dll")).constData(), 0, 0), 0);
    }
}

TEST(UntrustedItem, ModeTextHasFourOctalDigits)
{
    UntrustedItem item;
    // ModeText always prints four octal digits, the first for the bits above 0777: 01777 gives
    // "1777" and 0640 gives "0640".
    item.mode = 01777;
    EXPECT_EQ(item.ModeText(), QStringLiteral("1777"));
    item.mode = 0640;
    EXPECT_EQ(item.ModeText(), QStringLiteral("0640"));
}
