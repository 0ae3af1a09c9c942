#include "tasks/ViewerPlugins.h"

#include "common/FormatText.h"
#include "common/HVException.h"
#include "config/IZavConfigNat.h"
#include "config/NumberedSubKeys.h"
#include "platform/files/FileQueries.h"
#include "platform/files/PathText.h"
#include "tasks/ConfigUpdateBracket.h"
#include "tasks/PluginFileChecksums.h"
#include "tasks/PluginInfo.h"

#include <algorithm>
#include <climits>

namespace {

const QString kPluginList = QStringLiteral("Security\\Plugin");

QString PluginKey(qint64 number)
{
    return kPluginList + QStringLiteral("\\Plug") + QString::number(number);
}

// The registered plugins: Count and the names of the entries PlugN (N = 1 .. Count) that
// the document holds. A number without its entry is a registration with an empty name.
// Only the stored entries are read, so a Count (or an entry number) in the millions costs
// no more than the entries that exist.
struct PluginList
{
    int count = 0;
    QList<std::pair<int, QString>> stored; // (N, name), ascending N

    bool IsEmpty() const { return stored.isEmpty(); }

    // N of the first registration with this name (an empty name also matches a number
    // without its entry); 0 when none has it.
    int NumberOf(const QString &name) const
    {
        // The number after the last entry seen; past INT_MAX after an entry of that number.
        qint64 expected = 1;
        for (const auto &[number, storedName] : stored) {
            if (name.isEmpty() && number > expected)
                return int(expected);
            if (storedName == name)
                return number;
            expected = qint64(number) + 1;
        }
        return name.isEmpty() && expected <= count ? int(expected) : 0;
    }
};

PluginList ReadPluginList(IZavConfigNat &configuration)
{
    PluginList list;
    // A negative Count registers nothing, like Count 0.
    list.count = std::max(0, configuration.ReadPluginCount());
    for (const int n : ReadNumberedSubKeys(configuration, kPluginList, QStringLiteral("Plug"), 1, list.count))
        list.stored.append({n, configuration.ReadString(PluginKey(n) + QStringLiteral("\\PluginName"), QString())});
    return list;
}

QString PluginIdText(quint32 crc)
{
    return QStringLiteral("%1").arg(crc, 32, 16, QLatin1Char('0')).toUpper();
}

void WritePluginId(IZavConfigNat &configuration, const QString &pluginKey, quint32 crc)
{
    configuration.WriteString(pluginKey + QStringLiteral("\\PluginID"), PluginIdText(crc));
}

void WriteJavaValues(IZavConfigNat &configuration, const QString &pluginKey, const QStringList &names,
                     const QStringList &values, const TIntList &types)
{
    const QString base = pluginKey + QStringLiteral("\\JavaViewerPlugin");
    configuration.DeleteKey(base);
    const qsizetype count = std::min({names.size(), values.size(), qsizetype(types.Count())});
    for (qsizetype i = 0; i < count; ++i) {
        const QString &name = names.at(i);
        // One value is one element below base, never base itself or a deeper path.
        if (name.isEmpty() || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
            continue;
        try {
            configuration.WriteRawData(base + QLatin1Char('\\') + name, types.Get(int(i)), values.at(i));
        } catch (const HVException &) {
            // An XML name the document cannot take as a key (a namespace colon, a
            // non-ASCII first letter): the store refuses it before changing anything.
        }
    }
}

// The lowered form the archive test compares: only A-Z are lowered.
QString LowerAsciiLetters(QString text)
{
    for (QChar &c : text)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(ushort(c.unicode() + ('a' - 'A')));
    return text;
}

} // namespace

bool IsPluginArchive(const QString &relativePath)
{
    const QString lower = LowerAsciiLetters(relativePath);
    return lower.startsWith(QLatin1String("halvren_plugin_")) && GetFileExtWithoutDot(lower) == QLatin1String("jar")
        && !lower.endsWith(QLatin1String("_translations.jar"));
}

void SealSecuritySection(IZavConfigNat &configuration)
{
    configuration.WriteSeal(QStringLiteral("Security"), QStringLiteral("Security\\Pruefsumme"));
}

void SealSecuritySectionAfterFailure(IZavConfigNat &configuration) noexcept
{
    try {
        SealSecuritySection(configuration);
    } catch (...) {
    }
}

void RegisterViewerPlugins(IZavConfigNat &configuration, const QString &hostFolder, const QString &stagingFolder,
                           const QStringList &stagedFiles)
{
    // The seal covers the whole section and costs as much as reading the document, so
    // it is renewed once after the last change rather than after each: the document
    // reaches the disk only when the bracket closes, and what it holds then is the same.
    InUpdateBracket(configuration, [&] {
        PluginFileChecksums checksums;
        if (RenewViewerPluginRegistrations(configuration, hostFolder, stagingFolder, stagedFiles, checksums))
            SealSecuritySection(configuration);
    });
}

QStringList InstalledPluginFiles(const QString &hostFolder, const QStringList &stagedFiles)
{
    const QString host = ExcludeTrailingSeparators(hostFolder);
    QStringList paths;
    paths.reserve(stagedFiles.size());
    for (const QString &relative : stagedFiles)
        paths.append(host + QLatin1Char('/') + relative);
    return paths;
}

bool RenewViewerPluginRegistrations(IZavConfigNat &configuration, const QString &hostFolder,
                                    const QString &stagingFolder, const QStringList &stagedFiles,
                                    PluginFileChecksums &checksums)
{
    const PluginList registered = ReadPluginList(configuration);
    // A plugin without a name is no registered plugin, whatever Count claims: a staged
    // file whose name is only an extension (".jar") never matches.
    const auto registeredNumber = [&registered](const QString &name) {
        return name.isEmpty() ? 0 : registered.NumberOf(name);
    };
    const QString host = ExcludeTrailingSeparators(hostFolder);
    // Only a file named like a registered plugin is ever checksummed.
    QStringList candidates;
    for (const QString &relative : stagedFiles)
        if (registeredNumber(RemoveFileExtension(relative, true)) > 0)
            candidates.append(host + QLatin1Char('/') + relative);
    checksums.KeepOnly(candidates);
    if (registered.IsEmpty())
        return false; // nothing registered: nothing to renew
    const QString staging = ExcludeTrailingSeparators(stagingFolder);

    bool changed = false;
    try {
        for (const QString &relative : stagedFiles) {
            QString pluginName;
            if (IsPluginArchive(relative)) {
                QStringList names;
                QStringList values;
                TIntList types;
                if (ReadPluginInfo(staging + QLatin1Char('/') + relative, names, values, true, types)) {
                    const qsizetype at = names.indexOf(QStringLiteral("ClassicPluginName"));
                    if (at >= 0)
                        pluginName = values.at(at);
                }
                const int number = registeredNumber(pluginName);
                if (number > 0) {
                    WriteJavaValues(configuration, PluginKey(number), names, values, types);
                    changed = true;
                }
            }
            if (!pluginName.isEmpty())
                continue; // an archive of an unregistered plugin: its file name is not tried
            const int number = registeredNumber(RemoveFileExtension(relative, true));
            quint32 crc = 0;
            if (number > 0 && checksums.Checksum(host + QLatin1Char('/') + relative, crc)) {
                WritePluginId(configuration, PluginKey(number), crc);
                changed = true;
            }
        }
    } catch (...) {
        // The document is saved when the caller's bracket closes, failure or not: what
        // was changed until now goes to the disk sealed.
        if (changed)
            SealSecuritySectionAfterFailure(configuration);
        throw;
    }
    return changed;
}

QString FindPluginKey(IZavConfigNat &configuration, const QString &pluginName, bool addWhenMissing)
{
    const PluginList list = ReadPluginList(configuration);
    const int registered = list.NumberOf(pluginName);
    if (registered > 0)
        return PluginKey(registered);
    const qint64 number = qint64(list.count) + 1;
    const QString key = PluginKey(number);
    if (addWhenMissing) {
        if (number > INT_MAX)
            throw HVException(FormatText(QStringLiteral("%s: Count kann nicht erhöht werden"), {kPluginList}));
        // An entry beyond Count is no registration; the new plugin starts without its values.
        if (configuration.KeyExists(key))
            configuration.DeleteKey(key);
        configuration.WriteValue(kPluginList, QStringLiteral("Count"), QString::number(number));
        configuration.WriteString(key + QStringLiteral("\\PluginName"), pluginName);
    }
    return key;
}

bool RegisterPluginFile(IZavConfigNat &configuration, const QString &pluginName, const QString &filePath)
{
    const QString path = filePath.isEmpty() ? GetOwnFolder() + QLatin1Char('/') + pluginName + QStringLiteral(".dll")
                                            : filePath;
    quint32 crc = 0;
    if (!PluginFileCRC32(path, crc))
        return false;
    InUpdateBracket(configuration, [&] {
        WritePluginId(configuration, FindPluginKey(configuration, pluginName, true), crc);
        SealSecuritySection(configuration);
    });
    return true;
}

void StoreJavaViewerPluginInfo(IZavConfigNat &configuration, const QString &pluginName, const QStringList &names,
                               const QStringList &values, const TIntList &types)
{
    InUpdateBracket(configuration, [&] {
        WriteJavaValues(configuration, FindPluginKey(configuration, pluginName, true), names, values, types);
        SealSecuritySection(configuration);
    });
}
