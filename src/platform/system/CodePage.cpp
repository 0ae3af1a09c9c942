/*
 * Converts between UTF-16 text and two byte encodings: the system code page, read as UTF-8 with
 * Windows-1252 standing in for bytes that are not valid UTF-8, and plain Windows-1252. Both
 * Windows-1252 directions share one 32-entry table for bytes 80..9F. Characters with no byte
 * become '?'. IsAscii is the fast check behind DecodeUtf8Strict and IsAsciiText.
 */
#include "platform/system/CodePage.h"

#include "platform/system/Utf8Sequence.h"

#include <array>
#include <cstring>

namespace {

// Bytes 80..9F of Windows-1252; the rest of the page equals ISO 8859-1.
// 0 marks the five undefined positions, which map to the C1 control of that number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char16_t Windows1252Char(unsigned char byte)
{
    if (byte < 0x80 || byte > 0x9F)
        return byte;
    const char16_t mapped = kHighControls[byte - 0x80];
    // An undefined slot holds 0 and reads as the C1 control of the same number: 0x80 gives U+20AC,
    // but 0x81 gives U+0081.
    return mapped ? mapped : char16_t(byte);
}

// The byte for a BMP character, or -1 when Windows-1252 has none.
int Windows1252Byte(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (int i = 0; i < 32; ++i) {
        // An empty slot counts as its own C1 control, so the mapping round-trips: U+20AC returns
        // 0x80, U+0081 returns 0x81, and U+0100 matches nothing and gets -1.
        const char16_t mapped = kHighControls[i] ? kHighControls[i] : char16_t(0x80 + i);
        if (mapped == ch)
            return 0x80 + i;
    }
    return -1;
}

bool IsAscii(QByteArrayView bytes)
{
    // Eight bytes at a time: whole documents pass through here.
    const char *p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        // The mask keeps the top bit of all eight bytes, so any byte of 80 or more makes it
        // nonzero; the next loop checks the last n % 8 bytes.
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

QString SystemCodePageToWide(QByteArrayView bytes)
{
    return DecodeUtf8OrBytes(bytes, Windows1252Char);
}

QByteArray WideToSystemCodePage(QStringView text)
{
    QByteArray out;
    EncodeUtf8(text, out, [](char16_t) { return int('?'); });
    return out;
}

QString Windows1252ToWide(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(Windows1252Char(static_cast<unsigned char>(bytes[i])));
    return out;
}

QByteArray WideToWindows1252(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        // A pair is one character beyond the BMP, and no byte stands for it, so it becomes one '?'
        // rather than two.
        if (ch.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            ++i;
            out.append('?');
            continue;
        }
        const int byte = Windows1252Byte(ch.unicode());
        out.append(byte < 0 ? '?' : char(byte));
    }
    return out;
}

bool IsAsciiText(QByteArrayView bytes)
{
    return IsAscii(bytes);
}

bool DecodeUtf8Strict(QByteArrayView bytes, QString &out)
{
    if (IsAscii(bytes)) {
        out = QString::fromLatin1(bytes.data(), bytes.size());
        return true;
    }
    QString result;
    result.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t cp;
        const int len = Utf8SequenceAt(p + i, n - i, cp);
        // An invalid or cut-off sequence fails the whole decode, and out is left as it was.
        if (len == 0)
            return false;
        AppendUtf16(result, cp);
        i += len;
    }
    out = result;
    return true;
}
