/* French of another set. */
#define PLUGIN_SPK "FR"
#define PLUGIN_NAME "Fran\xc3\xa7" "ais"
#define PLUGIN_ID 1036
#define PLUGIN_MAX 4
/* Its version text differs from the other plugins' version text. */
#define PLUGIN_VERSION "3.0.0.0"
/* Only entries 1 and 2 have text, below the maximum entry of 4. */
#define PLUGIN_STRINGS "HVLSTRINGS 1\0" "1\tOui\0" "2\tNon\0"
#include "test_plugin.h"
