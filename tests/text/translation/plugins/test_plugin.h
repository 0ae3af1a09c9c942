/* The body of every test language plugin. A plugin's .c file defines its data and
   includes this file:
     PLUGIN_SPK, PLUGIN_NAME (texts), PLUGIN_ID, PLUGIN_MAX (numbers),
     PLUGIN_VERSION (the file version text),
     PLUGIN_STRINGS (the ".hvlstrings" contents, written out to the last byte: the
     literal's own closing NUL is left out),
     PLUGIN_WITHOUT_SPKID (optional: leaves out the export "GetSpkId"). */
#define EXPORT __attribute__((visibility("default")))

__attribute__((section(".qxversion"), used)) static const char kVersion[] = "FileVersion=" PLUGIN_VERSION;
__attribute__((section(".hvlstrings"), used)) static const char kStrings[sizeof(PLUGIN_STRINGS) - 1] = PLUGIN_STRINGS;

EXPORT const char *GetAuthor(void) { return "Test author"; }
EXPORT const char *GetDescription(void) { return "Test plugin " PLUGIN_SPK; }
EXPORT const char *GetSPK(void) { return PLUGIN_SPK; }
EXPORT const char *GetFullNameUTF8(void) { return PLUGIN_NAME; }
#ifndef PLUGIN_WITHOUT_SPKID
EXPORT int GetSpkId(void) { return PLUGIN_ID; }
#endif
EXPORT int GetMaxEntry(void) { return PLUGIN_MAX; }
