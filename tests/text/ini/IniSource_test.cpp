// Finding the sections of a loaded file: which lines are headers, in every encoding,
// and what becomes of the lines between them.
#include "common/HVException.h"
#include "support/TestSupport.h"
#include "text/ini/TBigIniFile.h"

#include <QFile>
#include <gtest/gtest.h>

using testsupport::TempFolder;
using testsupport::Utf16;
using testsupport::WriteBytes;

namespace {

struct HeaderCase
{
    const char *name;
    QByteArray bytes;
    QStringList sections;
    const char *section, *key, *expected; // one value that shows where the lines went
};

TEST(IniSource, HeaderLines)
{
    const HeaderCase cases[] = {
        {"brackets inside values", "[A]\nk=[B]\nx=a[b]\n[C]\n", {"A", "C"}, "A", "x", "a[b]"},
        {"a header led by CR and NUL", QByteArray("[A]\n\r\0[B]\r\nk=2\n", 15), {"A", "B"}, "B", "k", "2"},
        {"CR and NUL inside the brackets' line", QByteArray("[A\r]\r\r\nk=3\n[\0]\nk=4\n", 19), {"A", ""}, "", "k", "4"},
        {"a blank after the bracket", "[A]\nk=1\n[B] \nj=2\n", {"A"}, "A", "j", "2"},
        {"text before the bracket", "[A]\nk=1\nx[B]\nj=2\n", {"A"}, "A", "j", "2"},
        {"only an opening bracket", "[A]\n[\n[]\nk=5\n", {"A", ""}, "", "k", "5"},
        {"the last line a header without LF", "[A]\nk=1\n[B]", {"A", "B"}, "A", "k", "1"},
        {"lines before the first header", "k=0\n[A]\nk=1\n", {"A"}, "A", "k", "1"},
        // In a UTF-8 file a line that is not UTF-8 is empty: no header, and the lines
        // after it stay in the section before.
        {"invalid UTF-8 header", "\xEF\xBB\xBF[A]\nk=1\n[\xFF]\nj=2\n", {"A"}, "A", "j", "2"},
        // Without a mark the same byte is a Windows-1252 character of a valid name.
        {"8-bit header", "[A]\nk=1\n[\xFF]\nj=2\n", {"A", QStringLiteral("ÿ")}, "\xC3\xBF", "j", "2"},
        {"UTF-16 LE", "\xFF\xFE" + Utf16(QStringLiteral("[A]\r\nk=1\r\n\r[B]\r\nk=2\r\n"), false), {"A", "B"}, "B",
         "k", "2"},
        {"UTF-16 BE, odd last byte", QByteArray("\xFE\xFF") + Utf16(QStringLiteral("[A]\nk=1\n[B]\nk=2"), true) + "x",
         {"A", "B"}, "B", "k", "2"},
        {"empty file", "", {}, "A", "k", "default"},
        {"only a mark", "\xEF\xBB\xBF", {}, "A", "k", "default"},
    };
    TempFolder folder;
    const QString path = folder.File("h.ini");
    for (const HeaderCase &c : cases) {
        WriteBytes(path, c.bytes);
        TBigIniFile ini(path, false);
        QStringList sections;
        ini.ReadSections(sections);
        EXPECT_EQ(sections, c.sections) << c.name;
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), c.key, "default"), QString::fromUtf8(c.expected))
            << c.name;
    }
}

TEST(IniSource, LoadOptionsAreThoseOfTheLoad)
{
    // Sections find their lines only when first used; the options in force when the
    // file was read decide how, not the options at that later moment.
    TempFolder folder;
    const QString path = folder.File("o.ini");
    WriteBytes(path, "[S]\n; note\nk = \"v\"  \n");
    TBigIniFile edited(QString(), false);
    edited.TrimAroundEquals = edited.StripQuotes = edited.TrimTrailing = edited.HasComments = true;
    edited.LoadFile(path);
    edited.TrimAroundEquals = edited.StripQuotes = edited.TrimTrailing = edited.HasComments = false;
    QStringList lines;
    edited.ReadSectionValues("S", lines);
    EXPECT_EQ(lines, QStringList{"k=\"v\""});

    TBigIniFile plain(QString(), false);
    plain.LoadFile(path);
    plain.TrimAroundEquals = plain.StripQuotes = plain.TrimTrailing = plain.HasComments = plain.KeyLinesOnly = true;
    lines.clear();
    plain.ReadSectionValues("S", lines);
    EXPECT_EQ(lines, (QStringList{"; note", "k = \"v\"  "}));
}

TEST(IniSource, DocumentBeyondTwoGigabytesIsRefused)
{
    // A sparse file: the size is refused before anything is read.
    TempFolder folder;
    const QString path = folder.File("huge.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64(1) << 31));
    file.close();
    try {
        TBigIniFile ini(path, false);
        ADD_FAILURE() << "a 2 GiB document was loaded";
    } catch (const HVException &e) {
        EXPECT_EQ(e.WideMessage(), QStringLiteral("Cannot open file ") + path);
    }
}

} // namespace
