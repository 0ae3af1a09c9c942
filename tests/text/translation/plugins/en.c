/* English: entry 3 has no text. */
#define PLUGIN_SPK "EN"
#define PLUGIN_NAME "English"
#define PLUGIN_ID 1033
#define PLUGIN_MAX 4
#define PLUGIN_VERSION "2.0.0.0"
#define PLUGIN_STRINGS "HVLSTRINGS 1\0" "1\tYes\0" "2\tNo\0" "4\tTwice\0"
#include "test_plugin.h"
