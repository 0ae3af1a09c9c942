/*
 * Checks TCommaSeparatedInfo, which keeps a list of text fields and turns it into one
 * comma-separated line and back, and TCSIFont, which applies such a line to a TFont. Quoting on
 * output and loose parsing on input are both covered, as are typed boolean and integer fields.
 */
#include "text/ini/TCommaSeparatedInfo.h"
#include "text/ini/TCSIFont.h"

#include <gtest/gtest.h>

namespace {

TEST(TCommaSeparatedInfo, CommaTextBothWays)
{
    // A field is quoted when it contains a blank, comma, quote or control character, or when it is
    // the only field and empty; inner quotes are doubled. A trailing empty field after others
    // stays bare, as in "a,".
    struct Case { const char *name; QStringList fields; QString text; } cases[] = {
        {"plain", {"a", "b", "c"}, "a,b,c"},
        {"empty fields", {"a", "", "", "d"}, "a,,,d"},
        {"single empty field", {""}, "\"\""},
        {"blank and comma quoted", {"x y", "1,2"}, "\"x y\",\"1,2\""},
        {"quotes doubled", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {"control character", {QStringLiteral("a\tb")}, "\"a\tb\""},
        {"trailing empty", {"a", ""}, "a,"},
    };
    for (const Case &c : cases) {
        TCommaSeparatedInfo info;
        for (int i = 0; i < c.fields.size(); ++i)
            info.SetField(i, c.fields[i]);
        EXPECT_EQ(info.CommaText(), c.text) << c.name;
        EXPECT_EQ(TCommaSeparatedInfo(c.text).Fields(), c.fields) << c.name;
    }
}

TEST(TCommaSeparatedInfo, ReadingLooseText)
{
    // Leading blanks are skipped and unquoted blanks separate fields. A missing closing quote ends
    // at the end of the text, and text right after a closing quote starts a new field.
    struct Case { const char *text; QStringList fields; } cases[] = {
        {"", {}},
        {"  a b ,c", {"a", "b", "c"}},       // unquoted blanks separate too
        {"\"open", {"open"}},                 // missing closing quote
        {"\"ab\"cd,e", {"ab", "cd", "e"}},
        {", ,", {"", "", ""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCommaSeparatedInfo(QString::fromUtf8(c.text)).Fields(), c.fields) << c.text;
}

TEST(TCommaSeparatedInfo, FieldsBeyondTheEndAndTyped)
{
    TCommaSeparatedInfo info;
    // Setting a field beyond the end pads the gap with empty fields, and reading beyond the end
    // gives an empty string.
    info.SetField(3, "x");
    EXPECT_EQ(info.Fields(), (QStringList{"", "", "", "x"}));
    EXPECT_EQ(info.Field(10), "");
    info.SetBoolField(0, true);
    info.SetBoolField(1, false);
    info.SetIntegerField(2, -7);
    EXPECT_TRUE(info.BoolField(0));
    EXPECT_FALSE(info.BoolField(1));
    EXPECT_FALSE(TCommaSeparatedInfo("1 ").BoolField(1));
    EXPECT_FALSE(TCommaSeparatedInfo("\"1 \"").BoolField(0)); // only exactly "1"
    EXPECT_EQ(info.IntegerField(2, 0), -7);
    EXPECT_EQ(info.IntegerField(3, 5), 5);
}

TEST(TCSIFont, MissingFieldsKeepTheFontsOwnSizeAndName)
{
    TFont font;
    font.Font.setFamily("Arial");
    font.Font.setPointSize(9);
    font.Font.setItalic(true);
    // An empty family and a non-numeric size leave the font's own values. Italic is cleared
    // because its field is absent, and the colour falls to 0.
    TCSIFont(QStringLiteral(",x")).ApplyTo(font);
    EXPECT_EQ(font.Font.family(), "Arial");
    EXPECT_EQ(font.Font.pointSize(), 9);
    EXPECT_FALSE(font.Font.italic()); // style fields are set only when exactly "1"
    EXPECT_EQ(font.Color, 0);
}

} // namespace
