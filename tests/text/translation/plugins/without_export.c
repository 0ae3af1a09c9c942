/* Lacks the export "GetSpkId". */
#define PLUGIN_SPK "NL"
#define PLUGIN_NAME "Nederlands"
/* PLUGIN_WITHOUT_SPKID below drops GetSpkId, so this ID is never exported. */
#define PLUGIN_ID 1043
#define PLUGIN_MAX 1
#define PLUGIN_VERSION "2.0.0.0"
/* The set's one entry, matching PLUGIN_MAX of 1. */
#define PLUGIN_STRINGS "HVLSTRINGS 1\0" "1\tJa\0"
#define PLUGIN_WITHOUT_SPKID
#include "test_plugin.h"
