/*
 * Holds a list of text fields and converts it to and from one comma-separated text. SetCommaText
 * replaces every field, and CommaText rebuilds the text with quoting where needed. The accessors
 * read missing fields as empty and grow the list on write; integers and booleans are kept as text
 * fields.
 */
#include "text/ini/TCommaSeparatedInfo.h"

#include "text/ini/IniConvert.h"

namespace {

bool NeedsQuotes(const QString &field)
{
    for (const QChar ch : field)
        if (ch.unicode() <= 32 || ch == QLatin1Char('"') || ch == QLatin1Char(','))
            return true;
    return false;
}

bool IsSeparatorBlank(QChar ch)
{
    return ch.unicode() >= 1 && ch.unicode() <= 32;
}

} // namespace

QString TCommaSeparatedInfo::CommaText() const
{
    // A single empty field is written as "" so that it reads back as one field; unquoted empty
    // text would parse to no fields at all.
    if (m_fields.size() == 1 && m_fields.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList out;
    out.reserve(m_fields.size());
    for (const QString &field : m_fields) {
        // A field such as a"b,c is written as "a""b,c", with its quotes doubled inside the
        // enclosing pair.
        if (NeedsQuotes(field))
            out.append(QLatin1Char('"') + QString(field).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"'));
        else
            out.append(field);
    }
    return out.join(QLatin1Char(','));
}

void TCommaSeparatedInfo::SetCommaText(const QString &text)
{
    m_fields.clear();
    // A NUL ends the text, as it ends the stored string.
    const qsizetype n = text.contains(QChar(0)) ? text.indexOf(QChar(0)) : text.size();
    qsizetype i = 0;
    while (i < n && IsSeparatorBlank(text[i]))
        ++i;
    while (i < n) {
        QString field;
        // Inside quotes, "" gives one quote character and a lone quote closes the field. Without a
        // closing quote, the field runs to the end of the text.
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        field.append(QLatin1Char('"'));
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.append(text[i++]);
            }
        } else {
            const qsizetype start = i;
            // An unquoted field stops at any character of code 32 or below, or at a comma: "Arial
            // Black,10" gives Arial, Black and 10.
            while (i < n && text[i].unicode() > 32 && text[i] != QLatin1Char(','))
                ++i;
            field = text.mid(start, i - start);
        }
        m_fields.append(field);
        while (i < n && IsSeparatorBlank(text[i]))
            ++i;
        // One comma and the blanks after it are consumed, so "a,,b" yields a, an empty field, and
        // b.
        if (i < n && text[i] == QLatin1Char(',')) {
            if (i + 1 == n)
                m_fields.append(QString()); // a trailing comma ends with an empty field
            do {
                ++i;
            } while (i < n && IsSeparatorBlank(text[i]));
        }
    }
}

QString TCommaSeparatedInfo::Field(int index) const
{
    // Any index outside the list, negative included, reads as empty text.
    return index >= 0 && index < m_fields.size() ? m_fields[index] : QString();
}

void TCommaSeparatedInfo::SetField(int index, const QString &value)
{
    if (index < 0)
        return;
    // For example, SetField(3, "x") on an empty list gives "", "", "", "x".
    while (m_fields.size() <= index)
        m_fields.append(QString());
    m_fields[index] = value;
}

qint32 TCommaSeparatedInfo::IntegerField(int index, qint32 defaultValue) const
{
    qint32 value;
    // Goes through Field, so an index past the end is handled like empty text.
    return TryStrToInt(Field(index), value) ? value : defaultValue;
}

void TCommaSeparatedInfo::SetIntegerField(int index, qint32 value)
{
    SetField(index, QString::number(value));
}

bool TCommaSeparatedInfo::BoolField(int index) const
{
    // Only the exact text "1" counts as true: "true" or "2" read as false.
    return Field(index) == QLatin1String("1");
}

void TCommaSeparatedInfo::SetBoolField(int index, bool value)
{
    // False is stored as an empty field, so bold off and italic on write as ",1".
    SetField(index, value ? QStringLiteral("1") : QString());
}
