/*
 * Turns an environment variable's seconds into a millisecond wait limit, with the default as
 * fallback.
 */
#include "tasks/WaitLimit.h"

#include <QtGlobal>

namespace {
constexpr int kLongestWaitSeconds = 86400;
} // namespace

int WaitLimitMs(const char *name, int defaultSeconds)
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(name, &ok);
    if (!ok || seconds < 1 || seconds > kLongestWaitSeconds)
        return defaultSeconds * 1000;
    // The seconds are at most kLongestWaitSeconds, so the product, 86,400,000 at most, fits an
    // int.
    return seconds * 1000;
}
