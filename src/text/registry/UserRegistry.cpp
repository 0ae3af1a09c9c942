/*
 * Maps registry-style reads and writes onto one INI file under the user's configuration folder.
 * Each call opens a fresh TBigIniFile on the path from UserRegistryFileName, so no state is kept
 * between calls and every read sees what the last write flushed. A write first makes the folder,
 * then writes one key and flushes at once.
 */
#include "text/registry/UserRegistry.h"

#include "platform/files/FileChanges.h"
#include "platform/files/PathText.h"
#include "text/ini/TBigIniFile.h"

#include <QStandardPaths>

namespace {

QString ConfigHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid by the base-directory rules and ignored.
    if (xdg.startsWith(QLatin1Char('/')))
        return xdg;
    // Used when XDG_CONFIG_HOME is unset, empty or relative; for example "cfg" gives the home
    // folder + "/.config".
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + QStringLiteral("/.config");
}

} // namespace

QString UserRegistryFileName()
{
    return ConfigHome() + QStringLiteral("/Halvren/registry.ini");
}

QString ReadUserRegistryString(const QString &keyPath, const QString &valueName, const QString &defaultValue)
{
    TBigIniFile ini(UserRegistryFileName());
    return ini.ReadString(keyPath, valueName, defaultValue);
}

int ReadUserRegistryInteger(const QString &keyPath, const QString &valueName, int defaultValue)
{
    TBigIniFile ini(UserRegistryFileName());
    return ini.ReadInteger(keyPath, valueName, defaultValue);
}

bool UserRegistryValueExists(const QString &keyPath, const QString &valueName)
{
    TBigIniFile ini(UserRegistryFileName());
    return ini.ValueExists(keyPath, valueName);
}

void WriteUserRegistryString(const QString &keyPath, const QString &valueName, const QString &value)
{
    const QString fileName = UserRegistryFileName();
    // A folder that cannot be made shows as the INI document's create error.
    ForceFolders(ExtractFileDir(fileName));
    TBigIniFile ini(fileName);
    ini.WriteString(keyPath, valueName, value);
    // The flush runs before ini leaves scope, so each write reaches the file at once.
    ini.FlushFile();
}

void WriteUserRegistryInteger(const QString &keyPath, const QString &valueName, int value)
{
    // Integers are stored as decimal text under the same key: 42 is written as "42".
    WriteUserRegistryString(keyPath, valueName, QString::number(value));
}
