/*
 * Checks the program theme. LoadProgramTheme reads HVTheme.ini (a [Colormap] of colour keys) and
 * HVTheme.msstyles from a folder, and ApplyProgramTheme puts the colours into the application
 * palette. GetSysColor and ThemeColor then answer per index from the map, a built-in default or
 * the platform. The fixture saves the palette in SetUp and restores it after unloading, since both
 * are application-wide, and Load writes the map before loading and applying in that order.
 */
#include "app/TFormQXUpdater.h"
#include "ui/theme/ProgramTheme.h"
#include "support/OtherProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

class ProgramThemeTest : public ::testing::Test
{
protected:
    void SetUp() override { original = QApplication::palette(); }
    void TearDown() override
    {
        UnloadProgramTheme();
        QApplication::setPalette(original);
    }
    void Load(const QByteArray &colorMap)
    {
        WriteBytes(folder.File(QStringLiteral("HVTheme.ini")), colorMap);
        LoadProgramTheme(folder.Path());
        ApplyProgramTheme();
    }

    QPalette original;
    TempFolder folder;
};

} // namespace

// Without a map nothing changes: index 31 falls to the platform, which gives 0, and index 15 reads
// the palette's button colour.
TEST_F(ProgramThemeTest, WithoutFilesTheColoursAreThePlatforms)
{
    LoadProgramTheme(folder.Path());
    ApplyProgramTheme();
    EXPECT_FALSE(ProgramColorMapLoaded());
    EXPECT_EQ(QApplication::palette(), original);
    EXPECT_EQ(GetSysColor(31), 0u) << "the platform knows no index 31";
    EXPECT_EQ(ThemeColor(15), original.color(QPalette::Button));
}

TEST_F(ProgramThemeTest, ButtonFaceFromTheColourMap)
{
    const struct {
        const char *name;
        QByteArray map;
    } cases[] = {
        {"decimal", "[Colormap]\nCOLOR_BTNFACE=65280\n"},
        {"dollar", "[Colormap]\nCOLOR_BTNFACE=$FF00\n"},
        {"0x", "[Colormap]\nCOLOR_BTNFACE=0xFF00\n"},
        {"lower case", "[colormap]\ncolor_btnface=65280\n"},
    };
    for (const auto &c : cases) {
        // Each case starts from the saved palette, so one case's green cannot pass for the next
        // one's.
        QApplication::setPalette(original);
        Load(c.map);
        ASSERT_TRUE(ProgramColorMapLoaded()) << c.name;
        // Decimal 65280, $FF00 and 0xFF00 are the same number, and section and key names match in
        // any case; index 15 is COLOR_BTNFACE, which shows as pure green in Window and Button
        // only.
        EXPECT_EQ(GetSysColor(15), 65280u) << c.name;
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0, 255, 0)) << c.name;
        EXPECT_EQ(QApplication::palette().color(QPalette::Button), QColor(0, 255, 0)) << c.name;
        EXPECT_EQ(QApplication::palette().color(QPalette::Base), original.color(QPalette::Base)) << c.name << ": others stay";
        EXPECT_EQ(QApplication::palette().color(QPalette::Text), original.color(QPalette::Text)) << c.name;
        // Once a map is loaded, an index it does not name takes a built-in default, while index 39
        // lies past the table and gets the platform's 0.
        EXPECT_EQ(GetSysColor(31), 7419904u) << c.name << ": the built-in default";
        EXPECT_EQ(GetSysColor(35), 255u) << c.name;
        EXPECT_EQ(GetSysColor(39), 0u) << c.name << ": beyond the table, the platform's answer";
    }
}

TEST_F(ProgramThemeTest, BadValuesGiveTheDefault)
{
    // Non-numeric values are skipped, so Window keeps its colour and index 31 its default, while
    // COLOR_WINDOW=123 sets index 5.
    Load("[Colormap]\nCOLOR_BTNFACE=clGreen\nCOLOR_THEMEMAIN=green\nCOLOR_WINDOW=123\n");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), original.color(QPalette::Window));
    EXPECT_EQ(GetSysColor(31), 7419904u);
    EXPECT_EQ(GetSysColor(5), 123u);
}

TEST_F(ProgramThemeTest, TheWindowPaintsItsButtonFaceGreen)
{
    Load("[Colormap]\nCOLOR_BTNFACE=65280\n");
    // StartJobOnShow is cleared so that showing the window runs no update.
    TFormQXUpdater window({QStringLiteral("qxupdater")});
    window.StartJobOnShow = false;
    window.show();
    const QImage picture = window.grab().toImage();
    // The window's background below the list and the button panel's free area.
    for (const QPoint spot : {QPoint(3, 120), QPoint(5, picture.height() - 10), QPoint(300, picture.height() - 20)})
        EXPECT_EQ(QColor(picture.pixel(spot)), QColor(0, 255, 0)) << spot.x() << "," << spot.y();
}

TEST_F(ProgramThemeTest, HostileThemeFiles)
{
    // 100000 other keys before COLOR_BTNFACE must not stop it from being read.
    QByteArray manyKeys = "[Colormap]\n";
    for (int i = 0; i < 100000; ++i)
        manyKeys += "KEY" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    manyKeys += "COLOR_BTNFACE=65280\n";
    Load(manyKeys);
    EXPECT_EQ(GetSysColor(15), 65280u);

    // 10 << 20 digits (10 MiB) make no valid number, and the key after them is still read.
    Load("[Colormap]\nCOLOR_WINDOW=" + QByteArray(10 << 20, '7') + "\nCOLOR_BTNFACE=65280\n");
    EXPECT_EQ(GetSysColor(15), 65280u);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), original.color(QPalette::Base)) << "no valid number";

    // A style sheet Qt cannot parse, and a binary visual style: neither stops anything.
    for (const QByteArray &style : {QByteArray("QWidget { color: ; {{{"), QByteArray("MZ\0\x01binary", 10)}) {
        WriteBytes(folder.File(QStringLiteral("HVTheme.msstyles")), style);
        LoadProgramTheme(folder.Path());
        ApplyProgramTheme();
        QWidget widget;
        widget.show();
        EXPECT_FALSE(widget.grab().isNull());
        // Unloaded in each pass so that each style is loaded on its own.
        UnloadProgramTheme();
    }
}

TEST_F(ProgramThemeTest, AnUnreadableColourMapIsIgnored)
{
    const QString map = folder.File(QStringLiteral("HVTheme.ini"));
    WriteBytes(map, "[Colormap]\nCOLOR_BTNFACE=65280\n");
    // Held exclusively by another process: the map cannot be read.
    {
        // The lock lasts only for this block, so the map is unreadable while loading, and
        // afterwards nothing from it may be in effect.
        auto holder = testsupport::OtherProcess::HoldingLock(map, testsupport::OtherProcess::Exclusive);
        ASSERT_TRUE(holder->Ready());
        LoadProgramTheme(folder.Path());
        ApplyProgramTheme();
    }
    EXPECT_FALSE(ProgramColorMapLoaded());
    EXPECT_EQ(QApplication::palette(), original);
}
