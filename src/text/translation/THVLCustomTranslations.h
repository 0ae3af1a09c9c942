#pragma once

#include <QHash>
#include <QString>

// A customer's replacements for the texts of one language plugin, read from a ".cut"
// file: one line per replacement, the German source text, TAB, the replacement.
// Replacements are keyed by German text; the plugin manager tells each German text's
// entry number once it knows it (OfferEntry), and from then on a replacement is found
// by number.
class THVLCustomTranslations
{
public:
    // The replacement text that stands for a single blank.
    static constexpr char EmptyMarker[] = "<empty>";

    void Clear();
    // Reads the file line by line (byte-order mark detection; 8-bit files in the
    // system code page). Empty lines are skipped; a line "#Version <text>" names the
    // file's version, other lines starting with "#" are comments; any other line
    // counts only with a TAB. A later line with the same German text replaces an
    // earlier one. A missing file gives no replacements; a file that cannot be read
    // raises HVException.
    void LoadFromFile(const QString &path);

    // The version named by the file; empty when it named none.
    const QString &Version() const { return m_version; }
    void SetVersion(const QString &version) { m_version = version; }
    int Count() const { return int(m_replacements.size()); }

    // Notes the entry number of a German text that has a replacement.
    void OfferEntry(const QString &germanText, int entry);
    // The replacement noted for the entry ("<empty>" as one blank); false when none.
    bool FindReplacement(int entry, QString &text) const;

private:
    QHash<QString, QString> m_replacements; // German text -> replacement
    QHash<int, QString> m_byEntry;          // entry number -> replacement
    QString m_version;
};
