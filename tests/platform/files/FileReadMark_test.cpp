#include "platform/files/FileReadMark.h"

#include "platform/system/SystemFileStamp.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The step a change time may have been truncated to, judged from its nanoseconds: never
// finer than the file system's granularity, which divides them.
TEST(FileReadMarkTest, ChangeTimeStepCoversTheGranularityTheStampMayHave)
{
    const struct
    {
        const char *name;
        qint64 nanoseconds;
        qint64 granularityBound;
    } cases[] = {
        {"nanosecond times", 123456789, 1},
        {"100 ns times", 123456700, 100},
        {"10 ms times", 120000000, 10000000},
        {"tenths of a second", 500000000, 100000000},
        {"whole seconds, or two", 0, 2000000000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileChangeTimeStepNs(c.nanoseconds), std::max(SystemFileClockTickNs(), c.granularityBound)) << c.name;
    EXPECT_GT(SystemFileClockTickNs(), 0);
}

TEST(FileReadMarkTest, AnEmptyMarkProvesNothing)
{
    EXPECT_FALSE(FileReadMark().StillHolds(QStringLiteral("/")));
}

} // namespace
