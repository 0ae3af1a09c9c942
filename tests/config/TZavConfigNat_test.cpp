/*
 * Tests TZavConfigNat, which holds a main document plus further documents attached under a key
 * prefix, sends each key to one of them, and adds typed reads and writes on top: paths, numbers,
 * booleans, fonts, rectangles, plugin lists and subtree copies. Each test gets a fresh temporary
 * folder whose main document Zav.hvk is created by Load. Raised errors are compared as message
 * text through ErrorOf. Messages meant for the user are caught by HookRecorder.
 */
#include "common/HVException.h"
#include "config/ConfigTestSupport.h"
#include "config/TZavConfigNat.h"
#include "support/TestSupport.h"
#include "text/ini/TFont.h"

#include <gtest/gtest.h>

using namespace testsupport;
using namespace configtest;

namespace {

// Every read or write made before a main document is loaded raises with this text.
const QString kNotLoaded = QStringLiteral("Programmfehler: Dem Konfigurationsobjekt wurde noch keine Konfigurationsdatei zugewiesen");

class RouterTest : public ::testing::Test
{
protected:
    // Members are initialised in declaration order, so folder already exists when mainPath is
    // built from it.
    TempFolder folder;
    QString mainPath = folder.File(QStringLiteral("Zav.hvk"));
    TZavConfigNat router;
    // A failed ASSERT here only returns from Load. The calling test goes on, with the failure
    // recorded.
    void Load() { ASSERT_TRUE(router.LoadFromFile(mainPath, true)); }
};

TEST_F(RouterTest, NothingLoaded)
{
    EXPECT_FALSE(router.IsLoaded());
    // With no document loaded, CheckReadOnly answers false instead of raising.
    EXPECT_FALSE(router.CheckReadOnly(true));
    EXPECT_EQ(ErrorOf([&] { router.ReadString(QStringLiteral("A"), QString()); }), kNotLoaded);
    EXPECT_EQ(ErrorOf([&] { router.WriteValue(QStringLiteral("A"), QStringLiteral("n"), QString()); }), kNotLoaded);
    // An empty name fails quietly with false, while the name containing "?" on the next line
    // raises.
    EXPECT_FALSE(router.LoadFromFile(QString(), true));
    EXPECT_FALSE(router.IsLoaded());
    EXPECT_EQ(ErrorOf([&] { router.LoadFromFile(QStringLiteral("a?.hvk"), false); }), QString::fromUtf8("Ungültiger Dateiname übergeben"));
    // In this build both DLL-only calls raise whatever argument they get.
    EXPECT_EQ(ErrorOf([&] { router.SetDllUTF8Mode(true); }), QStringLiteral("Funktion: SetDllUTF8Mode kann in Exe nicht verwendet werden"));
    EXPECT_EQ(ErrorOf([&] { router.SetDllCallBackFunction(nullptr); }),
              QStringLiteral("Funktion: SetDllCallBackFunction kann in Exe nicht verwendet werden"));
    EXPECT_TRUE(ErrorOf([&] { router.OpenUserSettings(QStringLiteral("x")); }).contains(QStringLiteral("nicht unterstützt")));
}

TEST_F(RouterTest, KeysGoToTheDocumentWithTheLongestFittingPrefix)
{
    Load();
    const QString userPath = folder.File(QStringLiteral("user.hvk"));
    ASSERT_TRUE(router.AddDocument(QStringLiteral("USER"), userPath, true));
    // Routing is a plain, case-sensitive string prefix test. "USERS\\X" starts with "USER" and
    // goes to user.hvk, while lower-case "user\\X" falls back to the main document.
    const struct { const char *key; const char *document; } cases[] = {
        {"USER\\X", "user.hvk"}, {"USERS\\X", "user.hvk"}, {"Security\\X", "Zav.hvk"}, {"user\\X", "Zav.hvk"}};
    for (const auto &c : cases)
        EXPECT_TRUE(router.GetDocumentFileName(QString::fromUtf8(c.key)).endsWith(QString::fromUtf8(c.document))) << c.key;
    // The write lands only in the document its key routes to.
    router.WriteString(QStringLiteral("USER\\X"), QStringLiteral("u"));
    EXPECT_TRUE(ReadBytes(userPath).contains("<USER>"));
    EXPECT_FALSE(ReadBytes(mainPath).contains("<USER>"));

    // Disabling a prefix sends its keys back to the main document. A name that matches no added
    // prefix exactly, such as "USE", returns false.
    EXPECT_TRUE(router.SetDocumentDisabled(QStringLiteral("USER"), true));
    EXPECT_FALSE(router.SetDocumentDisabled(QStringLiteral("USE"), true));
    for (const auto &c : cases)
        EXPECT_TRUE(router.GetDocumentFileName(QString::fromUtf8(c.key)).endsWith(QStringLiteral("Zav.hvk"))) << c.key;
    // Once the empty prefix is disabled as well, even key A has no document to fall back to and
    // the read raises.
    router.SetDocumentDisabled(QString(), true);
    EXPECT_FALSE(ErrorOf([&] { router.ReadString(QStringLiteral("A"), QString()); }).isEmpty());

    // A document that fails to load is not added.
    WriteBytes(folder.File(QStringLiteral("bad.hvk")), "<?xml version=\"1.0\"?><HALVREN><A></B></HALVREN>");
    HookRecorder hooks;
    // With false the load failure only comes back as the return value. With true it raises, naming
    // the file without its folder.
    EXPECT_FALSE(router.AddDocument(QStringLiteral("BAD"), folder.File(QStringLiteral("bad.hvk")), false));
    EXPECT_EQ(ErrorOf([&] { router.AddDocument(QStringLiteral("BAD"), folder.File(QStringLiteral("bad.hvk")), true); }),
              QStringLiteral("Fehler in Datei: bad.hvk"));
}

TEST_F(RouterTest, PathsAreKeptRelativeToTheDocumentFolder)
{
    Load();
    const QString base = folder.Path();
    // Relative paths in either separator style are resolved against the main document's folder.
    // Drive paths, UNC paths and absolute paths come back unchanged, and an empty path stays
    // empty.
    const struct { const char *path; QString expanded; } cases[] = {
        {"img\\a.png", base + QStringLiteral("/img/a.png")},
        {"img/a.png", base + QStringLiteral("/img/a.png")},
        {"D:\\x", QStringLiteral("D:\\x")},
        {"\\\\srv\\x", QStringLiteral("\\\\srv\\x")},
        {"/abs/x", QStringLiteral("/abs/x")},
        {"", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(router.ExpandPath(QStringLiteral("K"), QString::fromUtf8(c.path)), c.expanded) << c.path;
    EXPECT_EQ(router.RelativePath(QStringLiteral("K"), base + QStringLiteral("/img/a.png")), QStringLiteral("img/a.png"));
    // The base prefix is compared case-sensitively, so an upper-cased folder is not taken as the
    // base and the path comes back whole.
    EXPECT_EQ(router.RelativePath(QStringLiteral("K"), base.toUpper() + QStringLiteral("/img/a.png")), base.toUpper() + QStringLiteral("/img/a.png"));
    EXPECT_EQ(router.RelativePath(QStringLiteral("K"), QStringLiteral("/elsewhere/a.png")), QStringLiteral("/elsewhere/a.png"));

    // WritePath stores the relative form, which ReadString shows. ReadPath expands it again to the
    // full path.
    router.WritePath(QStringLiteral("P"), base + QStringLiteral("/img/a.png"));
    EXPECT_EQ(router.ReadString(QStringLiteral("P"), QString()), QStringLiteral("img/a.png"));
    EXPECT_EQ(router.ReadPath(QStringLiteral("P"), QString()), base + QStringLiteral("/img/a.png"));
    // Each list item is made relative on its own. "/b" lies outside the base and is stored as
    // given.
    router.WritePathList(QStringLiteral("L"), {base + QStringLiteral("/a"), QStringLiteral("/b")});
    QStringList list;
    router.ReadStringList(QStringLiteral("L"), list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QStringLiteral("/b")}));
    router.ReadPathList(QStringLiteral("L"), list);
    EXPECT_EQ(list, (QStringList{base + QStringLiteral("/a"), QStringLiteral("/b")}));

    // An explicit base folder replaces the document folder in both directions. The trailing slash
    // given here does not double up: "x" expands to "/data/base/x".
    router.SetBaseFolder(QStringLiteral("/data/base/"));
    EXPECT_EQ(router.ExpandPath(QStringLiteral("K"), QStringLiteral("x")), QStringLiteral("/data/base/x"));
    EXPECT_EQ(router.RelativePath(QStringLiteral("K"), QStringLiteral("/data/base/x")), QStringLiteral("x"));
}

TEST_F(RouterTest, NumbersFontsRectanglesAndPlugins)
{
    Load();
    // Floats are written with a dot.
    router.WriteFloat(QStringLiteral("F"), 1.5);
    EXPECT_EQ(router.ReadString(QStringLiteral("F"), QString()), QStringLiteral("1.5"));
    router.WriteString(QStringLiteral("G"), QStringLiteral("2,25"));
    // Reading takes a comma as the decimal separator, so "2,25" gives 2.25. Text that is no number
    // ("abc") gives the default.
    EXPECT_DOUBLE_EQ(router.ReadFloat(QStringLiteral("G"), 0), 2.25);
    router.WriteString(QStringLiteral("H"), QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(router.ReadFloat(QStringLiteral("H"), 9.5), 9.5);
    router.WriteFloatValue(QStringLiteral("V"), QStringLiteral("f"), 0.125);
    EXPECT_DOUBLE_EQ(router.ReadFloatValue(QStringLiteral("V"), QStringLiteral("f"), 0), 0.125);
    // Each of these strings reads as true, including "x". The strings in the next loop read as
    // false even when the default is true.
    for (const char *yes : {"1", "J", "true", "Wahr", "x", "Y"}) {
        router.WriteValue(QStringLiteral("V"), QStringLiteral("b"), QString::fromLatin1(yes));
        EXPECT_TRUE(router.ReadBoolValue(QStringLiteral("V"), QStringLiteral("b"), false)) << yes;
    }
    for (const char *no : {"0", "n", "False", "2"}) {
        router.WriteValue(QStringLiteral("V"), QStringLiteral("b"), QString::fromLatin1(no));
        EXPECT_FALSE(router.ReadBoolValue(QStringLiteral("V"), QStringLiteral("b"), true)) << no;
    }
    router.WriteBoolValue(QStringLiteral("V"), QStringLiteral("c"), true);
    // A true written with WriteBoolValue is stored as "1".
    EXPECT_EQ(router.ReadValue(QStringLiteral("V"), QStringLiteral("c")), QStringLiteral("1"));

    TFont font;
    // A font that was never written reads back as the defaults: Arial, 8 points, black, charset 1.
    router.ReadFont(QStringLiteral("Win"), font, nullptr);
    EXPECT_EQ(font.Font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(font.Font.pointSize(), 8);
    EXPECT_EQ(font.Color, clBlack);
    EXPECT_EQ(font.Charset, 1);
    font.Font.setFamily(QStringLiteral("DejaVu Sans"));
    font.Font.setPointSize(11);
    font.Font.setBold(true);
    font.Font.setStrikeOut(true);
    font.Color = clWindowText;
    font.Pitch = 2;
    router.WriteFont(QStringLiteral("Win"), font);
    // Bold plus strike-out, with no italic, is stored as the style number 9.
    EXPECT_EQ(router.ReadKeyInteger(QStringLiteral("Win\\TFont\\Style"), 0), 9);
    // A colour that has a name is stored by that name rather than as a number.
    EXPECT_EQ(router.ReadString(QStringLiteral("Win\\TFont\\Color"), QString()), QStringLiteral("clWindowText"));
    TFont back;
    router.ReadFont(QStringLiteral("Win"), back, nullptr);
    EXPECT_EQ(back.Font.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(back.Font.pointSize(), 11);
    EXPECT_TRUE(back.Font.bold() && back.Font.strikeOut() && !back.Font.italic());
    EXPECT_EQ(back.Color, clWindowText);
    EXPECT_EQ(back.Pitch, 2);

    const TZavRect given{1, 2, 3, 4};
    // A rectangle that was never written returns the given default.
    EXPECT_EQ(router.ReadRect(QStringLiteral("Win"), given), given);
    router.WriteRect(QStringLiteral("Win"), TZavRect{10, 20, 30, 40});
    EXPECT_EQ(router.ReadRect(QStringLiteral("Win"), given), (TZavRect{10, 20, 30, 40}));
    // The rectangle goes into child TRect0 of a Rect element with Count 0, its attributes in
    // ordinal order.
    EXPECT_TRUE(ReadBytes(mainPath).contains("<Rect Count=\"0\">\r\n<TRect0 Bottom=\"40\" Left=\"10\" Right=\"30\" Top=\"20\"></TRect0>"));

    router.WriteValue(QStringLiteral("Security\\Plugin"), QStringLiteral("Count"), QStringLiteral("2"));
    router.WriteString(QStringLiteral("Security\\Plugin\\Plug1\\PluginName"), QStringLiteral("first"));
    QStringList names{QStringLiteral("kept")};
    // ReadPluginNames appends to the list instead of replacing it. It adds one entry per counted
    // plugin, and an empty entry where no Plug2 element exists.
    router.ReadPluginNames(&names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("kept"), QStringLiteral("first"), QString()}));
    router.WriteValue(QStringLiteral("Security\\Plugin"), QStringLiteral("Count"), QStringLiteral("x"));
    // A Count that is not a number reads as zero plugins.
    EXPECT_EQ(router.ReadPluginCount(), 0);
}

TEST_F(RouterTest, CopyAndCompareSubtrees)
{
    Load();
    // The four writes share one bracket and reach the file together at EndUpdate.
    router.BeginUpdate();
    router.WriteString(QStringLiteral("K"), QStringLiteral("top"));
    router.WriteValue(QStringLiteral("K\\A"), QStringLiteral("n"), QStringLiteral("1|2"));
    router.WriteKeyInteger(QStringLiteral("K\\A\\B"), 5);
    router.WriteStringList(QStringLiteral("K\\C"), {QStringLiteral("x"), QStringLiteral("y")});
    router.EndUpdate();

    TZavConfigNat other;
    // A second router with its own main document, so the copies below go between separate files.
    ASSERT_TRUE(other.LoadFromFile(folder.File(QStringLiteral("other.hvk")), true));
    other.WriteString(QStringLiteral("K\\Old"), QStringLiteral("old"));
    // Before the copy, other holds K\Old and lacks every key of the source, so the subtrees
    // differ.
    EXPECT_FALSE(other.KeysEqual(router, QStringLiteral("K")));
    // The copy replaces other's K subtree, which drops K\Old. Otherwise the child check in the
    // loop below would keep the two unequal.
    other.CopyKeysFrom(router, QStringLiteral("K"));
    EXPECT_TRUE(other.KeysEqual(router, QStringLiteral("K")));
    EXPECT_EQ(other.ReadValue(QStringLiteral("K\\A"), QStringLiteral("n")), QStringLiteral("1|2"));

    // Each change touches one aspect of the subtree: an element's text, an added attribute (even
    // one with an empty value), or an added child key.
    const struct { const char *name; std::function<void()> change; } differences[] = {
        {"payload", [&] { other.WriteKeyInteger(QStringLiteral("K\\A\\B"), 6); }},
        {"attribute", [&] { other.WriteValue(QStringLiteral("K\\A"), QStringLiteral("m"), QString()); }},
        {"child", [&] { other.WriteString(QStringLiteral("K\\A\\Z"), QString()); }},
    };
    for (const auto &d : differences) {
        // Copying again before each change restores equality, so each case sees only its own
        // difference.
        other.CopyKeysFrom(router, QStringLiteral("K"));
        d.change();
        EXPECT_FALSE(other.KeysEqual(router, QStringLiteral("K"))) << d.name;
        // The comparison is made in both directions, so an extra item counts whichever side holds
        // it.
        EXPECT_FALSE(router.KeysEqual(other, QStringLiteral("K"))) << d.name;
    }
}

TEST_F(RouterTest, ReadOnlyMainDocumentIsReported)
{
    WriteBytes(mainPath, "<?xml version=\"1.0\"?>\r\n<HALVREN Version=\"1.1\">\r\n</HALVREN>\r\n");
    // Only the owner may read, so the main document loads as read-only.
    QFile::setPermissions(mainPath, QFile::ReadOwner);
    Load();
    HookRecorder hooks;
    // Both calls report true. Only the call with true shows the message through the hooks.
    EXPECT_TRUE(router.CheckReadOnly(false));
    EXPECT_TRUE(HookRecorder::messages.isEmpty());
    EXPECT_TRUE(router.CheckReadOnly(true));
    EXPECT_EQ(HookRecorder::messages,
              QStringList{QString::fromUtf8("Die Projekt-Konfigurationsdatei ist scheibgeschützt!\r\nEs sind keine Änderungen möglich.")});
}

} // namespace
