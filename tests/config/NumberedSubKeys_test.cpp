// Which numbered children of a key a list reads.
#include "config/NumberedSubKeys.h"

#include "config/ConfigTestSupport.h"
#include "config/TZavConfigNat.h"
#include "support/TestSupport.h"

#include <climits>
#include <gtest/gtest.h>

using namespace testsupport;

// ReadNumberedSubKeys returns the numbers N, within first to last, for which a direct child named
// plug + N exists, as the expectations below fix them.
TEST(NumberedSubKeys, OnlyChildrenThatAReadByNumberWouldFindCount)
{
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("Zav.hvk"));
    // Only "Plug" + N as QString::number writes it names entry N: other spellings are
    // elements a read of PlugN never finds.
    WriteBytes(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN><List>"
                     "<Plug0/><Plug1/><Plug01/><Plug5/><plug3/><Plug4x/><Plug/><Plug5/><Other7/>"
                     "<Plug2147483647/><Plug2147483648/><Plug99999999999/><Plug-2/>"
                     "<Sub><Plug6/></Sub></List></HALVREN>\r\n");
    TZavConfigNat config;
    // The second argument of LoadFromFile is passed as in the rest of the store's callers here;
    // the load must report success.
    ASSERT_TRUE(config.LoadFromFile(path, false));
    const QString key = QStringLiteral("List");
    const QString plug = QStringLiteral("Plug");
    const struct {
        const char *name;
        int first;
        int last;
        QList<int> numbers;
    } cases[] = {
        {"every number, ascending and once each", 0, INT_MAX, {0, 1, 5, 2147483647}},
        {"from 1", 1, INT_MAX, {1, 5, 2147483647}},
        {"up to a bound", 1, 5, {1, 5}},
        {"an empty range", 1, 0, {}},
        {"a negative range", INT_MIN, -1, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadNumberedSubKeys(config, key, plug, c.first, c.last), c.numbers) << c.name;
    // A missing key gives an empty list rather than an error.
    EXPECT_EQ(ReadNumberedSubKeys(config, QStringLiteral("Missing"), plug, 0, INT_MAX), QList<int>());
    // A different prefix selects its own children only: Other7 gives 7 and no Plug entry counts.
    EXPECT_EQ(ReadNumberedSubKeys(config, key, QStringLiteral("Other"), 0, INT_MAX), QList<int>({7}));
}
