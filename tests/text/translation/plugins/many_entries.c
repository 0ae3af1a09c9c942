/* German with 4000 entries: the sources sit at 8000 + n. Entry 1's source under
   4001 (the undoubled place) is a decoy. */
#define PLUGIN_SPK "DE"
#define PLUGIN_NAME "Deutsch"
#define PLUGIN_ID 1031
#define PLUGIN_MAX 4000
#define PLUGIN_VERSION "2.0.0.0"
#define PLUGIN_STRINGS "HVLSTRINGS 1\0" "1\tEins\0" "4000\tViertausend\0" \
    "4001\tFalsch\0" "8001\tEins\0" "12000\tViertausend\0"
#include "test_plugin.h"
