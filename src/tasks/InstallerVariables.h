#pragma once

#include <QString>
#include <cstdint>

// The callbacks of the installer catalogue and the language installers are run in.

// "EN", always: the language for placeholders and for installer names.
QString GetInstallerLanguage();

// The Windows language identifier of a locale name ("de_DE" 1031, "en_US" 1033); a
// language alone counts as its main country ("de_LU" 1031); 1033 when unknown.
uint32_t WindowsLanguageId(const QString &localeName);

// Expands the placeholders of a parameter row's Variable, in this order: "[WLANGUAGE]"
// (the user's language as WindowsLanguageId of the system locale), "[INSTLANGUAGE]"
// ("EN"), "[ProgramFilesFolder]" (the machine registry's "ProgramFilesDir" without
// trailing separators) and "[InstallFolder]" (configurationFile's folder with
// its trailing separator). Each replacement starts again from the text as given, so only
// the last placeholder present counts, and a text without any gives empty text. The two
// folders put the whole result in double quotes when the folder holds a blank, a tab or a
// double quote (a quote inside is escaped the way the command line is split), so the
// folder stays one argument.
QString ExpandInstallerVariable(const QString &configurationFile, const QString &variable);

// The installer run always takes the selection mode "VOLL": a condition holds when it
// contains "SELECTMODE=VOLL" and not "SELECTMODE=CD" (letter case counts).
bool CheckInstallerCondition(const QString &condition);
