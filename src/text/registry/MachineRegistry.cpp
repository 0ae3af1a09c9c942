#include "text/registry/MachineRegistry.h"

#include "common/FormatText.h"
#include "common/HVException.h"
#include "platform/files/FileEntry.h"
#include "text/ini/TBigIniFile.h"

#include <QSet>
#include <algorithm>

namespace {

// How .reg files write values that are not strings.
bool HasOtherType(const QString &text)
{
    static const QLatin1String kPrefixes[] = {QLatin1String("dword:"), QLatin1String("qword:"), QLatin1String("hex:"),
                                              QLatin1String("hex(")};
    return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                       [&](QLatin1String prefix) { return text.startsWith(prefix, Qt::CaseInsensitive); });
}

// The registry's key paths have no trailing separator and compare without case.
QString NormalKey(const QString &keyPath)
{
    QString key = keyPath;
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    return key;
}

// Loads the document; an absent file gives no document (nullptr), so callers answer with
// the defaults.
std::unique_ptr<TBigIniFile> OpenHive()
{
    const QString fileName = MachineRegistryFileName();
    if (!QueryFileEntry(fileName).Exists())
        return nullptr;
    auto hive = std::make_unique<TBigIniFile>(QString());
    // Written by hand: "Version = 11" means the value "11", and ";" starts a comment.
    hive->TrimAroundEquals = true;
    hive->HasComments = true;
    hive->LoadFile(fileName);
    return hive;
}

// Value names compare without case, as in the registry.
bool HasValue(TBigIniFile &hive, const QString &key, const QString &name)
{
    QStringList names;
    hive.ReadSection(key, names);
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

QString MachineRegistryFileName()
{
    const QString configured = qEnvironmentVariable("QX_MACHINE_REGISTRY");
    return configured.isEmpty() ? QStringLiteral("/etc/Halvren/machine-registry.ini") : configured;
}

QString MachineRegistryDefault(const QString &keyPath, const QString &valueName)
{
    const QString key = NormalKey(keyPath);
    if (key.compare(QLatin1String("Software\\Microsoft\\Internet Explorer"), Qt::CaseInsensitive) == 0 &&
        valueName.compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("9.11.19041.0");
    if (key.compare(QLatin1String("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"), Qt::CaseInsensitive) == 0 &&
        valueName.compare(QLatin1String("ProgramFilesDir"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("C:\\Program Files");
    return QString();
}

QString ReadMachineRegistryString(const QString &keyPath, const QString &valueName)
{
    const std::unique_ptr<TBigIniFile> hive = OpenHive();
    const QString key = NormalKey(keyPath);
    const QString name = valueName.isEmpty() ? QStringLiteral("@") : valueName;
    if (!hive || !HasValue(*hive, key, name))
        return MachineRegistryDefault(key, valueName);
    const QString value = hive->ReadString(key, name, QString());
    if (HasOtherType(value))
        throw HVException(FormatText(QStringLiteral("Invalid data type for '%s'"), {valueName}));
    return value;
}

bool MachineRegistryKeyExists(const QString &keyPath)
{
    const std::unique_ptr<TBigIniFile> hive = OpenHive();
    if (!hive)
        return false;
    const QString key = NormalKey(keyPath);
    QStringList sections;
    hive->ReadSections(sections);
    const QString below = key + QLatin1Char('\\');
    return std::any_of(sections.begin(), sections.end(), [&](const QString &section) {
        return section.compare(key, Qt::CaseInsensitive) == 0 || section.startsWith(below, Qt::CaseInsensitive);
    });
}

QStringList ReadMachineRegistrySubKeys(const QString &keyPath)
{
    const std::unique_ptr<TBigIniFile> hive = OpenHive();
    if (!hive)
        return {};
    const QString below = NormalKey(keyPath) + QLatin1Char('\\');
    QStringList sections;
    hive->ReadSections(sections);
    QStringList names;
    QSet<QString> seen;
    for (const QString &section : sections) {
        if (!section.startsWith(below, Qt::CaseInsensitive))
            continue;
        const QString name = section.mid(below.size()).section(QLatin1Char('\\'), 0, 0);
        if (!name.isEmpty() && !seen.contains(name.toUpper())) {
            seen.insert(name.toUpper());
            names << name;
        }
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}
