#include "text/ini/IniNames.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>

namespace {

inline char32_t UpperOf(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    return QChar::toUpper(c);
}

// The code point at text[i]; i moves past it. An unpaired surrogate stands for itself.
inline char32_t NextCodePoint(QStringView text, qsizetype &i)
{
    const char16_t c = text[i].unicode();
    ++i;
    if (QChar::isHighSurrogate(c) && i < text.size() && text[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i++].unicode());
    return c;
}

// Key hashing works on 64-bit words of bytes, byte i of a word at bits 8i on every
// platform; a word past the end of the text is filled with zero bytes.
constexpr quint64 kOnes = 0x0101010101010101ull;
constexpr quint64 kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr quint64 kHashSeed = 0x243F6A8885A308D3ull;
constexpr quint64 kHashFactor = 0x9E3779B97F4A7C15ull;

inline quint64 LoadWord(const char *p, qsizetype available)
{
    if (available >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8); // a fixed size: one load, never a call
        return qFromLittleEndian(word);
    }
    quint64 word = 0;
    for (qsizetype i = 0; i < available; ++i)
        word |= quint64(static_cast<unsigned char>(p[i])) << (8 * i);
    return word;
}

inline void StoreWord(char *p, quint64 word)
{
    word = qToLittleEndian(word);
    std::memcpy(p, &word, 8);
}

inline quint64 Mix(quint64 hash, quint64 word)
{
    hash = (hash ^ word) * kHashFactor;
    return hash ^ (hash >> 32);
}

inline quint32 Finish(quint64 hash, qsizetype size)
{
    hash = (hash ^ quint64(size)) * kHashFactor;
    return quint32(hash >> 32);
}

// The high bit of every byte of x that is zero, and no other bit.
inline quint64 ZeroBytes(quint64 x)
{
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// Bytes "a".."z" of a word of ASCII bytes made upper case (no byte may exceed 0x7F,
// so the additions carry into no neighbour).
inline quint64 AsciiUpper(quint64 word)
{
    const quint64 fromA = word + kOnes * (0x80 - 'a');    // high bit where byte >= "a"
    const quint64 pastZ = word + kOnes * (0x80 - 'z' - 1); // high bit where byte > "z"
    const quint64 lower = fromA & ~pastZ & (kOnes * 0x80);
    return word - (lower >> 2); // 0x80 >> 2 == 0x20, the distance from "a" to "A"
}

using TIniKeyBytes = QVarLengthArray<char, 64>;

// A character beyond ASCII as a marker that no ASCII text holds and its code point.
void AppendNonAscii(TIniKeyBytes &bytes, char32_t cp)
{
    bytes.append(char(0xFF));
    bytes.append(char(cp >> 16));
    bytes.append(char(cp >> 8));
    bytes.append(char(cp));
}

} // namespace

QString IniUpperCase(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const char32_t upper = UpperOf(NextCodePoint(text, i));
        if (QChar::requiresSurrogates(upper)) {
            out.append(QChar(QChar::highSurrogate(upper)));
            out.append(QChar(QChar::lowSurrogate(upper)));
        } else {
            out.append(QChar(char16_t(upper)));
        }
    }
    return out;
}

bool IniSameText(QStringView a, QStringView b)
{
    // Simple upper-case mapping keeps the number of code units.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0, j = 0; i < a.size();) {
        const char16_t ca = a[i].unicode(), cb = b[j].unicode();
        if (ca < 0x80 && cb < 0x80) {
            if (ca != cb && UpperOf(ca) != UpperOf(cb))
                return false;
            ++i;
            ++j;
            continue;
        }
        if (UpperOf(NextCodePoint(a, i)) != UpperOf(NextCodePoint(b, j)))
            return false;
    }
    return true;
}

namespace {

void UpperBytes(QStringView key, TIniKeyBytes &bytes)
{
    // Nearly every key is ASCII: one byte per character, no table, no surrogates.
    const char16_t *p = key.utf16();
    qsizetype i = 0;
    bytes.resize(key.size());
    char *out = bytes.data();
    for (; i < key.size() && p[i] < 0x80; ++i)
        out[i] = char(p[i] >= 'a' && p[i] <= 'z' ? p[i] - 32 : p[i]);
    if (i == key.size())
        return;
    bytes.resize(i);
    while (i < key.size()) {
        const char32_t upper = UpperOf(NextCodePoint(key, i));
        if (upper < 0x80) // "ı" and "ſ" are "I" and "S" in upper case
            bytes.append(char(upper));
        else
            AppendNonAscii(bytes, upper);
    }
}

} // namespace

TIniKey::TIniKey(QStringView key)
{
    // The ASCII keys of nearly every lookup are converted in one pass that packs the
    // bytes into words and hashes them as it goes (storing bytes one by one and
    // reading them back as a word would stall the hash).
    const char16_t *p = key.utf16();
    const qsizetype n = key.size();
    if (n <= kInlineSize) {
        quint64 hash = kHashSeed;
        quint64 word = 0;
        char16_t any = 0;
        bool equals = false;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            any |= c;
            equals |= c == '=';
            const quint64 upper = quint8(c - (char16_t(c - 'a') < 26 ? 32 : 0));
            word |= upper << (8 * (i & 7));
            if ((i & 7) == 7) {
                StoreWord(m_inline + i - 7, word);
                hash = Mix(hash, word);
                word = 0;
            }
        }
        if (any < 0x80) {
            qsizetype end = n & ~qsizetype(7);
            if (n & 7) {
                StoreWord(m_inline + end, word);
                hash = Mix(hash, word);
                end += 8;
            }
            StoreWord(m_inline + end, 0);
            m_size = n;
            m_hash = Finish(hash, n);
            m_canMatch = !equals;
            return;
        }
    }
    UpperBytes(key, m_other);
    m_size = m_other.size();
    m_other.resize(m_size + kPadding, 0);
    m_data = m_other.constData();
    // From the characters: the bytes of a character beyond ASCII may hold 3D.
    m_canMatch = !key.contains(u'=');
    m_hash = PaddedHash();
}

bool TIniKey::operator==(const TIniKey &other) const
{
    return m_size == other.m_size && std::memcmp(m_data, other.m_data, size_t(m_size)) == 0;
}

bool TIniKey::MatchesAsciiLine(const char *line, qsizetype size) const
{
    if (size <= m_size || line[m_size] != '=')
        return false;
    // Word by word: the line's bytes upper-cased against the key's, the bytes past
    // the key masked off (the key is padded, the line is read only within its size).
    for (qsizetype i = 0; i < m_size; i += 8) {
        const qsizetype left = m_size - i;
        const quint64 mask = left >= 8 ? ~0ull : (1ull << (8 * left)) - 1;
        quint64 keyWord;
        std::memcpy(&keyWord, m_data + i, 8);
        if (((AsciiUpper(LoadWord(line + i, size - i)) ^ qFromLittleEndian(keyWord)) & mask) != 0)
            return false;
    }
    return true;
}

quint32 TIniKey::PaddedHash() const
{
    // The zero padding after the bytes stands in for the zero fill of a short word.
    quint64 hash = kHashSeed;
    for (qsizetype i = 0; i < m_size; i += 8) {
        quint64 word;
        std::memcpy(&word, m_data + i, 8);
        hash = Mix(hash, qFromLittleEndian(word));
    }
    return Finish(hash, m_size);
}

bool IniAsciiKeyHash(const char *line, qsizetype size, qsizetype &keyLength, quint32 &hash)
{
    // Hashes word by word exactly as TIniKey does for the upper-cased key, finding
    // the "=" in the same words. A zero byte of the padding never reads as "=".
    quint64 h = kHashSeed;
    for (qsizetype i = 0; i < size; i += 8) {
        quint64 word = LoadWord(line + i, size - i);
        const quint64 equals = ZeroBytes(word ^ (kOnes * '='));
        if (equals) {
            const int at = std::countr_zero(equals) / 8;
            if (at > 0)
                h = Mix(h, AsciiUpper(word & (~0ull >> (64 - 8 * at))));
            keyLength = i + at;
            hash = Finish(h, keyLength);
            return true;
        }
        h = Mix(h, AsciiUpper(word));
    }
    return false;
}

namespace {

// The low bytes of the UTF-16 units of x (four units, or two in the low half) packed
// into the low bytes of the result; every unit must be below 0x100.
inline quint64 PackUnits4(quint64 x)
{
    const quint64 pairs = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
    return (pairs | (pairs >> 16)) & 0xFFFFFFFFull;
}

inline quint64 LoadUnits(const char16_t *p, int count)
{
    quint64 x = 0;
    std::memcpy(&x, p, size_t(count) * 2); // a fixed size at each call: one load
    return qFromLittleEndian(x);
}

// Packs count (1..8) UTF-16 units from p into a word of bytes, the first at the
// lowest byte; false when a unit is beyond ASCII. Short keys are read as two loads
// that overlap, so no unit is touched twice in a loop and none past the end.
inline bool PackAsciiUnits(const char16_t *p, qsizetype count, quint64 &word)
{
    constexpr quint64 kBeyondAscii = 0xFF80FF80FF80FF80ull;
    quint64 a, b;
    int shift;
    if (count >= 4) {
        a = LoadUnits(p, 4);
        b = LoadUnits(p + count - 4, 4);
        shift = int(count - 4) * 8;
    } else if (count >= 2) {
        a = LoadUnits(p, 2);
        b = LoadUnits(p + count - 2, 2);
        shift = int(count - 2) * 8;
    } else {
        a = b = *p;
        shift = 0;
    }
    if ((a | b) & kBeyondAscii)
        return false;
    word = PackUnits4(a) | (PackUnits4(b) << shift);
    return true;
}

} // namespace

namespace {

// One word of IniAsciiLineHasKey: count (1..8) characters of the key against the
// line's bytes from line on (available bytes at most); lineWord is then the line's
// word masked to the key's length.
Q_ALWAYS_INLINE bool SameAsciiWord(const char16_t *key, qsizetype count, const char *line, qsizetype available,
                                   quint64 &lineWord)
{
    quint64 keyWord;
    if (!PackAsciiUnits(key, count, keyWord))
        return false;
    const quint64 mask = count == 8 ? ~0ull : (1ull << (8 * count)) - 1;
    lineWord = LoadWord(line, available) & mask;
    // A key holding "=" matches no line, whose key ends at its first "=".
    if (ZeroBytes(keyWord ^ (kOnes * '=')) & mask)
        return false;
    const quint64 diff = keyWord ^ lineWord;
    if (diff == 0)
        return true; // written alike: the common case
    // Else the two may differ in the letter-case bit only, and only in letters.
    return (diff & ~(kOnes * 0x20)) == 0 && AsciiUpper(keyWord) == AsciiUpper(lineWord);
}

} // namespace

bool IniAsciiLineHasKey(const char *line, qsizetype size, QStringView key, quint32 *hash)
{
    const char16_t *k = key.utf16();
    const qsizetype n = key.size();
    if (size <= n || line[n] != '=')
        return false;
    // Eight characters at a time: the key's packed into a word of bytes against the
    // line's word masked to the key's length, hashed (when asked for) as
    // IniAsciiKeyHash hashes the line. Most keys fit one word.
    quint64 h = kHashSeed;
    quint64 lineWord;
    if (n <= 8) {
        if (n > 0 && !SameAsciiWord(k, n, line, size, lineWord))
            return false;
        if (hash)
            *hash = Finish(n > 0 ? Mix(h, AsciiUpper(lineWord)) : h, n);
        return true;
    }
    for (qsizetype i = 0; i < n; i += 8) {
        if (!SameAsciiWord(k + i, std::min<qsizetype>(n - i, 8), line + i, size - i, lineWord))
            return false;
        h = Mix(h, AsciiUpper(lineWord));
    }
    if (hash)
        *hash = Finish(h, n);
    return true;
}
