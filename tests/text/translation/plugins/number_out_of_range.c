/* Italian test plugin with one entry, plus a string numbered 70000. */
#define PLUGIN_SPK "IT"
#define PLUGIN_NAME "Italiano"
#define PLUGIN_ID 1040
#define PLUGIN_MAX 1
#define PLUGIN_VERSION "2.0.0.0"
#define PLUGIN_STRINGS "HVLSTRINGS 1\0" "1\tS\xc3\xac\0" "70000\tNo\0"
#include "test_plugin.h"
