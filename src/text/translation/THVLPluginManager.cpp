/*
 * LoadPlugins lists the folder, fixes a reference version from the German library, then loads each
 * matching library through LoadPlugin, keeping only those of that version; the four load callbacks
 * bracket the run. Text requests go through FindPlugin, which caches the last lookup; every change
 * to the plugin list resets that cache. FindEntry builds the entry map lazily from the German
 * plugin and at the same time offers each German text's number to every plugin's custom
 * translations, so custom replacements are only found after the first FindEntry. Clear and Delete
 * drop the map because its keys view the German plugin's texts.
 */
#include "text/translation/THVLPluginManager.h"

#include "common/HVException.h"
#include "platform/files/FileQueries.h"
#include "platform/files/PathText.h"
#include "platform/system/SystemFileSystem.h"
#include "text/translation/ELoadPluginError.h"
#include "text/translation/THVLPlugin.h"
#include "text/translation/THVLStringTable.h"
#include "text/translation/Translation.h"

#include <QDebug>

namespace {

const QString kEnglish = QStringLiteral("EN");
const QString kGerman = QStringLiteral("DE");

} // namespace

THVLPluginManager::THVLPluginManager(QObject *owner) : QObject(owner)
{
}

THVLPluginManager::~THVLPluginManager() = default;

void THVLPluginManager::SetExtension(const QString &extension)
{
    // The same value returns before validation, so setting the current value again never raises.
    if (extension == m_extension)
        return;
    if (extension.isEmpty() || extension.size() > 3)
        throw HVException(QStringLiteral("Extension must be between 1 and 3 characters"));
    m_extension = extension;
}

QString THVLPluginManager::PluginFolder() const
{
    // A set Folder is used with its trailing separators removed.
    return Folder.isEmpty() ? GetOwnFolder() : ExcludeTrailingSeparators(Folder);
}

THVLPlugin &THVLPluginManager::GetPlugin(int index) const
{
    if (index < 0 || index >= Count())
        throw HVException(QStringLiteral("Invalid index"));
    return *m_plugins[size_t(index)];
}

void THVLPluginManager::DoBeforeLoading()
{
    if (OnBeforeLoading)
        OnBeforeLoading(*this);
}

void THVLPluginManager::DoAfterLoading()
{
    if (OnAfterLoading)
        OnAfterLoading(*this);
}

void THVLPluginManager::DoBeforeLoad(const QString &fileName, bool &allow)
{
    // allow starts true, so a handler that leaves it alone lets the library load.
    allow = true;
    if (OnBeforeLoad)
        OnBeforeLoad(*this, fileName, allow);
}

void THVLPluginManager::DoAfterLoad(const QString &fileName)
{
    if (OnAfterLoad)
        OnAfterLoad(*this, fileName);
}

bool THVLPluginManager::MatchesLibraryName(const QString &name, const QString &code) const
{
    // Names are matched without regard to letter case, as the libraries' home
    // platform does: "lang_DE.dll" is the German library too.
    const QString prefix = FileName + QStringLiteral("lang_") + code;
    const QString suffix = QLatin1Char('.') + m_extension;
    // The length check stops the prefix and the suffix from sharing characters of a short name.
    if (code.isEmpty())
        return name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix, Qt::CaseInsensitive) &&
               name.endsWith(suffix, Qt::CaseInsensitive);
    return name.compare(prefix + suffix, Qt::CaseInsensitive) == 0;
}

void THVLPluginManager::LoadPlugins()
{
    // A second search starts over rather than adding every library once more.
    Clear();
    // The reference version is reset so that a new search can settle on another set.
    m_referenceVersion.clear();
    DoBeforeLoading();
    const QString folder = PluginFolder();
    QList<SystemFolderEntry> entries;
    SystemListFolder(folder, entries);

    for (const SystemFolderEntry &entry : entries) {
        // The first German file in listing order decides. If it fails the checks, the version
        // stays empty and the first library that loads sets it in LoadPlugin.
        if (entry.kind == SystemEntryKind::File && MatchesLibraryName(entry.name, QStringLiteral("de"))) {
            // Only a German library that may be loaded decides the set's version.
            m_referenceVersion = THVLPlugin::CheckedFileVersion(AppendBackslash(folder) + entry.name);
            break;
        }
    }

    for (const SystemFolderEntry &entry : entries) {
        // Folders are no libraries; a link is listed, so that loading it can say why
        // it is refused.
        if (entry.kind == SystemEntryKind::Folder || !MatchesLibraryName(entry.name, QString()))
            continue;
        bool allow = true;
        DoBeforeLoad(entry.name, allow);
        if (!allow)
            continue;
        try {
            LoadPlugin(entry.name);
            DoAfterLoad(entry.name);
        } catch (const std::exception &e) {
            // A failure of one library is reported and the loop goes on with the next.
            ReportLoadError(ExceptionMessageText(e));
        } catch (...) {
            ReportLoadError(QStringLiteral("Error loading Plug-in \"") + entry.name + QLatin1Char('"'));
        }
    }
    DoAfterLoading();
}

void THVLPluginManager::ReportLoadError(const QString &message)
{
    if (OnLoadError)
        OnLoadError(message);
    else
        qWarning().noquote() << message;
}

void THVLPluginManager::LoadPlugin(const QString &fileName)
{
    const QString folder = PluginFolder();
    // An absolute fileName is used as given, but the custom folder always lies under the plugin
    // folder.
    const QString path = IsAbsolutePath(fileName) ? fileName : AppendBackslash(folder) + fileName;
    auto plugin = std::make_unique<THVLPlugin>();
    plugin->Load(path, AppendBackslash(folder) + QStringLiteral("TRANSLATIONS_CUSTOM"));
    if (m_referenceVersion.isEmpty())
        m_referenceVersion = plugin->FileVersion();
    // A library of another set: ignored without a word.
    if (plugin->FileVersion() != m_referenceVersion)
        return;
    // The cache is reset because a language answered earlier as absent may now be present.
    m_lastLanguageValid = false;
    m_plugins.push_back(std::move(plugin));
}

void THVLPluginManager::Clear()
{
    m_lastLanguageValid = false;
    // The cache is reset before the plugins go, so m_lastPlugin is never returned pointing at a
    // freed plugin.
    m_plugins.clear();
    m_entryMap.clear();
    m_entryMapBuilt = false;
}

void THVLPluginManager::Delete(int index)
{
    // Called only for its index check; the result is unused.
    GetPlugin(index); // raises for a bad index
    m_lastLanguageValid = false;
    m_plugins.erase(m_plugins.begin() + index);
    // The map is dropped because its keys may view texts of the deleted plugin; the next FindEntry
    // rebuilds it.
    m_entryMap.clear();
    m_entryMapBuilt = false;
}

THVLPlugin *THVLPluginManager::FindPlugin(const QString &language) const
{
    // Nearly every request names the current language: the last answer is kept.
    if (m_lastLanguageValid && language == m_lastLanguage)
        return m_lastPlugin;
    THVLPlugin *found = nullptr;
    for (const auto &plugin : m_plugins) {
        if (plugin->LanguageCode().compare(language, Qt::CaseInsensitive) == 0) {
            found = plugin.get();
            break;
        }
    }
    // A miss is cached too, with a null plugin. The cache compares case-sensitively while the
    // search does not, so "de" and "DE" are cached separately but find the same plugin.
    m_lastLanguage = language;
    m_lastPlugin = found;
    m_lastLanguageValid = true;
    return found;
}

QString THVLPluginManager::GetTextRaw(const QString &language, int entry)
{
    const THVLPlugin *plugin = FindPlugin(language);
    return plugin ? plugin->EntryText(entry) : QString();
}

QString THVLPluginManager::GetText(const QString &language, int entry)
{
    const THVLPlugin *plugin = FindPlugin(language);
    QString result = plugin ? plugin->EntryText(entry) : language + QStringLiteral("??");
    if (!IsMissingTextAnswer(result, language))
        return result;
    const THVLPlugin *english = FindPlugin(kEnglish);
    if (!english)
        return result; // "EN??" would not replace it
    const QString answer = english->EntryText(entry);
    // The English plugin's own missing-text answer, "EN?", leaves the first answer in place.
    if (!answer.startsWith(QLatin1String("EN?")))
        result = answer;
    return result;
}

int THVLPluginManager::GetMaxEntry(const QString &language)
{
    const THVLPlugin *plugin = FindPlugin(language);
    return plugin ? plugin->MaxEntry() : 0;
}

void THVLPluginManager::BuildEntryMap()
{
    const THVLPlugin *german = FindPlugin(kGerman);
    // Without a German plugin the map stays unbuilt, so each FindEntry tries again and returns -1.
    if (!german)
        return;
    m_entryMapBuilt = true;
    const int count = german->MaxEntry();
    // Offset is doubled for good when the German count reaches it: MaxEntry 5000 with Offset 4000
    // makes Offset 8000, and the sources are read from 8001 onwards.
    if (count >= Offset)
        Offset *= 2;
    // Resource numbers end at 65535: a larger count names nothing more.
    const int last = qMin(count, THVLStringTable::MaxNumber - Offset);
    for (int n = 1; n <= last; ++n) {
        if (!german->HasResource(Offset + n))
            continue;
        const QString &text = german->ResourceText(Offset + n);
        // Ascending numbers: a text given under several numbers keeps the highest.
        m_entryMap[QStringView(text)] = n;
        for (const auto &plugin : m_plugins)
            plugin->CustomTranslations().OfferEntry(text, n);
    }
}

int THVLPluginManager::FindEntry(const QString &, const QString &germanText)
{
    return FindEntry(QStringView(germanText));
}

int THVLPluginManager::FindEntry(QStringView germanText)
{
    if (!m_entryMapBuilt)
        BuildEntryMap();
    const auto found = m_entryMap.find(germanText);
    // An unknown text, or a manager without a German plugin, gives -1.
    return found == m_entryMap.end() ? -1 : found->second;
}

bool THVLPluginManager::HasLanguage(const QString &language)
{
    return FindPlugin(language) != nullptr;
}

void THVLPluginManager::GetLanguages(QStringList &list)
{
    list.clear();
    // Codes are listed in load order; two plugins of the same code both appear.
    for (const auto &plugin : m_plugins)
        list.append(plugin->LanguageCode());
}

QString THVLPluginManager::GetLanguageCodes()
{
    QStringList codes;
    GetLanguages(codes);
    return codes.join(QLatin1Char(','));
}

void THVLPluginManager::GetLanguageDescriptions(QStringList &list)
{
    list.clear();
    for (const auto &plugin : m_plugins)
        list.append(plugin->LanguageCode() + QLatin1Char('|') + plugin->FullName() + QLatin1Char('|') +
                    QString::number(plugin->LanguageId()) + QLatin1Char('|') + plugin->FileName().toLower());
}
