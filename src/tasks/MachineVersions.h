#pragma once

#include <QString>
#include <QStringList>

// What the machine offers that installers may need, read from the machine registry
// stand-in (text/registry/MachineRegistry.h). Registry values of the wrong type raise.

// Internet Explorer's "Version" value; with full false at most its first four characters.
QString GetIEVersion(bool full);
// The Java runtime's "CurrentVersion"; empty without one.
QString GetJavaVersion();
// The .NET Framework versions below "Software\Microsoft\NET Framework Setup\NDP" (two
// components at most: v2.0.50727 gives 2.0), in the registry's order, leaving out
// subkeys whose default value is "deprecated"; empty when the .NET root folder
// ("InstallRoot") does not exist.
void GetDotNetVersions(QStringList &list);
QString GetHighestDotNetVersion();

// Internet Explorer: required contained in the version text, or the version text not
// smaller than required by plain text comparison (so "9.11..." meets "4.0" and "11.0.1"
// does not). No version at all never meets any requirement.
bool IsIEVersionSufficient(const QString &required);
// By CompareVersions; an empty requirement is always met.
bool IsDotNetVersionSufficient(const QString &required);
bool IsJavaVersionSufficient(const QString &required);

// The Windows version table: numbers 1 to 24 with the names NeedBSVer uses
// ("Windows 95" ... "Windows Server 2016"); empty for any other number.
QString GetWindowsVersionName(int number);
// The running system's number in that table, from the machine registry stand-in's value
// "WindowsVersion" of "SOFTWARE\Microsoft\Windows NT\CurrentVersion" (a number 0-24, or
// one of the table's names); 23 ("Windows 10") when it is missing; 0 for anything the
// table does not know.
int GetWindowsVersion();
// A name of the table (exact letter case) is met by that system and every later number;
// a name the table does not have is always met.
bool IsWindowsVersionSufficient(const QString &requiredName);

// Whether the process has administrator rights (effective user id 0).
bool IsUserAdmin();
