/*
 * Checks what TBiggerIniFile adds on top of plain key access: fonts stored as one comma-separated
 * value, numbered lists under a count key, and hexadecimal values. It also covers renaming keys
 * and sections, writing whole sections, and writing booleans only when they differ from a default.
 * Each test writes raw bytes to a file in a fresh temporary folder and loads from that path.
 * Several tests then destroy the object to flush it and compare the bytes, or check that rewriting
 * unchanged content leaves Changed() false.
 */
#include "common/HVException.h"
#include "support/TestSupport.h"
#include "text/ini/TBiggerIniFile.h"

#include <gtest/gtest.h>
#include <memory>

using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

class BiggerIniFileTest : public ::testing::Test
{
protected:
    QString Path() const { return m_folder.File(QStringLiteral("theme.ini")); }
    std::unique_ptr<TBiggerIniFile> Load(const QByteArray &bytes)
    {
        WriteBytes(Path(), bytes);
        return std::make_unique<TBiggerIniFile>(Path(), false);
    }

    TempFolder m_folder;
};

TEST_F(BiggerIniFileTest, FontRoundTrip)
{
    TFont written;
    written.Font.setFamily(QStringLiteral("Courier New, \"Mono\""));
    written.Font.setPointSize(11);
    written.Font.setBold(true);
    written.Font.setStrikeOut(true);
    written.Charset = 238;
    written.Pitch = 2;
    // Each colour goes through a full file round trip. The inner scope destroys the writer so it
    // flushes, and the reader then loads exactly the bytes it left.
    for (const TColor color : {clWindowText, TColor(0x00123456), TColor(-1), clBlack, TColor(0x7FFFFFFF)}) {
        written.Color = color;
        {
            auto ini = Load("");
            ini->WriteFont("Fonts", "Title", written);
        }
        auto ini = Load(ReadBytes(Path()));
        TFont read;
        ini->ReadFont("Fonts", "Title", read);
        EXPECT_EQ(read.Font.family(), written.Font.family());
        EXPECT_EQ(read.Font.pointSize(), 11);
        EXPECT_TRUE(read.Font.bold());
        EXPECT_FALSE(read.Font.italic());
        EXPECT_FALSE(read.Font.underline());
        EXPECT_TRUE(read.Font.strikeOut());
        EXPECT_EQ(read.Color, color);
        EXPECT_EQ(read.Charset, 238);
        EXPECT_EQ(read.Pitch, 2);
    }
    // The bytes show the layout for the last colour. The family is quoted with its inner quotes
    // doubled, then come the size, then 1 or empty for bold, italic, underline and strike-out. The
    // colour follows as $ and eight hex digits, and Charset and Pitch come last.
    EXPECT_EQ(ReadBytes(Path()), QByteArray("[Fonts]\r\nTitle=\"Courier New, \"\"Mono\"\"\",11,1,,,1,$7FFFFFFF,238,2\r\n"));
}

TEST_F(BiggerIniFileTest, FontColourFieldForms)
{
    // Bare digits are tried as hexadecimal first, so "255" becomes 0x255. "FFFFFFFF" parses to -1,
    // which is not taken, so it goes on to name lookup and ends as 0. Names match ignoring case,
    // and an unknown or missing field gives 0.
    struct Case { const char *value; TColor color; } cases[] = {
        {"Arial,8,,,,,clWindowText,1,0", clWindowText},
        {"Arial,8,,,,,CLRED,1,0", 0x0000FF},
        {"Arial,8,,,,,FF0000,1,0", 0xFF0000},       // digits alone are hexadecimal
        {"Arial,8,,,,,$00FF00,1,0", 0x00FF00},
        {"Arial,8,,,,,255,1,0", 0x255},             // hexadecimal first
        {"Arial,8,,,,,FFFFFFFF,1,0", 0},            // -1 goes on to the colour text, which is not one
        {"Arial,8,,,,,-1,1,0", -1},
        {"Arial,8,,,,,nonsense,1,0", 0},
        {"Arial,8", 0},
    };
    for (const Case &c : cases) {
        auto ini = Load("[F]\nf=" + QByteArray(c.value) + "\n");
        TFont font;
        ini->ReadFont("F", "f", font);
        EXPECT_EQ(font.Color, c.color) << c.value;
    }
}

TEST_F(BiggerIniFileTest, NumberedLists)
{
    auto ini = Load("[L]\nItem0=zero\nCount=3\nItem1=a\nItem2=b\nItem3=c\n"
                    "[P]\nItemCount=2\nItem5=x\n");
    QStringList target{"kept"};
    // The false flag reads the count from "Count", and the true flag below reads it from the
    // prefix plus "Count". Items are read from the given first index and appended to the target,
    // so Item0 is ignored here. Missing items take the default, so P gives Item5 and then "-" for
    // Item6.
    ini->ReadNumberedList("L", target, false, 1, "Item", "-");
    EXPECT_EQ(target, (QStringList{"kept", "a", "b", "c"}));
    target.clear();
    ini->ReadNumberedList("P", target, true, 5, "Item", "-");
    EXPECT_EQ(target, (QStringList{"x", "-"}));

    // An unchanged list rewritten leaves the document unchanged.
    ini->WriteNumberedList("L", {"a", "b", "c"}, false, 1, "Item");
    EXPECT_FALSE(ini->Changed());
    ini.reset();
    EXPECT_EQ(ReadBytes(Path()), QByteArray("[L]\nItem0=zero\nCount=3\nItem1=a\nItem2=b\nItem3=c\n"
                                            "[P]\nItemCount=2\nItem5=x\n"));

    ini = Load(ReadBytes(Path()));
    // A shorter list rewrites Count and removes the extra items, while Item0, which lies outside
    // the numbering, stays.
    ini->WriteNumberedList("L", {"n"}, false, 1, "Item");
    EXPECT_TRUE(ini->Changed());
    QStringList lines;
    ini->ReadSectionValues("L", lines);
    EXPECT_EQ(lines, (QStringList{"Item0=zero", "Count=1", "Item1=n"}));

    // Lines of other keys between the items move the items to the end: a change.
    ini = Load("[L]\nCount=2\nItem1=a\nNote=x\nItem2=b\n");
    ini->WriteNumberedList("L", {"a", "b"}, false, 1, "Item");
    EXPECT_TRUE(ini->Changed());

    // A changed item under the same count is a change.
    ini = Load("[L]\nCount=2\nItem1=a\nItem2=b\n");
    ini->WriteNumberedList("L", {"a", "x"}, false, 1, "Item");
    EXPECT_TRUE(ini->Changed());
}

TEST_F(BiggerIniFileTest, HugeCountsDoNotRunAway)
{
    auto ini = Load("[L]\nCount=2147483647\nItem1=a\n");
    QStringList target;
    // The test expects a count near the 32-bit maximum to give a bounded list rather than millions
    // of default entries.
    ini->ReadNumberedList("L", target, false, 1, "Item", "");
    EXPECT_EQ(target.first(), "a");
    EXPECT_LE(target.size(), 1000000);
    // Writing replaces the stored count with the list's own size.
    ini->WriteNumberedList("L", {"b"}, false, 1, "Item");
    QStringList lines;
    ini->ReadSectionValues("L", lines);
    EXPECT_EQ(lines, (QStringList{"Count=1", "Item1=b"}));
}

TEST_F(BiggerIniFileTest, HexValues)
{
    auto ini = Load("[H]\na=1F\nb=zz\nc=$10\n");
    EXPECT_EQ(ini->ReadHexValue("H", "a", 0), 31);
    EXPECT_EQ(ini->ReadHexValue("H", "missing", -2), -2);
    // Any non-hex character throws HVException instead of giving the default, and that includes a
    // '$' in the value, because one '$' is added before parsing.
    EXPECT_THROW(ini->ReadHexValue("H", "b", 0), HVException);
    EXPECT_THROW(ini->ReadHexValue("H", "c", 0), HVException); // "$$10"
    ini->WriteHexValue("H", "w", -2);
    ini->WriteHexValue("H", "x", 0xABC);
    // Written values are always eight upper-case hex digits, with negatives in 32-bit two's
    // complement, so -2 becomes FFFFFFFE.
    EXPECT_EQ(ini->ReadString("H", "w", ""), "FFFFFFFE");
    EXPECT_EQ(ini->ReadString("H", "x", ""), "00000ABC");
    EXPECT_EQ(ini->ReadHexValue("H", "w", 0), -2);
}

TEST_F(BiggerIniFileTest, RenamingKeysAndSections)
{
    auto ini = Load("[S]\nold=1\nother=2\n[T]\nx=1\n");
    ini->RenameKey("S", "old", "new");
    EXPECT_EQ(ini->ReadString("S", "new", "-"), "1");
    EXPECT_EQ(ini->ReadString("S", "old", "-"), "-");
    ini->RenameKey("S", "missing", "gone");
    EXPECT_FALSE(ini->ValueExists("S", "gone"));
    // letter case only: the value must survive
    ini->RenameKey("S", "other", "Other");
    EXPECT_TRUE(ini->ValueExists("S", "Other"));
    EXPECT_EQ(ini->ReadString("S", "other", "-"), "2");

    ini->RenameSection("T", "U");
    EXPECT_FALSE(ini->SectionExists("T"));
    EXPECT_EQ(ini->ReadString("u", "x", "-"), "1");
    ini.reset();
    // The renamed key sits after Other, so renaming appends a new line at the end of the section.
    EXPECT_EQ(ReadBytes(Path()), QByteArray("[S]\r\nOther=2\r\nnew=1\r\n\r\n[U]\r\nx=1\r\n"));

    ini = Load("[S]\nk=1\n");
    ini->RenameSection("S", "S");
    EXPECT_FALSE(ini->Changed());
}

TEST_F(BiggerIniFileTest, SectionValuesAndBoolsUnlessDefault)
{
    auto ini = Load("[S]\na=1\nb=2\n");
    // WriteSectionValues replaces every line of the section. Identical lines are no change, a
    // missing section is created, and keys left out of the new lines are gone.
    ini->WriteSectionValues("S", {"a=1", "b=2"});
    EXPECT_FALSE(ini->Changed());
    ini->WriteSectionValues("S", {"a=1", "b=3"});
    EXPECT_TRUE(ini->Changed());
    EXPECT_EQ(ini->ReadString("S", "b", "-"), "3");
    ini->WriteSectionValues("New", {"z=9"});
    EXPECT_EQ(ini->ReadString("New", "z", "-"), "9");
    ini->WriteSectionValues("S", {"only=1"});
    EXPECT_EQ(ini->ReadString("S", "a", "-"), "-");
    EXPECT_EQ(ini->ReadString("S", "only", "-"), "1");

    ini->WriteBoolUnlessDefault("S", "flag", true, false);
    EXPECT_EQ(ini->ReadString("S", "flag", "-"), "1");
    // Writing a value equal to the default deletes the key instead of storing it.
    ini->WriteBoolUnlessDefault("S", "flag", false, false);
    EXPECT_FALSE(ini->ValueExists("S", "flag"));
}

} // namespace
