/*
 * Adds compound values to the base INI document, built on its ReadString, WriteString,
 * ReadInteger, WriteInteger and DeleteKey: hexadecimal integers, fonts as TCSIFont comma text,
 * numbered lists, renames and whole-section writes. Numbered lists use keys made of a prefix and a
 * number, plus a count key. RenameKey, WriteNumberedList and WriteSectionValues edit a
 * TIniSection's lines directly, so they set the changed flag themselves. WriteNumberedList
 * compares the section's lines before and after, so that rewriting an identical list leaves the
 * flag as it was.
 */
#include "text/ini/TBiggerIniFile.h"

#include "common/HVException.h"
#include "text/ini/IniConvert.h"
#include "text/ini/TCSIFont.h"

#include <QSet>

namespace {

// A count read from a document cannot make a list longer than this; a hostile or
// broken count must not make the reader allocate or loop without end.
constexpr qint32 kMaxListEntries = 1000000;

// With prefix "Item" the count key is "ItemCount" when countKeyHasPrefix is set, otherwise plain
// "Count".
QString CountKey(bool countKeyHasPrefix, const QString &prefix)
{
    return countKeyHasPrefix ? prefix + QStringLiteral("Count") : QStringLiteral("Count");
}

// The number n when upperKey is upperPrefix followed by the decimal text of n.
bool NumberedKey(const QString &upperKey, const QString &upperPrefix, qint64 &n)
{
    if (!upperKey.startsWith(upperPrefix))
        return false;
    const QStringView digits = QStringView(upperKey).mid(upperPrefix.size());
    bool ok = false;
    n = digits.toLongLong(&ok);
    // The round trip through QString::number rejects digit forms the writer never produces:
    // "ITEM07" parses to 7, but "7" differs from "07", so the key is not taken as item 7.
    return ok && QString::number(n) == digits;
}

} // namespace

qint32 TBiggerIniFile::ReadHexValue(const QString &section, const QString &key, qint32 defaultValue)
{
    // The stored digits get a "$" lead so TryStrToInt reads them as hexadecimal. For example, "1A"
    // becomes "$1A", which is 26; the default 255 is offered as 8 digits.
    const QString text = QLatin1Char('$') + ReadString(section, key, IntToHex(defaultValue, 8));
    qint32 value;
    if (!TryStrToInt(text, value))
        throw HVException(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

TFont &TBiggerIniFile::ReadFont(const QString &section, const QString &key, TFont &font)
{
    // The value is parsed as comma text, and ApplyTo changes only what its fields supply. The
    // caller's font is returned.
    TCSIFont(ReadString(section, key, QString())).ApplyTo(font);
    return font;
}

void TBiggerIniFile::ReadNumberedList(const QString &section, QStringList &target, bool countKeyHasPrefix,
                                      int firstNumber, const QString &prefix, const QString &defaultValue)
{
    // The count is clamped above, and a negative count reads nothing. For example, prefix "Item",
    // firstNumber 1 and count 3 read Item1, Item2 and Item3. The qint64 index keeps i +
    // firstNumber from overflowing.
    const qint32 count = qMin(ReadInteger(section, CountKey(countKeyHasPrefix, prefix), 0), kMaxListEntries);
    for (qint64 i = 0; i < count; ++i)
        target.append(ReadString(section, prefix + QString::number(i + firstNumber), defaultValue));
}

void TBiggerIniFile::RenameKey(const QString &section, const QString &oldKey, const QString &newKey)
{
    if (oldKey == newKey)
        return;
    // When no section or no oldKey line is found, the document is left untouched.
    TIniSection *found = LookupSection(section, false);
    if (!found)
        return;
    const int index = found->IndexOfKey(oldKey);
    if (index < 0)
        return;
    const QString line = found->Line(index);
    // The value is taken verbatim from the stored line, after its first "=", not through
    // ReadString.
    const QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1);
    if (IniSameText(oldKey, newKey)) {
        // Only the letter case changes: writing the new key would find the old line
        // and deleting the old key would then remove the value. Rename in place.
        found->ReplaceLine(index, newKey + QLatin1Char('=') + value);
        SetChanged(true);
        return;
    }
    // The keys differ by more than letter case, so the value is written under newKey and then the
    // oldKey line is removed.
    WriteString(section, newKey, value);
    DeleteKey(section, oldKey);
}

void TBiggerIniFile::RenameSection(const QString &oldName, const QString &newName)
{
    if (oldName == newName)
        return;
    // TIniSection::Rename changes only the name and its upper-case lookup form; lines and position
    // stay.
    const int index = Sections().IndexOf(oldName);
    if (index >= 0)
        Sections().At(index).Rename(newName);
    SetChanged(true);
}

void TBiggerIniFile::WriteBoolUnlessDefault(const QString &section, const QString &key, bool value, bool defaultValue)
{
    // A value equal to the default removes the key, so readers must pass the same default to get
    // it back.
    if (value == defaultValue)
        DeleteKey(section, key);
    else
        WriteBool(section, key, value);
}

void TBiggerIniFile::WriteHexValue(const QString &section, const QString &key, qint32 value)
{
    // The value is stored without the "$" that ReadHexValue adds back; 26 is stored as "0000001A".
    WriteString(section, key, IntToHex(value, 8));
}

void TBiggerIniFile::WriteFont(const QString &section, const QString &key, const TFont &font)
{
    WriteString(section, key, TCSIFont(font).CommaText());
}

void TBiggerIniFile::WriteNumberedList(const QString &section, const QStringList &source, bool countKeyHasPrefix,
                                       int firstNumber, const QString &prefix)
{
    // This snapshot lets the end compare whole line lists, because the count write and the removal
    // below change the section even when the same list is rewritten.
    const QStringList before = LookupSection(section, true)->Lines();
    const QString countKey = CountKey(countKeyHasPrefix, prefix);
    // Only numbers from firstNumber up to firstNumber + oldCount - 1 are removed; other numbered
    // keys stay.
    const qint64 oldCount = ReadInteger(section, countKey, 0);
    WriteInteger(section, countKey, qint32(source.size()));
    const bool changedBefore = Changed();

    // Remove the first line of every old item key in one pass (one DeleteKey per
    // item would rebuild the key index each time).
    TIniSection *found = LookupSection(section, true);
    const QString upperPrefix = IniUpperCase(prefix);
    // Each number is dropped once: with two "Item2=" lines, only the first goes, and the later
    // duplicate remains.
    QSet<qint64> removed;
    QStringList kept;
    kept.reserve(found->LineCount());
    for (int i = 0; i < found->LineCount(); ++i) {
        const QString line = found->Line(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        qint64 n;
        // Both sides are compared in upper case, so the line "ITEM1=x" matches prefix "Item".
        if (eq >= 0 && NumberedKey(IniUpperCase(QStringView(line).left(eq)), upperPrefix, n)
            && n >= firstNumber && n < firstNumber + oldCount && !removed.contains(n)) {
            removed.insert(n);
            continue;
        }
        kept.append(line);
    }
    if (!removed.isEmpty()) {
        // SetLines replaces all lines at once and resets the section's key index.
        found->SetLines(kept);
        SetChanged(true);
    }

    for (qsizetype i = 0; i < source.size(); ++i)
        WriteString(section, prefix + QString::number(i + firstNumber), source[i]);
    if (!changedBefore)
        SetChanged(LookupSection(section, true)->Lines() != before);
}

void TBiggerIniFile::WriteSectionValues(const QString &section, const QStringList &source)
{
    TIniSection *found = LookupSection(section, true);
    // A different line count replaces the section wholesale. With an equal count, only differing
    // lines are replaced, and the changed flag is set only if one differs.
    if (found->LineCount() != source.size()) {
        found->SetLines(source);
        SetChanged(true);
        return;
    }
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (found->LineView(int(i)) != source[i]) {
            found->ReplaceLine(int(i), source[i]);
            SetChanged(true);
        }
    }
}
