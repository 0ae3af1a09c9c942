/* German: entries 1-4; "Doppelt" is the source of entries 3 and 4. */
#define PLUGIN_SPK "DE"
#define PLUGIN_NAME "Deutsch"
#define PLUGIN_ID 1031
#define PLUGIN_MAX 4
#define PLUGIN_VERSION "2.0.0.0"
#define PLUGIN_STRINGS "HVLSTRINGS 1\0" \
    "1\tJa\0" "2\tNein\0" "3\tDoppelt\0" "4\tDoppelt\0" \
    "4001\tJa\0" "4002\tNein\0" "4003\tDoppelt\0" "4004\tDoppelt\0"
#include "test_plugin.h"
