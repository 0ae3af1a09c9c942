/*
 * Tests TZavMultiSprache, which holds one text per language code plus a separate default text. The
 * tests check that codes match without regard to letter case, how MergeNonEmpty, MergeFrom and
 * Assign combine two sets, and that each changing call fires OnChange with the changed object.
 */
#include "text/translation/TZavMultiSprache.h"

#include <gtest/gtest.h>

namespace {

TEST(TZavMultiSprache, CodesMatchWithoutLetterCase)
{
    TZavMultiSprache text;
    text.SetText("EN", "Setup");
    // A code differing only in case replaces the stored text instead of adding a second entry.
    text.SetText("en", "Installer");
    EXPECT_EQ(text.Count(), 1);
    EXPECT_EQ(text.GetText("En"), "Installer");
    text.SetDefault("Standard");
    EXPECT_EQ(text.GetText("FR"), ""); // never the default text
    EXPECT_EQ(text.Default(), "Standard");
}

TEST(TZavMultiSprache, MergingAndAssigning)
{
    TZavMultiSprache target;
    target.SetText("DE", "Einrichtung");
    target.SetText("EN", "Setup");
    TZavMultiSprache source;
    source.SetDefault("new default");
    source.SetText("en", "");
    source.SetText("fr", "Installation");

    TZavMultiSprache nonEmpty;
    nonEmpty.Assign(&target);
    // Source's EN text is empty, so MergeNonEmpty keeps "Setup" but still takes FR and the
    // default. Codes come back upper-case and sorted.
    nonEmpty.MergeNonEmpty(source);
    EXPECT_EQ(nonEmpty.GetText("EN"), "Setup");
    EXPECT_EQ(nonEmpty.GetText("FR"), "Installation");
    EXPECT_EQ(nonEmpty.Default(), "new default");
    EXPECT_EQ(nonEmpty.Codes(), (QStringList{"DE", "EN", "FR"}));

    // MergeFrom copies empty texts too, so EN is overwritten with "" and the count becomes 3.
    target.MergeFrom(source);
    EXPECT_EQ(target.GetText("EN"), "");
    EXPECT_EQ(target.Count(), 3);

    source.SetIsFile(true);
    TZavMultiSprache copy;
    copy.SetText("IT", "x");
    // Assign drops IT, copies source's codes in upper case, and copies the IsFile flag.
    copy.Assign(&source);
    EXPECT_TRUE(copy.IsFile());
    EXPECT_EQ(copy.Codes(), (QStringList{"EN", "FR"}));
    // Assigning from nullptr empties the texts but keeps the default.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.Default(), "new default");
    copy.MergeFrom(copy); // merging with itself is harmless
    EXPECT_EQ(copy.Count(), 0);
}

TEST(TZavMultiSprache, EveryChangeCallsOnChange)
{
    TZavMultiSprache text;
    int calls = 0;
    text.OnChange = [&](TZavMultiSprache *sender) {
        EXPECT_EQ(sender, &text);
        ++calls;
    };
    TZavMultiSprache other;
    other.SetText("DE", "x");
    text.SetText("DE", "a");
    text.SetDefault("d");
    text.SetIsFile(true);
    text.Assign(&other);
    text.MergeFrom(other);
    text.MergeNonEmpty(other);
    text.Clear();
    // Seven changing calls, each counted once.
    EXPECT_EQ(calls, 7);
    EXPECT_EQ(text.GetText("DE"), "");
}

} // namespace
