#pragma once

#include <QString>
#include <QStringList>

// The local machine's registry hive, read only, kept as an INI document at the path in
// QX_MACHINE_REGISTRY (default /etc/Halvren/machine-registry.ini): one section per key
// path ("Software\Microsoft\Internet Explorer"; letter case ignored, as in the registry),
// one line per value, "@" for a key's default value. A key's subkeys are the sections
// below it. Values are strings; a value written as .reg files write other types
// ("dword:0000000b", "qword:...", "hex:...", "hex(7):...") has another type, and reading
// it as a string raises.
//
// A missing file or value gives the answer of a current Windows 10 workstation with
// Internet Explorer 11 and neither Java nor .NET (see MachineRegistryDefault), so a
// stock Linux machine passes every check. A value present but empty is empty.

QString MachineRegistryFileName();

// The string value, or the default answer when the file or the value is missing.
// Raises HVException when the value has another type than string, or when the file
// exists but cannot be read.
QString ReadMachineRegistryString(const QString &keyPath, const QString &valueName);

// Whether the key exists (as a section, or as the folder of a deeper one).
bool MachineRegistryKeyExists(const QString &keyPath);

// The names of the key's direct subkeys, sorted without regard to letter case as the
// registry lists them.
QStringList ReadMachineRegistrySubKeys(const QString &keyPath);

// The value a Windows 10 workstation with Internet Explorer 11, without Java and .NET,
// holds there (Internet Explorer "Version" "9.11.19041.0", "ProgramFilesDir"
// "C:\Program Files"); empty for any other value.
QString MachineRegistryDefault(const QString &keyPath, const QString &valueName);
