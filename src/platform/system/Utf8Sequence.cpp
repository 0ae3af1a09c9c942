/*
 * Converts between UTF-8 bytes and UTF-16 text without losing bytes that are not valid UTF-8.
 * Utf8SequenceAt checks and decodes one sequence. DecodeUtf8OrBytes walks a buffer with it, writes
 * decoded code points through PutUtf16, and hands each rejected byte to the caller's byteChar.
 * EncodeUtf8 goes the other way through PutUtf8 and lets the caller's unpaired callback pick a
 * byte for each lone surrogate or abort. Both bulk paths fill a worst-case buffer and truncate it
 * to what was written.
 */
#include "platform/system/Utf8Sequence.h"

#include "platform/system/CodePage.h"

namespace {

// The caller must leave room for two units and pass a cp no larger than U+10FFFF. Example: U+1F600
// minus 0x10000 is 0xF600; its top ten bits 0x3D give 0xD83D and its low ten bits 0x200 give
// 0xDE00.
char16_t *PutUtf16(char16_t *dst, char32_t cp)
{
    if (cp < 0x10000) {
        *dst++ = char16_t(cp);
    } else {
        const char32_t v = cp - 0x10000;
        *dst++ = char16_t(0xD800 + (v >> 10));
        *dst++ = char16_t(0xDC00 + (v & 0x3FF));
    }
    return dst;
}

// Writes the shortest form of cp, one to four bytes, without checking it, so the caller must leave
// room for four bytes.
char *PutUtf8(char *dst, char32_t cp)
{
    if (cp < 0x80) {
        *dst++ = char(cp);
    } else if (cp < 0x800) {
        *dst++ = char(0xC0 | (cp >> 6));
        *dst++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *dst++ = char(0xE0 | (cp >> 12));
        *dst++ = char(0x80 | ((cp >> 6) & 0x3F));
        *dst++ = char(0x80 | (cp & 0x3F));
    } else {
        *dst++ = char(0xF0 | (cp >> 18));
        *dst++ = char(0x80 | ((cp >> 12) & 0x3F));
        *dst++ = char(0x80 | ((cp >> 6) & 0x3F));
        *dst++ = char(0x80 | (cp & 0x3F));
    }
    return dst;
}

} // namespace

int Utf8SequenceAt(const unsigned char *p, qsizetype n, char32_t &cp)
{
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int len;
    char32_t min;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4 only
    // values above U+10FFFF, so both fall to the rejection. p[0] is read unchecked, so n must be
    // at least 1.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Example: E2 82 AC builds 0x2, then 0x82, then 0x20AC; that is at least 0x800, so 3 is
    // returned. E0 80 80 builds 0, below the minimum, so the overlong form gives 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

QString DecodeUtf8OrBytes(QByteArrayView bytes, char16_t (*byteChar)(unsigned char))
{
    // Most texts and names read here are plain ASCII.
    if (IsAsciiText(bytes))
        return QString::fromLatin1(bytes.data(), bytes.size());
    // No sequence gives more UTF-16 units than it has bytes.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *const start = reinterpret_cast<char16_t *>(out.data());
    char16_t *dst = start;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    // A rejected byte advances i by one, so the bytes after a broken lead are tried again as
    // starts of their own.
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            *dst++ = p[i++];
            continue;
        }
        char32_t cp;
        const int len = Utf8SequenceAt(p + i, n - i, cp);
        if (len > 0) {
            dst = PutUtf16(dst, cp);
            i += len;
        } else {
            *dst++ = byteChar(p[i++]);
        }
    }
    out.truncate(dst - start);
    return out;
}

namespace {

bool HasSurrogate(QStringView text)
{
    // No early exit: the loop stays simple enough for the compiler to vectorise.
    bool found = false;
    // The wrapping subtraction maps 0xD800..0xDFFF onto 0..0x7FF and every other unit to 0x800 or
    // more: 0xDC00 gives 0x400, while 'A' gives 0x2841.
    for (const QChar c : text)
        found |= char16_t(c.unicode() - 0xD800) < 0x800;
    return found;
}

} // namespace

bool EncodeUtf8(QStringView text, QByteArray &out, int (*unpaired)(char16_t))
{
    // Qt's encoder gives the same bytes for text without surrogates, only faster.
    if (!HasSurrogate(text)) {
        out = text.toUtf8();
        return true;
    }
    // No UTF-16 unit takes more than three bytes (a pair of two takes four).
    out = QByteArray(text.size() * 3, Qt::Uninitialized);
    char *const start = out.data();
    char *dst = start;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        // Only a high surrogate directly followed by a low one is a pair. A leading low surrogate
        // or a high surrogate at the end goes to unpaired.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            dst = PutUtf8(dst, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            const int byte = unpaired(unit);
            if (byte < 0) {
                out.clear();
                return false;
            }
            *dst++ = char(byte);
        } else {
            dst = PutUtf8(dst, unit);
        }
    }
    out.truncate(dst - start);
    return true;
}

void AppendUtf16(QString &out, char32_t cp)
{
    char16_t units[2];
    out.append(reinterpret_cast<const QChar *>(units), PutUtf16(units, cp) - units);
}
