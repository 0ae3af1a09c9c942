/*
 * Routes configuration reads and writes to one of several loaded XML documents, picking for each
 * key the enabled entry with the longest matching prefix. LoadFromFile clears the list and adds a
 * single document under the empty prefix, AddDocument appends further ones, and
 * SetDocumentDisabled hides entries from routing without dropping them. Paths are written relative
 * to the base folder, or to the routed document's folder, and expanded again on read. Floats,
 * rectangles and whole subtrees are built on the per-document primitives, and BeginUpdate and
 * EndUpdate open and close a bracket on every document at once.
 */
#include "config/TZavConfigNat.h"

#include "common/HVException.h"
#include "config/ConfigHooks.h"
#include "config/ConfigValueCodec.h"
#include "config/ZavSeal.h"
#include "text/translation/Translation.h"

#include <algorithm>
#include <utility>

namespace {

// Thrown by DocumentFor while the list is empty, so every routed call fails until LoadFromFile or
// AddDocument succeeds.
const char kNotLoaded[] = "Programmfehler: Dem Konfigurationsobjekt wurde noch keine Konfigurationsdatei zugewiesen";

// Turns every backslash into a forward slash, e.g. "data\\x.txt" becomes "data/x.txt"; the copy is
// needed because replace changes the string in place.
QString Slashed(const QString &path)
{
    QString out = path;
    return out.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// "/..." and the foreign forms "X:..." and "\\..." (never valid relative paths).
bool IsAbsoluteConfigPath(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')))
        return true;
    // The size check keeps path[1] in range: "a" is relative, "C:x" and "\\\\srv\\x" are absolute.
    if (path.size() < 2)
        return false;
    return path[1] == QLatin1Char(':') || path.startsWith(QStringLiteral("\\\\"));
}

// The text up to and including the last "/" or ":", trailing separators removed.
QString FolderPart(const QString &path)
{
    const QString slashed = Slashed(path);
    // cut is -1 when neither separator occurs, so left(0) yields an empty folder; "/cfg/app.xml"
    // gives "/cfg", "C:app.xml" gives "C:" and "/" gives "" after the chop.
    const qsizetype cut = qMax(slashed.lastIndexOf(QLatin1Char('/')), slashed.lastIndexOf(QLatin1Char(':')));
    QString folder = slashed.left(cut + 1);
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// An empty parent key yields the child alone, so no key starts with a backslash.
QString ChildKey(const QString &key, const QString &child)
{
    return key.isEmpty() ? child : key + QLatin1Char('\\') + child;
}

} // namespace

TZavConfigNat::TZavConfigNat(QObject *owner) : QObject(owner) {}

TZavConfigNat::~TZavConfigNat() = default;

// An empty prefix matches every key, and the strict ">" keeps the first added of equally long
// prefixes. With prefixes "" and "Security", the key "Security\\Plugin" goes to the second one;
// the match is plain text, so "Sec" would match as well. When every matching entry is disabled,
// the call throws.
TZavConfigXML &TZavConfigNat::DocumentFor(const QString &key)
{
    if (m_documents.empty())
        throw HVException(QString::fromUtf8(kNotLoaded));
    Entry *best = nullptr;
    for (Entry &entry : m_documents) {
        if (entry.disabled)
            continue;
        if (!entry.prefix.isEmpty() && !key.startsWith(entry.prefix))
            continue;
        if (!best || entry.prefix.size() > best->prefix.size())
            best = &entry;
    }
    if (!best)
        throw HVException(QStringLiteral("Kein Konfigurationsdokument für den Schlüssel: ") + key);
    return *best->document;
}

// Always throws; the user-settings methods below depend on it never returning.
void TZavConfigNat::NotSupported(const char *operation) const
{
    throw HVException(QStringLiteral("Funktion: %1 wird in diesem Programm nicht unterstützt").arg(QString::fromLatin1(operation)));
}

void TZavConfigNat::Clear()
{
    m_documents.clear();
}

// Only entries with an empty prefix match an empty key, so this reloads the main document and no
// other.
TZavConfigXML *TZavConfigNat::ReloadDocument()
{
    TZavConfigXML &doc = DocumentFor(QString());
    doc.Reload();
    return &doc;
}

// Disabled entries are bracketed too, and each document counts its own depth, so every BeginUpdate
// needs exactly one EndUpdate.
void TZavConfigNat::BeginUpdate()
{
    for (Entry &entry : m_documents)
        entry.document->BeginUpdate();
}

void TZavConfigNat::EndUpdate()
{
    for (Entry &entry : m_documents)
        entry.document->EndUpdate();
}

// Both getters of the instance id return the same stored value, and this method only returns the
// router itself.
IZavConfigNat *TZavConfigNat::ResetState() { return this; }
QString TZavConfigNat::GetInstanceId() { return m_instanceId; }
void TZavConfigNat::SetInstanceId(const QString &id) { m_instanceId = id; }
QString TZavConfigNat::GetInstanceIdAgain() { return m_instanceId; }

// This router never accepts a callback; the call always throws.
void TZavConfigNat::SetDllCallBackFunction(void *)
{
    throw HVException(QStringLiteral("Funktion: SetDllCallBackFunction kann in Exe nicht verwendet werden"));
}

void TZavConfigNat::SetDllUTF8Mode(bool)
{
    throw HVException(QStringLiteral("Funktion: SetDllUTF8Mode kann in Exe nicht verwendet werden"));
}

void TZavConfigNat::SetBaseFolder(const QString &folder) { m_baseFolder = folder; }
QString TZavConfigNat::GetBaseFolder() { return m_baseFolder; }

// A set base folder takes precedence; otherwise the folder holding the file of the document routed
// for key is used.
QString TZavConfigNat::FolderFor(const QString &key)
{
    return FolderPart(m_baseFolder.isEmpty() ? DocumentFor(key).FileName() : m_baseFolder);
}

// Empty and absolute paths come back unchanged and are not slashed. With the document
// "/cfg/app.xml", "data\\x.txt" becomes "/cfg/data/x.txt".
QString TZavConfigNat::ExpandPath(const QString &key, const QString &path)
{
    if (path.isEmpty() || IsAbsoluteConfigPath(path))
        return path;
    return FolderFor(key) + QLatin1Char('/') + Slashed(path);
}

// The prefix ends in exactly one "/" on both branches: base "/cfg//" gives "/cfg/", so
// "/cfg/data/x" is stored as "data/x". A path outside that folder is returned as given, without
// its slashes converted.
QString TZavConfigNat::RelativePath(const QString &key, const QString &path)
{
    QString prefix;
    if (!m_baseFolder.isEmpty()) {
        prefix = Slashed(m_baseFolder);
        while (prefix.endsWith(QLatin1Char('/')))
            prefix.chop(1);
    } else {
        prefix = FolderPart(DocumentFor(key).FileName());
    }
    prefix += QLatin1Char('/');
    // File names on Linux differ by letter case, so the folder must match exactly.
    const QString slashed = Slashed(path);
    if (slashed.startsWith(prefix))
        return slashed.mid(prefix.size());
    return path;
}

// ReadPath, ReadPathList, WritePath and WritePathList form pairs: a path inside the folder is
// stored relative and comes back absolute.
QString TZavConfigNat::ReadPath(const QString &key, const QString &defaultValue)
{
    const QString value = ReadString(key, defaultValue);
    return value.isEmpty() ? value : ExpandPath(key, value);
}

void TZavConfigNat::ReadPathList(const QString &key, QStringList &list)
{
    ReadStringList(key, list);
    for (QString &item : list)
        item = ExpandPath(key, item);
}

void TZavConfigNat::WritePath(const QString &key, const QString &path)
{
    WriteString(key, RelativePath(key, path));
}

void TZavConfigNat::WritePathList(const QString &key, const QStringList &list)
{
    QStringList relative;
    for (const QString &item : list)
        relative.append(RelativePath(key, item));
    WriteStringList(key, relative);
}

// Returns false when the routed document has no text for key or the text does not begin with a
// known type letter.
bool TZavConfigNat::ReadRawData(const QString &key, int &valueType, QString &payload)
{
    return DocumentFor(key).ReadRawData(key, valueType, payload);
}

QString TZavConfigNat::ReadString(const QString &key, const QString &defaultValue)
{
    return DocumentFor(key).ReadString(key, defaultValue);
}

QString TZavConfigNat::ReadStringList(const QString &key, QStringList &list)
{
    return DocumentFor(key).ReadStringList(key, list);
}

void TZavConfigNat::WriteString(const QString &key, const QString &text) { DocumentFor(key).WriteString(key, text); }
void TZavConfigNat::WriteBool(const QString &key, bool value) { DocumentFor(key).WriteBool(key, value); }
bool TZavConfigNat::ReadBool(const QString &key, bool defaultValue) { return DocumentFor(key).ReadBool(key, defaultValue); }
void TZavConfigNat::WriteStringList(const QString &key, const QStringList &list) { DocumentFor(key).WriteStringList(key, list); }
void TZavConfigNat::WriteSubKeys(const QString &key, const QStringList &names) { DocumentFor(key).WriteSubKeys(key, names); }
// WriteSubKeys with an empty list removes every child element of key in the routed document.
void TZavConfigNat::ClearSubKeys(const QString &key) { DocumentFor(key).WriteSubKeys(key, QStringList()); }
void TZavConfigNat::DeleteKey(const QString &key) { DocumentFor(key).DeleteKey(key); }
void TZavConfigNat::DeleteValue(const QString &key, const QString &name) { DocumentFor(key).DeleteValue(key, name); }
void TZavConfigNat::ClearValue(const QString &key) { DocumentFor(key).ClearValue(key); }
void TZavConfigNat::ReadSubKeys(const QString &key, QStringList &list) { DocumentFor(key).ReadSubKeys(key, list); }
void TZavConfigNat::ReadAllSubKeys(const QString &key, QStringList &list) { DocumentFor(key).ReadAllSubKeys(key, list); }
int TZavConfigNat::ReadKeyInteger(const QString &key, int defaultValue) { return DocumentFor(key).ReadKeyInteger(key, defaultValue); }
void TZavConfigNat::WriteKeyInteger(const QString &key, int value) { DocumentFor(key).WriteKeyInteger(key, value); }

// The default goes in formatted, so a missing value parses back to it; text that fails to parse
// also yields the default.
double TZavConfigNat::ReadFloat(const QString &key, double defaultValue)
{
    double value = defaultValue;
    return ParseConfigFloat(ReadString(key, FormatConfigFloat(defaultValue)), value) ? value : defaultValue;
}

void TZavConfigNat::WriteFloat(const QString &key, double value)
{
    WriteString(key, FormatConfigFloat(value));
}

// Writes key\Rect with Count "0" and a child TRect0 carrying Top, Left, Right and Bottom. The
// bracket makes all writes a single save, DeleteKey drops stale children first, and the catch
// closes the bracket so that the depth does not stay raised after a failure.
void TZavConfigNat::WriteRect(const QString &key, const TZavRect &rect)
{
    const QString rectKey = ChildKey(key, QStringLiteral("Rect"));
    const QString itemKey = rectKey + QStringLiteral("\\TRect0");
    TZavConfigXML &doc = DocumentFor(key);
    doc.BeginUpdate();
    try {
        doc.DeleteKey(rectKey);
        doc.WriteValue(rectKey, QStringLiteral("Count"), QStringLiteral("0"));
        doc.WriteValue(itemKey, QStringLiteral("Top"), QString::number(rect.Top));
        doc.WriteValue(itemKey, QStringLiteral("Left"), QString::number(rect.Left));
        doc.WriteValue(itemKey, QStringLiteral("Right"), QString::number(rect.Right));
        doc.WriteValue(itemKey, QStringLiteral("Bottom"), QString::number(rect.Bottom));
    } catch (...) {
        doc.EndUpdate();
        throw;
    }
    doc.EndUpdate();
}

// Count serves only as a marker: when it is missing or not an integer, the given rect comes back
// unchanged. Its value is never used, and a side that is missing reads as 0.
TZavRect TZavConfigNat::ReadRect(const QString &key, const TZavRect &rect)
{
    const QString rectKey = ChildKey(key, QStringLiteral("Rect"));
    int count = 0;
    if (!ParseConfigInteger(ReadValue(rectKey, QStringLiteral("Count")), count))
        return rect;
    const QString itemKey = rectKey + QStringLiteral("\\TRect0");
    TZavRect result;
    result.Top = ReadInteger(itemKey, QStringLiteral("Top"), 0);
    result.Left = ReadInteger(itemKey, QStringLiteral("Left"), 0);
    result.Right = ReadInteger(itemKey, QStringLiteral("Right"), 0);
    result.Bottom = ReadInteger(itemKey, QStringLiteral("Bottom"), 0);
    return result;
}

// The version lives on the root element of the document routed for the empty key.
void TZavConfigNat::WriteVersion(double version) { DocumentFor(QString()).WriteVersion(version); }
double TZavConfigNat::ReadVersion() { return DocumentFor(QString()).ReadVersion(); }
void TZavConfigNat::ReadValues(const QString &key, QStringList &list) { DocumentFor(key).ReadValues(key, list); }
QString TZavConfigNat::ReadValue(const QString &key, const QString &name) { return DocumentFor(key).ReadValue(key, name); }

void TZavConfigNat::WriteValue(const QString &key, const QString &name, const QString &text)
{
    DocumentFor(key).WriteValue(key, name, text);
}

int TZavConfigNat::ReadInteger(const QString &key, const QString &name, int defaultValue)
{
    return DocumentFor(key).ReadInteger(key, name, defaultValue);
}

void TZavConfigNat::WriteInteger(const QString &key, const QString &name, int value)
{
    WriteValue(key, name, QString::number(value));
}

// A missing attribute reads as empty text and so yields the default; any other text goes to
// BoolFromValueText.
bool TZavConfigNat::ReadBoolValue(const QString &key, const QString &name, bool defaultValue)
{
    const QString text = ReadValue(key, name);
    return text.isEmpty() ? defaultValue : BoolFromValueText(text);
}

void TZavConfigNat::WriteBoolValue(const QString &key, const QString &name, bool value)
{
    WriteValue(key, name, BoolValueText(value));
}

double TZavConfigNat::ReadFloatValue(const QString &key, const QString &name, double defaultValue)
{
    double value = defaultValue;
    return ParseConfigFloat(ReadValue(key, name), value) ? value : defaultValue;
}

void TZavConfigNat::WriteFloatValue(const QString &key, const QString &name, double value)
{
    WriteValue(key, name, FormatConfigFloat(value));
}

void TZavConfigNat::WriteProgVersion(const QString &key, const QString &text)
{
    DocumentFor(key).WriteProgVersion(text);
}

QString TZavConfigNat::GetDocumentFileName(const QString &key)
{
    return DocumentFor(key).FileName();
}

// Only std::exception is caught. With raiseOnError false, a failed load leaves the list unchanged
// and returns false. Duplicate prefixes are accepted, and routing then uses the one added first.
bool TZavConfigNat::AddDocument(const QString &prefix, const QString &fileName, bool raiseOnError)
{
    auto document = std::make_unique<TZavConfigXMLFast>();
    try {
        document->LoadFromFile(Slashed(fileName));
    } catch (const std::exception &) {
        if (raiseOnError)
            throw;
        return false;
    }
    m_documents.push_back(Entry{std::move(document), prefix, false});
    return true;
}

void TZavConfigNat::CloseAll()
{
    Clear();
}

// Compares prefixes for exact equality and updates every entry that matches; returns false when
// none does.
bool TZavConfigNat::SetDocumentDisabled(const QString &prefix, bool disabled)
{
    bool matched = false;
    for (Entry &entry : m_documents) {
        if (entry.prefix == prefix) {
            entry.disabled = disabled;
            matched = true;
        }
    }
    return matched;
}

bool TZavConfigNat::HasValueOnPath(const QString &key, const QString &name, const QString &text)
{
    return DocumentFor(key).HasValueOnPath(key, name, text);
}

bool TZavConfigNat::IsLoaded()
{
    return !m_documents.empty();
}

// With no documents this returns false instead of throwing, and only the main document's read-only
// state is checked.
bool TZavConfigNat::CheckReadOnly(bool showMessage)
{
    if (m_documents.empty())
        return false;
    const bool readOnly = DocumentFor(QString()).IsReadOnly();
    if (readOnly && showMessage)
        ShowConfigMessage(ConfigMessageKind::Warning, TranslateText("!!Die Projekt-Konfigurationsdatei ist scheibgeschützt!") +
                                                          QStringLiteral("\r\n") + TranslateText("!!Es sind keine Änderungen möglich."));
    return readOnly;
}

// Copies a pre-order walk of other's subtree: raw data, then each "name|text" value line split at
// its first bar, then the children. Children are pushed in reverse, so the stack pops them in
// listed order. Only the routed target has its children cleared first.
void TZavConfigNat::CopyKeysFrom(IZavConfigNat &other, const QString &key)
{
    ClearSubKeys(key);
    // Explicit stack instead of recursion: the depth of the other tree is not ours to trust.
    std::vector<QString> pending{key};
    while (!pending.empty()) {
        const QString current = pending.back();
        pending.pop_back();
        int type = 0;
        QString payload;
        if (other.ReadRawData(current, type, payload))
            WriteRawData(current, type, payload);
        QStringList values;
        other.ReadValues(current, values);
        for (const QString &line : values) {
            const qsizetype bar = line.indexOf(QLatin1Char('|'));
            WriteValue(current, line.left(bar), line.mid(bar + 1));
        }
        QStringList children;
        other.ReadSubKeys(current, children);
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.push_back(ChildKey(current, *it));
    }
}

// Walks both trees in the same pre-order and compares payload text, value lines in order and child
// names in order; the type codes that are read take no part in the comparison. Once the child
// lists are equal, walking this side's list covers both.
bool TZavConfigNat::KeysEqual(IZavConfigNat &other, const QString &key)
{
    std::vector<QString> pending{key};
    while (!pending.empty()) {
        const QString current = pending.back();
        pending.pop_back();
        int typeHere = 0;
        int typeThere = 0;
        QString here;
        QString there;
        ReadRawData(current, typeHere, here);
        other.ReadRawData(current, typeThere, there);
        if (here != there)
            return false;
        QStringList valuesHere;
        QStringList valuesThere;
        ReadValues(current, valuesHere);
        other.ReadValues(current, valuesThere);
        if (valuesHere != valuesThere)
            return false;
        QStringList childrenHere;
        QStringList childrenThere;
        ReadSubKeys(current, childrenHere);
        other.ReadSubKeys(current, childrenThere);
        if (childrenHere != childrenThere)
            return false;
        for (auto it = childrenHere.crbegin(); it != childrenHere.crend(); ++it)
            pending.push_back(ChildKey(current, *it));
    }
    return true;
}

// The per-user settings document serves the catalogue application only.
QString TZavConfigNat::OpenUserSettings(const QString &) { NotSupported("OpenUserSettings"); }
bool TZavConfigNat::UserSettingsInUse() { return m_userSettingsInUse; }
QString TZavConfigNat::MigrateUserSettings() { NotSupported("MigrateUserSettings"); }
QString TZavConfigNat::GetUserDataFolder() { NotSupported("GetUserDataFolder"); }
QString TZavConfigNat::GetPersonalFolder() { NotSupported("GetPersonalFolder"); }
bool TZavConfigNat::MergeUserSettings(const QString &) { NotSupported("MergeUserSettings"); }

bool TZavConfigNat::KeyExists(const QString &key)
{
    return DocumentFor(key).KeyExists(key);
}

// Each seal function receives the router and a reader that returns the routed element's whole
// text, type letter included.
QString TZavConfigNat::ComputeSeal(const QString &section, int variant)
{
    return ComputeZavSeal(*this, [this](const QString &key) { return DocumentFor(key).ReadText(key); }, section, variant);
}

bool TZavConfigNat::VerifySeal(const QString &section)
{
    return VerifyZavSeal(*this, [this](const QString &key) { return DocumentFor(key).ReadText(key); }, section);
}

// Held only when every document already has an open bracket; for an empty list all_of is true, so
// Held is passed as well.
bool TZavConfigNat::WriteSeal(const QString &section, const QString &sealKey)
{
    // Inside a bracket no read reloads a document and no write saves one.
    const bool held = std::all_of(m_documents.cbegin(), m_documents.cend(),
                                  [](const Entry &entry) { return entry.document->BracketOpen(); });
    return WriteZavSeal(*this, [this](const QString &key) { return DocumentFor(key).ReadText(key); }, section, sealKey,
                        held ? ZavSealDocuments::Held : ZavSealDocuments::MayReload);
}

IZavConfigNat *TZavConfigNat::GetRelatedConfig() { return this; }
IZavConfigNat *TZavConfigNat::GetRelatedConfig2() { return this; }

// A name containing "?" is rejected before Clear, so the documents loaded so far survive. An empty
// name clears everything and returns false, and a failed load leaves no documents and an empty
// file name.
bool TZavConfigNat::LoadFromFile(const QString &fileName, bool raiseOnError)
{
    if (fileName.contains(QLatin1Char('?')))
        throw HVException(TranslateText("!!Ungültiger Dateiname übergeben"));
    Clear();
    if (fileName.isEmpty()) {
        m_fileName.clear();
        return false;
    }
    const bool loaded = AddDocument(QString(), fileName, raiseOnError);
    m_fileName = loaded ? fileName : QString();
    return loaded;
}

QString TZavConfigNat::GetFileName() { return m_fileName; }
void TZavConfigNat::SetToolMode(bool toolMode) { m_toolMode = toolMode; }
bool TZavConfigNat::IsToolMode() { return m_toolMode; }

// Reads the Count attribute of Security\Plugin; when it is missing or not an integer the count is
// 0.
int TZavConfigNat::ReadPluginCount()
{
    int count = 0;
    return ParseConfigInteger(ReadValue(QStringLiteral("Security\\Plugin"), QStringLiteral("Count")), count) ? count : 0;
}

// Appends without clearing for Plug1 to PlugN; a plugin with no name adds an empty string.
void TZavConfigNat::ReadPluginNames(QStringList *list)
{
    if (!list)
        return;
    const int count = ReadPluginCount();
    for (int n = 1; n <= count; ++n)
        list->append(ReadString(QStringLiteral("Security\\Plugin\\Plug%1\\PluginName").arg(n), QString()));
}

void TZavConfigNat::ReadAllMultiLanguageTexts(QStringList &list, bool clearFirst)
{
    // One line per language text of every key marked "HVSP" = "ML": key|language|text.
    if (clearFirst)
        list.clear();
    // Only the main document is searched; ReadAllSubKeys gives keys relative to the root, and each
    // language text is read from key\language.
    TZavConfigXML &doc = DocumentFor(QString());
    QStringList keys;
    doc.ReadAllSubKeys(QString(), keys);
    for (const QString &key : std::as_const(keys)) {
        if (doc.ReadValue(key, QStringLiteral("HVSP")) != QStringLiteral("ML"))
            continue;
        QStringList languages;
        doc.ReadSubKeys(key, languages);
        for (const QString &language : std::as_const(languages))
            list.append(key + QLatin1Char('|') + language + QLatin1Char('|') +
                        doc.ReadString(key + QLatin1Char('\\') + language, QString()));
    }
}

void TZavConfigNat::WriteRawData(const QString &key, int valueType, const QString &payload)
{
    DocumentFor(key).WriteRawData(key, valueType, payload);
}

// The INSTALL\USELOCALPATH flag counts as false when it is missing or not stored as a boolean.
bool TZavConfigNat::ReadUseLocalPath()
{
    return ReadBool(QStringLiteral("INSTALL\\USELOCALPATH"), false);
}
