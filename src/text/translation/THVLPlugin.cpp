/*
 * Loads one language plugin in a fixed order: open and check the file, call the exports through a
 * briefly loaded library, parse the string section, read the file version, and then load the
 * custom translations, which must carry the same version. Every failure before the custom file
 * raises ELoadPluginError, with the detail from LoadFailureText or an "Error loading Plugin-Data"
 * message. EntryText then answers from the custom replacements first and the string table second.
 */
#include "text/translation/THVLPlugin.h"

#include "platform/files/FileQueries.h"
#include "platform/files/PathText.h"
#include "platform/system/CodePage.h"
#include "platform/system/SystemLibrary.h"
#include "platform/system/SystemLibraryFile.h"
#include "text/translation/ELoadPluginError.h"

#include <cstdint>

namespace {

using TextExport = const char *(*)();
using NumberExport = std::int32_t (*)();

QString Quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// "Error loading Plug-In "name", " + the system's description of the failure: a line
// break, "Message: " + its text + ", " (when it has one), "ErrorCode = 0x" + the code.
QString LoadFailureText(const QString &fileName, int errorCode, const QString &message)
{
    QString text = QStringLiteral("Error loading Plug-In ") + Quoted(fileName) + QStringLiteral(", ");
    if (errorCode != 0) {
        text += QLatin1Char('\n');
        if (!message.isEmpty())
            text += QStringLiteral("Message: ") + message + QStringLiteral(", ");
        // The code is shown as eight upper-case hex digits: 126 gives "ErrorCode = 0x0000007E".
        // With code 0 the text ends in ", " with no detail.
        text += QStringLiteral("ErrorCode = 0x") + QStringLiteral("%1").arg(uint(errorCode), 8, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

} // namespace

void THVLPlugin::Load(const QString &path, const QString &customFolder)
{
    // Clearing first drops the texts and replacements of an earlier library even when this load
    // throws partway.
    m_custom.Clear();
    m_strings.Clear();
    m_path = path;
    m_fileName = ExtractFileName(path);
    // One open file for everything: the file checked (whole, and as root its owner and
    // mode) is the file whose exports are called and whose texts and version are read.
    SystemLibraryFile file;
    int errorCode = 0;
    QString message;
    if (!file.Open(path, &errorCode, &message))
        throw ELoadPluginError(LoadFailureText(m_fileName, errorCode, message));
    ReadExports(file);
    ReadStrings(file);
    // The version must be set before LoadCustomTranslations, which compares the ".cut" file's
    // version with it.
    m_fileVersion = ReadFileVersion(file);
    LoadCustomTranslations(customFolder);
}

QString THVLPlugin::CheckedFileVersion(const QString &path)
{
    SystemLibraryFile file;
    // Null pointers discard the error detail; a file that fails the checks gives an empty version.
    return file.Open(path, nullptr, nullptr) ? ReadFileVersion(file) : QString();
}

QString THVLPlugin::ReadFileVersion(const SystemLibraryFile &file)
{
    QByteArray section;
    file.ReadSection(FileVersionSection, FileVersionSectionMaxSize, section);
    return FileVersionFromSection(section);
}

void THVLPlugin::ReadExports(const SystemLibraryFile &file)
{
    SystemLibrary library;
    int errorCode = 0;
    QString message;
    if (!library.Load(file, &errorCode, &message))
        throw ELoadPluginError(LoadFailureText(m_fileName, errorCode, message));

    // Absences are collected so that every export is tried and Free is reached before the error is
    // raised.
    bool missing = false;
    // Each text is copied before the library goes: its storage goes with it.
    auto text = [&](const char *name, bool utf8) {
        auto function = reinterpret_cast<TextExport>(library.Symbol(name));
        if (!function) {
            missing = true;
            return QString();
        }
        const char *value = function();
        // An export returning null counts as an empty text, not as a missing export.
        if (!value)
            return QString();
        // Only GetFullNameUTF8 is decoded as UTF-8; the other texts are decoded through the system
        // code page.
        return utf8 ? QString::fromUtf8(value) : SystemCodePageToWide(QByteArrayView(value));
    };
    auto number = [&](const char *name) {
        auto function = reinterpret_cast<NumberExport>(library.Symbol(name));
        if (!function) {
            missing = true;
            return 0;
        }
        return int(function());
    };
    m_author = text("GetAuthor", false);
    m_description = text("GetDescription", false);
    m_languageCode = text("GetSPK", false);
    m_fullName = text("GetFullNameUTF8", true);
    m_languageId = number("GetSpkId");
    m_maxEntry = number("GetMaxEntry");
    // No exported function is called after this; everything else is read from the open file as
    // data.
    library.Free();
    if (missing)
        throw ELoadPluginError(QStringLiteral("Error loading Plugin-Data ") + Quoted(m_fileName));
}

void THVLPlugin::ReadStrings(const SystemLibraryFile &file)
{
    QByteArray section;
    QString reason;
    switch (file.ReadSection(".hvlstrings", MaxStringSectionSize, section)) {
    case ElfSectionResult::Found:
        // A section that fails Parse falls through to the throw with Parse's reason.
        if (m_strings.Parse(section, &reason))
            return;
        break;
    case ElfSectionResult::Missing:
        // A library without texts: every request answers "<code>?".
        return;
    case ElfSectionResult::TooLarge:
        reason = QStringLiteral("string section larger than %1 bytes").arg(MaxStringSectionSize);
        break;
    case ElfSectionResult::NotElf:
    case ElfSectionResult::Unreadable:
        reason = QStringLiteral("string section cannot be read");
        break;
    }
    throw ELoadPluginError(QStringLiteral("Error loading Plugin-Data ") + Quoted(m_fileName) + QStringLiteral(": ") +
                           reason);
}

void THVLPlugin::LoadCustomTranslations(const QString &customFolder)
{
    // The custom file takes the library's name with ".cut" in place of its extension:
    // "lang_DE.DLL" is paired with "lang_DE.cut" in customFolder.
    m_custom.LoadFromFile(AppendBackslash(customFolder) + ReplaceExtension(m_fileName, QStringLiteral(".cut")));
    // A ".cut" file without a "#Version" line adopts the library's version and is kept; one that
    // names a different version is dropped whole.
    if (m_custom.Version().isEmpty())
        m_custom.SetVersion(m_fileVersion);
    if (m_custom.Version() != m_fileVersion)
        m_custom.Clear();
}

QString THVLPlugin::EntryText(int entry) const
{
    QString text;
    if (m_custom.FindReplacement(entry, text))
        return text;
    const QString &own = m_strings.Text(entry);
    if (own.isEmpty())
        return m_languageCode + QLatin1Char('?');
    return own;
}
