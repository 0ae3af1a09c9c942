/*
 * Reads what the machine offers from machine registry values (Internet Explorer, Java and .NET
 * versions, and the Windows version) and checks these against a caller's requirement. The Windows
 * versions form a numbered table whose names come only from GetWindowsVersionName:
 * GetWindowsVersion and IsWindowsVersionSufficient both scan rows 1 to kWindowsVersionCount to
 * turn a name into a number. The .NET path runs from GetDotNetVersions through
 * GetHighestDotNetVersion to IsDotNetVersionSufficient, with each registry read done anew on every
 * call.
 */
#include "tasks/MachineVersions.h"

#include "common/FormatText.h"
#include "platform/files/FileQueries.h"
#include "platform/files/PathText.h"
#include "platform/files/Versions.h"
#include "platform/system/Accounts.h"
#include "text/registry/MachineRegistry.h"

namespace {

// Used both to list the .NET subkeys and, with a subkey name appended, to read each subkey's
// default value.
const QString kDotNetSetupKey = QStringLiteral("Software\\Microsoft\\NET Framework Setup\\NDP");
// The highest table number: it bounds the name scans and the numeric range GetWindowsVersion
// accepts.
constexpr int kWindowsVersionCount = 24;
constexpr int kDefaultWindowsVersion = 23; // "Windows 10"

// The two components at most that a .NET subkey name stands for: "v2.0.50727" gives
// "2.0", "v4" gives "4".
QString DotNetVersionOf(const QString &subkey)
{
    // Skips everything before the first digit; a name without any digit leaves first at size(), so
    // the result is empty.
    qsizetype first = 0;
    while (first < subkey.size() && !(subkey.at(first) >= QLatin1Char('0') && subkey.at(first) <= QLatin1Char('9')))
        ++first;
    // Keeps the first two dot-separated pieces: "v2.0.50727" gives "2.0.50727" after mid, then
    // "2.0".
    return subkey.mid(first).section(QLatin1Char('.'), 0, 1);
}

} // namespace

QString GetIEVersion(bool full)
{
    const QString version =
        ReadMachineRegistryString(QStringLiteral("Software\\Microsoft\\Internet Explorer"), QStringLiteral("Version"));
    // For example "11.0.9600" gives "11.0" and "9.11.9600" gives "9.11".
    return full ? version : version.left(4);
}

QString GetJavaVersion()
{
    return ReadMachineRegistryString(QStringLiteral("Software\\JavaSoft\\Java Runtime Environment"),
                                     QStringLiteral("CurrentVersion"));
}

void GetDotNetVersions(QStringList &list)
{
    const QString root = ForeignPathToLocal(
        ReadMachineRegistryString(QStringLiteral("Software\\Microsoft\\.NETFramework"), QStringLiteral("InstallRoot")));
    // Without the install root the list is left as it came in; the function only ever appends and
    // never clears it.
    if (!FolderExists(root))
        return;
    for (const QString &name : ReadMachineRegistrySubKeys(kDotNetSetupKey)) {
        if (!name.contains(QLatin1Char('v')))
            continue;
        // An empty value name reads the subkey's default value.
        if (ReadMachineRegistryString(kDotNetSetupKey + QLatin1Char('\\') + name, QString()) ==
            QLatin1String("deprecated"))
            continue;
        list.append(DotNetVersionOf(name));
    }
}

QString GetHighestDotNetVersion()
{
    QStringList versions;
    GetDotNetVersions(versions);
    QString best;
    // The comparison is strict, so of equal versions the first one found stays; with no versions
    // the result is empty.
    for (const QString &version : versions)
        if (CompareVersions(version, best) > 0)
            best = version;
    return best;
}

bool IsIEVersionSufficient(const QString &required)
{
    const QString version = GetIEVersion(true);
    if (version.isEmpty())
        return false;
    // Containment comes first: "11.0.9600" meets "11" here, before any ordering applies.
    if (!required.isEmpty() && version.contains(required))
        return true;
    // Text order, not version order: kept as the checks have always worked.
    return version.compare(required) >= 0;
}

bool IsDotNetVersionSufficient(const QString &required)
{
    return CompareVersions(GetHighestDotNetVersion(), required) >= 0;
}

bool IsJavaVersionSufficient(const QString &required)
{
    return CompareVersions(GetJavaVersion(), required) >= 0;
}

QString GetWindowsVersionName(int number)
{
    switch (number) {
    case 1: return QStringLiteral("Windows 95");
    case 2: return QStringLiteral("Windows 95 OSR2");
    case 3: return QStringLiteral("Windows 98");
    case 4: return QStringLiteral("Windows 98 SE");
    case 5: return QStringLiteral("Windows ME");
    // The minor number is filled into the pattern by FormatText, giving names such as "Windows NT
    // 3.51" for 8.
    case 6: return FormatText(QStringLiteral("Windows NT 3.%d"), {QStringLiteral("1")});
    case 7: return FormatText(QStringLiteral("Windows NT 3.%d"), {QStringLiteral("5")});
    case 8: return FormatText(QStringLiteral("Windows NT 3.%d"), {QStringLiteral("51")});
    case 9: return FormatText(QStringLiteral("Windows NT 4.%d"), {QStringLiteral("0")});
    case 10: return QStringLiteral("Windows 2000");
    case 11: return QStringLiteral("Windows XP");
    case 12: return QStringLiteral("Windows Server 2003");
    case 13: return QStringLiteral("Windows XP x64");
    case 14: return QStringLiteral("Windows Server 2003 R2");
    case 15: return QStringLiteral("Windows Vista");
    case 16: return QStringLiteral("Windows Server 2008");
    case 17: return QStringLiteral("Windows 7");
    case 18: return QStringLiteral("Windows Server 2008 R2");
    case 19: return QStringLiteral("Windows 8");
    case 20: return QStringLiteral("Windows Server 2012");
    case 21: return QStringLiteral("Windows 8.1");
    case 22: return QStringLiteral("Windows Server 2012 R2");
    case 23: return QStringLiteral("Windows 10");
    case 24: return QStringLiteral("Windows Server 2016");
    default: return QString();
    }
}

int GetWindowsVersion()
{
    const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    // Trimming lets " 17 " count as the number 17.
    const QString value = ReadMachineRegistryString(key, QStringLiteral("WindowsVersion")).trimmed();
    if (value.isEmpty())
        return kDefaultWindowsVersion;
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    if (isNumber)
        return number >= 0 && number <= kWindowsVersionCount ? number : 0;
    for (int row = 1; row <= kWindowsVersionCount; ++row)
        if (GetWindowsVersionName(row) == value)
            return row;
    return 0;
}

bool IsWindowsVersionSufficient(const QString &requiredName)
{
    for (int row = 1; row <= kWindowsVersionCount; ++row)
        if (GetWindowsVersionName(row) == requiredName)
            return GetWindowsVersion() >= row;
    return true;
}

bool IsUserAdmin()
{
    return ProcessHasAdministratorRights();
}
