/*
 * Parses a plugin's string section into a table indexed by entry number: a fixed header with its
 * NUL, then records of decimal digits, TAB, UTF-8 text and NUL, then optional zero padding. Parse
 * clears first and builds into local vectors that replace the members only at the end, so a
 * damaged section leaves the table empty. The present flags tell an entry given as empty from one
 * never given.
 */
#include "text/translation/THVLStringTable.h"

#include <algorithm>
#include <cstring>

namespace {

const QString kNoText;

bool Damaged(const QString &reason, QString *error)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool THVLStringTable::Parse(const QByteArray &section, QString *error)
{
    Clear();
    const qsizetype headerSize = qsizetype(sizeof Header); // with its NUL
    // The header, including its NUL, must match byte for byte.
    if (section.size() < headerSize || section.left(headerSize) != QByteArray(Header, headerSize))
        return Damaged(QStringLiteral("no string table header"), error);

    std::vector<QString> texts;
    std::vector<bool> present;
    const char *data = section.constData();
    const qsizetype size = section.size();
    qsizetype pos = headerSize;
    while (pos < size) {
        if (data[pos] == '\0') {
            // Only padding may follow a NUL where a record would start.
            for (qsizetype i = pos; i < size; ++i)
                if (data[i] != '\0')
                    return Damaged(QStringLiteral("record without number at byte %1").arg(pos), error);
            break;
        }
        const qsizetype numberStart = pos;
        qint64 number = 0;
        // At most six digits are read; "1234567\t" leaves the seventh digit in place and fails the
        // TAB check.
        while (pos < size && data[pos] >= '0' && data[pos] <= '9' && pos - numberStart < 6) {
            number = number * 10 + (data[pos] - '0');
            ++pos;
        }
        if (pos == numberStart || pos >= size || data[pos] != '\t')
            return Damaged(QStringLiteral("bad record number at byte %1").arg(numberStart), error);
        // Zero is refused too: "000000\t" parses to 0.
        if (number < 1 || number > MaxNumber)
            return Damaged(QStringLiteral("entry number %1 out of range").arg(number), error);
        ++pos; // TAB
        const char *text = data + pos;
        // The search is bounded by the section's end, so the last text must end in a NUL inside
        // the section.
        const void *end = std::memchr(text, '\0', size_t(size - pos));
        if (!end)
            return Damaged(QStringLiteral("text of entry %1 without terminator").arg(number), error);
        const qsizetype length = static_cast<const char *>(end) - text;
        // The vectors grow to the highest number seen: a single record numbered 65535 makes 65536
        // slots.
        if (texts.size() <= size_t(number)) {
            texts.resize(size_t(number) + 1);
            present.resize(size_t(number) + 1);
        }
        if (present[size_t(number)])
            return Damaged(QStringLiteral("entry number %1 given twice").arg(number), error);
        present[size_t(number)] = true;
        QString &slot = texts[size_t(number)];
        slot = QString::fromUtf8(text, length);
        // MaxTextLength counts UTF-16 code units, not bytes or characters.
        if (slot.size() > MaxTextLength) {
            // Never leave half of a surrogate pair at the cut.
            qsizetype keep = MaxTextLength;
            if (slot.at(keep - 1).isHighSurrogate())
                --keep;
            slot.truncate(keep);
        }
        // Skips the text and its NUL, landing on the next record or on the padding.
        pos += length + 1;
    }
    m_texts = std::move(texts);
    m_present = std::move(present);
    // The count is of entries present, not of slots.
    m_count = int(std::count(m_present.begin(), m_present.end(), true));
    return true;
}

const QString &THVLStringTable::Text(int number) const
{
    // A negative number or one past the largest entry gives the shared empty text; a gap inside
    // the table gives its empty slot.
    if (number < 0 || size_t(number) >= m_texts.size())
        return kNoText;
    return m_texts[size_t(number)];
}

