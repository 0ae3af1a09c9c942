// Waiting while processing events, with and without a limit.
#include "platform/process/MessageWait.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(ProcessMessagesWhile, EndsWhenAnEventEndsTheWaitOrAtTheLimit)
{
    bool done = false;
    QTimer::singleShot(20, [&] { done = true; });
    EXPECT_TRUE(ProcessMessagesWhile([&] { return !done; }, -1)) << "an event ends a wait without limit";

    // Nothing else happens: only the limit can end these waits, also when a timer fires a
    // little early (coarse timers of 20 ms and more may be 5 % early).
    for (int i = 0; i < 8; ++i)
        ASSERT_FALSE(ProcessMessagesWhile([] { return true; }, 100 + 37 * i)) << i;

    EXPECT_TRUE(ProcessMessagesWhile([] { return false; }, 0)) << "nothing to wait for";
}

} // namespace
