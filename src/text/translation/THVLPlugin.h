#pragma once

#include "text/translation/THVLCustomTranslations.h"
#include "text/translation/THVLStringTable.h"

#include <QString>

class SystemLibraryFile;

// One language plugin library: a shared library exporting six functions without
// parameters ("GetAuthor", "GetDescription", "GetSPK" and "GetFullNameUTF8" return
// zero-terminated texts, "GetSpkId" and "GetMaxEntry" numbers), with its texts in the
// ELF section ".hvlstrings" (THVLStringTable) and its file version in ".qxversion".
//
// Loading opens the file once and checks it whole (as root also that it belongs to root
// and nobody else may write it: SystemLibraryFile); a file that fails is refused like any
// broken library. The six exports are called once through that open file and the
// library is freed at once; the texts and the version are then read from the same open
// file as data, so no code of the library runs after its exports were read.
class THVLPlugin
{
public:
    // The largest string section read; a section claiming more is damaged.
    static constexpr qint64 MaxStringSectionSize = 16 << 20;

    THVLPlugin() = default;
    THVLPlugin(const THVLPlugin &) = delete;
    THVLPlugin &operator=(const THVLPlugin &) = delete;

    // Loads the library at path and then its custom translations from the ".cut" file
    // of the same name in customFolder. Raises ELoadPluginError when the library fails
    // the file's checks, cannot be loaded, lacks an export or carries a damaged string
    // section; a custom file that cannot be read raises its reader's HVException.
    void Load(const QString &path, const QString &customFolder);

    // The file version of the library at path, read only when the file passes the same
    // checks as for loading; empty otherwise.
    static QString CheckedFileVersion(const QString &path);

    const QString &FileName() const { return m_fileName; } // name without folder
    const QString &Path() const { return m_path; }         // as passed to Load
    const QString &Author() const { return m_author; }
    const QString &Description() const { return m_description; }
    const QString &LanguageCode() const { return m_languageCode; }
    const QString &FullName() const { return m_fullName; }
    int LanguageId() const { return m_languageId; }
    int MaxEntry() const { return m_maxEntry; }
    const QString &FileVersion() const { return m_fileVersion; }

    // The library's own text under a resource number (empty when it has none).
    const QString &ResourceText(int number) const { return m_strings.Text(number); }
    bool HasResource(int number) const { return m_strings.Has(number); }
    // Step 1 of a text request: the custom replacement noted for the entry, else the
    // library's text, else the language code + "?".
    QString EntryText(int entry) const;

    THVLCustomTranslations &CustomTranslations() { return m_custom; }
    const THVLCustomTranslations &CustomTranslations() const { return m_custom; }

private:
    void ReadExports(const SystemLibraryFile &file);
    void ReadStrings(const SystemLibraryFile &file);
    static QString ReadFileVersion(const SystemLibraryFile &file);
    void LoadCustomTranslations(const QString &customFolder);

    QString m_fileName;
    QString m_path;
    QString m_author;
    QString m_description;
    QString m_languageCode;
    QString m_fullName;
    int m_languageId = 0;
    int m_maxEntry = 0;
    QString m_fileVersion;
    THVLStringTable m_strings;
    THVLCustomTranslations m_custom;
};
