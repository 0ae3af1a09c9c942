#pragma once

// A wait limit in milliseconds: the whole seconds (1 up to a day) in the environment
// variable name, or defaultSeconds when it is unset or holds anything else.
int WaitLimitMs(const char *name, int defaultSeconds);
