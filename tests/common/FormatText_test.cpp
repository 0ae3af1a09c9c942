/*
 * Table-driven check of FormatText: each case fills the %s and %d placeholders of a pattern from a
 * list of values, left to right, and compares the whole result. The cases pin down that inserted
 * values are never searched again, %% becomes one percent sign, unknown letters and placeholders
 * without a value stay as written, and surplus values are dropped.
 */
#include "common/FormatText.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase
{
    const char *name;
    const char *pattern;
    QStringList values;
    const char *expected;
};

const FormatCase kCases[] = {
    {"one text", "Datei %s angelegt", {"a.txt"}, "Datei a.txt angelegt"},
    {"number then text in order", "%d Dateien in %s", {"3", "/opt"}, "3 Dateien in /opt"},
    {"text then number in order", "Fehler %d (%s)!", {"5", "kaputt"}, "Fehler 5 (kaputt)!"},
    // The first value holds a placeholder; it must not take the second value.
    {"inserted text is not searched again", "%s und %s", {"%s", "b"}, "%s und b"},
    {"inserted %d is not searched again", "%s/%d", {"%d%s", "7"}, "%d%s/7"},
    {"percent sign doubled", "%d %%", {"57"}, "57 %"},
    {"placeholder without value stays", "%s und %s", {"a"}, "a und %s"},
    {"values beyond placeholders ignored", "nur %s", {"a", "b"}, "nur a"},
    {"other letters are no placeholders", "%x %1 %", {"a"}, "%x %1 %"},
    {"no values", "Datei %s", {}, "Datei %s"},
};

TEST(FormatText, FillsPlaceholdersInOrder)
{
    // The case name goes into the failure message, so a failing row can be found without its
    // index.
    for (const FormatCase &c : kCases)
        EXPECT_EQ(FormatText(QString::fromUtf8(c.pattern), c.values), QString::fromUtf8(c.expected)) << c.name;
}

} // namespace
