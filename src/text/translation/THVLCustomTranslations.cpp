/*
 * Holds a ".cut" file's replacements in two stages. LoadFromFile fills a map keyed by German text,
 * OfferEntry copies a match into a map keyed by entry number, and FindReplacement reads only that
 * second map, so a replacement is not found until OfferEntry has been called for its text.
 */
#include "text/translation/THVLCustomTranslations.h"

#include "platform/files/FileQueries.h"
#include "platform/files/TextFileReader.h"

void THVLCustomTranslations::Clear()
{
    m_replacements.clear();
    m_byEntry.clear();
    m_version.clear();
}

void THVLCustomTranslations::LoadFromFile(const QString &path)
{
    // Clearing first means a missing file leaves nothing from an earlier load, including entry
    // numbers already offered.
    Clear();
    if (!FileExists(path))
        return;
    TUnicodeFileReader reader(path);
    const QLatin1String versionTag("#Version ");
    QString line;
    while (!reader.Eof()) {
        reader.ReadLine(line);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('#'))) {
            if (line.startsWith(versionTag))
                m_version = line.mid(versionTag.size());
            continue;
        }
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        // The line is split at its first TAB only: "Haus\tHouse\tx" maps "Haus" to "House\tx".
        m_replacements.insert(line.left(tab), line.mid(tab + 1));
    }
}

void THVLCustomTranslations::OfferEntry(const QString &germanText, int entry)
{
    if (m_replacements.isEmpty())
        return;
    const auto found = m_replacements.constFind(germanText);
    if (found != m_replacements.constEnd())
        m_byEntry.insert(entry, found.value());
}

bool THVLCustomTranslations::FindReplacement(int entry, QString &text) const
{
    const auto found = m_byEntry.constFind(entry);
    if (found == m_byEntry.constEnd())
        return false;
    // Only the exact marker text is turned into one blank; any other value is returned as stored.
    text = found.value() == QLatin1String(EmptyMarker) ? QStringLiteral(" ") : found.value();
    return true;
}
