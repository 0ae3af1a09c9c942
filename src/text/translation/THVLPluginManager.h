#pragma once

#include "text/translation/ILanguagePluginManager.h"

#include <QHash>
#include <QStringView>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class THVLPlugin;

// Finds and loads the language plugins "lang_<code>.<Extension>" of the program's
// folder, keeps those of one file version, and answers the translation's two questions:
// the entry number of a German source text, and the text of an entry in a language.
//
// Language codes are compared without regard to letter case; the first plugin in load
// order wins. The German plugin holds the German source of entry n under resource
// number Offset + n; the entry map from German text to entry number is built from it on
// the first FindEntry.
class THVLPluginManager : public QObject, public ILanguagePluginManager
{
    Q_OBJECT
public:
    explicit THVLPluginManager(QObject *owner = nullptr);
    ~THVLPluginManager() override;

    // Library file extension, 1 to 3 characters ("DLL"); anything else raises
    // HVException "Extension must be between 1 and 3 characters" and keeps the value.
    const QString &Extension() const { return m_extension; }
    void SetExtension(const QString &extension);
    // Prefix put in front of "lang_" in the library names (empty).
    QString FileName;
    // Resource number offset of the German source texts.
    int Offset = 4000;
    // The manager's own version.
    static QString Version() { return QStringLiteral("1.0"); }
    // The folder searched for libraries; the running program's folder unless set. Its
    // sub-folder "TRANSLATIONS_CUSTOM" holds the custom translation files.
    QString Folder;

    std::function<void(THVLPluginManager &sender)> OnBeforeLoading;
    std::function<void(THVLPluginManager &sender)> OnAfterLoading;
    std::function<void(THVLPluginManager &sender, const QString &fileName, bool &allowLoad)> OnBeforeLoad;
    std::function<void(THVLPluginManager &sender, const QString &fileName)> OnAfterLoad;
    // Where LoadPlugins reports a library that failed to load (the error's message);
    // without a handler the message goes to standard error. The window layer shows it.
    std::function<void(const QString &message)> OnLoadError;

    THVLPlugin &GetPlugin(int index) const; // raises "Invalid index"
    int Count() const { return int(m_plugins.size()); }

    virtual void DoBeforeLoading();
    virtual void DoAfterLoading();
    virtual void DoBeforeLoad(const QString &fileName, bool &allow);
    virtual void DoAfterLoad(const QString &fileName);
    // Loads one library of the folder (a name without folder) and appends it, unless
    // its file version differs from the set's. Raises ELoadPluginError.
    virtual void LoadPlugin(const QString &fileName);
    // Loads every library of the folder in the order the file system lists them; a
    // library that fails is reported through OnLoadError and skipped.
    void LoadPlugins() override;
    virtual void Clear();
    // The text of an entry in a language: a custom replacement, else the plugin's
    // text; "<code>?" when the plugin has none, "<code>??" without such a plugin. Both
    // answers are replaced by the English plugin's text when it has one.
    QString GetText(const QString &language, int entry) override;
    virtual int GetMaxEntry(const QString &language);
    // The entry number of a German source text (exact), or -1. The language is not
    // looked at: the German plugin always answers.
    virtual int FindEntry(const QString &language, const QString &germanText);
    virtual bool HasLanguage(const QString &language);
    virtual void Delete(int index); // raises "Invalid index"
    virtual void GetLanguages(QStringList &list);
    virtual QString GetLanguageCodes();
    // One line per plugin: code|full name|identifier|file name in lower case.
    virtual void GetLanguageDescriptions(QStringList &list);
    // The plugin's answer without the English fallback; empty without such a plugin.
    QString GetTextRaw(const QString &language, int entry) override;

    // The translation core's view.
    int FindEntry(QStringView germanText) override;

    // The folder searched, with the default applied.
    QString PluginFolder() const;

private:
    void ReportLoadError(const QString &message);
    THVLPlugin *FindPlugin(const QString &language) const;
    void BuildEntryMap();
    bool MatchesLibraryName(const QString &name, const QString &code) const;

    QString m_extension = QStringLiteral("DLL");
    std::vector<std::unique_ptr<THVLPlugin>> m_plugins;
    QString m_referenceVersion;
    // Keys view the German plugin's own texts, which stay put while it is loaded; the
    // map is emptied with the plugins.
    struct ViewHash
    {
        size_t operator()(QStringView text) const noexcept { return qHash(text); }
    };
    std::unordered_map<QStringView, int, ViewHash> m_entryMap;
    bool m_entryMapBuilt = false;
    // The last language asked for and its plugin (null: none of that language).
    mutable QString m_lastLanguage;
    mutable THVLPlugin *m_lastPlugin = nullptr;
    mutable bool m_lastLanguageValid = false;
};
