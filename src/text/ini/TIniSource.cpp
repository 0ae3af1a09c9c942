#include "text/ini/TIniSource.h"

#include "platform/system/CodePage.h"

#include <algorithm>
#include <cstring>

namespace {

inline bool IsDropped(char16_t unit)
{
    return unit == '\r' || unit == 0;
}

// The bytes without CR and NUL, which never belong to a line's text.
QByteArray WithoutCrNul(QByteArrayView bytes)
{
    if (!std::memchr(bytes.data(), '\r', size_t(bytes.size())) && !std::memchr(bytes.data(), '\0', size_t(bytes.size())))
        return QByteArray::fromRawData(bytes.data(), bytes.size());
    QByteArray out(bytes.size(), Qt::Uninitialized);
    char *dst = out.data();
    for (const char c : bytes) {
        *dst = c;
        dst += (c != '\r' && c != '\0'); // branch-free: CR LF is in nearly every line
    }
    out.truncate(dst - out.constData());
    return out;
}

// UTF-8 text decoded line by line: a line that is not valid UTF-8 becomes empty.
QString DecodeUtf8Lines(const QByteArray &bytes)
{
    QString text;
    if (DecodeUtf8Strict(bytes, text))
        return text;
    text.clear();
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0)
            lf = bytes.size();
        QString line;
        if (DecodeUtf8Strict(QByteArrayView(bytes.constData() + start, lf - start), line))
            text += line;
        if (lf < bytes.size())
            text += QLatin1Char('\n');
        start = lf + 1;
    }
    return text;
}

// Plain ASCII (the common case for both 8-bit and UTF-8 files) widened run by run
// between the CR and NUL bytes, which are left out.
QString WidenAsciiWithoutCrNul(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    const auto find = [end](const char *from, char c) {
        const auto *hit = static_cast<const char *>(std::memchr(from, c, size_t(end - from)));
        return hit ? hit : end;
    };
    const char *nextCr = find(p, '\r');
    const char *nextNul = find(p, '\0');
    while (p < end) {
        if (nextCr < p)
            nextCr = find(p, '\r');
        if (nextNul < p)
            nextNul = find(p, '\0');
        const char *stop = std::min(nextCr, nextNul);
        text.append(QLatin1StringView(p, stop - p));
        p = stop + 1;
    }
    return text;
}

QString DecodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    QChar *out = text.data();
    qsizetype n = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    // A trailing odd byte is no unit and is left out.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = bigEndian ? char16_t(p[i] << 8 | p[i + 1]) : char16_t(p[i + 1] << 8 | p[i]);
        if (!IsDropped(unit))
            out[n++] = QChar(unit);
    }
    text.truncate(n);
    return text;
}

} // namespace

TIniSource::TIniSource(QByteArray bytes, const TIniLoadOptions &options)
    : m_bytes(std::move(bytes)), m_options(options)
{
    m_encoding = DetectTextEncoding(m_bytes.constData(), m_bytes.size(), m_markLength);
}

bool TIniSource::HasByteLines() const
{
    return (m_encoding == TTextEncoding::None || m_encoding == TTextEncoding::Utf8) && !m_options.EditsLines();
}

std::vector<TIniSectionRange> TIniSource::FindSections() const
{
    if (m_encoding == TTextEncoding::Utf16LE || m_encoding == TTextEncoding::Utf16BE)
        return FindSectionsUtf16();
    return FindSections8Bit();
}

std::vector<TIniSectionRange> TIniSource::FindSections8Bit() const
{
    std::vector<TIniSectionRange> sections;
    const char *data = m_bytes.constData();
    const char *begin = data + m_markLength;
    const char *end = data + m_bytes.size();
    const auto isDropped = [](char c) { return c == '\r' || c == '\0'; };
    // Only a "[" can start a header, and outside headers it is rare, so the search
    // jumps from "[" to "[" instead of walking every line.
    for (const char *p = begin; p < end;) {
        const auto *bracket = static_cast<const char *>(std::memchr(p, '[', size_t(end - p)));
        if (!bracket)
            break;
        const char *lineStart = bracket;
        while (lineStart > begin && isDropped(lineStart[-1]))
            --lineStart;
        if (lineStart > begin && lineStart[-1] != '\n') {
            p = bracket + 1;
            continue;
        }
        const auto *lf = static_cast<const char *>(std::memchr(bracket, '\n', size_t(end - bracket)));
        if (!lf)
            lf = end;
        const char *last = lf;
        while (last > bracket && isDropped(last[-1]))
            --last;
        if (last - 1 > bracket && last[-1] == ']')
            AddSectionIfHeader(lineStart - data, lf - data, (lf < end ? lf + 1 : end) - data, sections);
        p = lf;
    }
    return sections;
}

std::vector<TIniSectionRange> TIniSource::FindSectionsUtf16() const
{
    std::vector<TIniSectionRange> sections;
    const auto *p = reinterpret_cast<const unsigned char *>(m_bytes.constData() + m_markLength);
    const qsizetype units = (m_bytes.size() - m_markLength) / 2;
    const bool bigEndian = m_encoding == TTextEncoding::Utf16BE;
    const auto unit = [p, bigEndian](qsizetype i) {
        return bigEndian ? char16_t(p[2 * i] << 8 | p[2 * i + 1]) : char16_t(p[2 * i + 1] << 8 | p[2 * i]);
    };
    const auto offset = [this](qsizetype i) { return m_markLength + 2 * i; };
    for (qsizetype i = 0; i < units;) {
        qsizetype lf = i;
        while (lf < units && unit(lf) != '\n')
            ++lf;
        qsizetype first = i, last = lf;
        while (first < last && IsDropped(unit(first)))
            ++first;
        while (last > first && IsDropped(unit(last - 1)))
            --last;
        if (last - first >= 2 && unit(first) == '[' && unit(last - 1) == ']') {
            // After the last header the body runs to the end of the file, a trailing
            // odd byte included (decoding leaves it out).
            const qsizetype bodyBegin = lf < units ? offset(lf + 1) : m_bytes.size();
            AddSectionIfHeader(offset(i), offset(lf), bodyBegin, sections);
        }
        i = lf + 1;
    }
    return sections;
}

bool TIniSource::AddSectionIfHeader(qsizetype lineStart, qsizetype lineEnd, qsizetype bodyBegin,
                                    std::vector<TIniSectionRange> &sections) const
{
    // Decoded first: in a UTF-8 file a line that is not valid UTF-8 is empty, so it
    // starts no section.
    const QString line = DecodeText(lineStart, lineEnd);
    if (line.size() < 2 || line.front() != QLatin1Char('[') || line.back() != QLatin1Char(']'))
        return false;
    if (!sections.empty())
        sections.back().bodyEnd = lineStart;
    sections.push_back({line.mid(1, line.size() - 2), bodyBegin, m_bytes.size()});
    return true;
}

QString TIniSource::DecodeText(qsizetype begin, qsizetype end) const
{
    const QByteArrayView bytes(m_bytes.constData() + begin, end - begin);
    switch (m_encoding) {
    case TTextEncoding::Utf16LE:
        return DecodeUtf16(bytes, false);
    case TTextEncoding::Utf16BE:
        return DecodeUtf16(bytes, true);
    case TTextEncoding::Utf8:
        // Decoding never joins bytes across an LF (LF is no part of a multi-byte
        // sequence), so decoding a range equals decoding its lines one by one.
        return IsAsciiText(bytes) ? WidenAsciiWithoutCrNul(bytes) : DecodeUtf8Lines(WithoutCrNul(bytes));
    case TTextEncoding::None:
        break;
    }
    return IsAsciiText(bytes) ? WidenAsciiWithoutCrNul(bytes) : SystemCodePageToWide(WithoutCrNul(bytes));
}
