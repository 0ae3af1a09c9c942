#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

// Names and keys of INI documents compare by simple Unicode upper-case mapping, one
// character at a time (no special casing: "ß" stays "ß"), then character by character.
QString IniUpperCase(QStringView text);
bool IniSameText(QStringView a, QStringView b);

// Position of the first "=" in text, or -1. An inline scan: keys are short, and the
// general QStringView::indexOf costs more in its call than in its search here.
inline qsizetype IniIndexOfEquals(QStringView text)
{
    const char16_t *p = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (p[i] == u'=')
            return i;
    return -1;
}

// A key made ready for lookups: its upper-case bytes and their hash.
//
// The bytes are the key's characters in upper case, an ASCII character as its byte and
// any other (an unpaired surrogate too) as the byte FF and its code point in three
// bytes. Two keys are equal by upper case exactly when their bytes are equal, and a
// key of ASCII characters is its own upper-cased bytes, so keys in a file's ASCII
// bytes compare without decoding (and never equal a key beyond ASCII).
class TIniKey
{
public:
    explicit TIniKey(QStringView key);
    TIniKey(const TIniKey &) = delete;
    TIniKey &operator=(const TIniKey &) = delete;

    const char *Data() const { return m_data; }
    qsizetype Size() const { return m_size; }
    quint32 Hash() const { return m_hash; }
    // False when the key holds "=": a line's key is its text before the first "=",
    // so such a key matches no line.
    bool CanMatch() const { return m_canMatch; }
    bool operator==(const TIniKey &other) const;
    // True when the line of ASCII bytes starts with this key (by upper case), directly
    // followed by "=".
    bool MatchesAsciiLine(const char *line, qsizetype size) const;

private:
    quint32 PaddedHash() const;

    // The bytes are followed by at least 8 zero bytes, so comparisons read whole words.
    static constexpr int kPadding = 8;
    static constexpr qsizetype kInlineSize = 64;
    char m_inline[kInlineSize + 2 * kPadding]; // room for a last partial word and the padding
    QVarLengthArray<char, kInlineSize> m_other; // keys that are long or not ASCII
    const char *m_data = m_inline;
    qsizetype m_size = 0;
    quint32 m_hash = 0;
    bool m_canMatch = true;
};

// For a line of ASCII bytes (no byte above 0x7F): when the line holds "=", sets
// keyLength to the length of the text before the first "=" and hash to the Hash() of
// that text as a TIniKey, and returns true. One pass, eight bytes at a time.
bool IniAsciiKeyHash(const char *line, qsizetype size, qsizetype &keyLength, quint32 &hash);

// For a line of ASCII bytes: true when key, an ASCII text, is the line's text before
// its first "=" by upper case; when hash is given, it is then set to the Hash() of
// that text as a TIniKey, got in the same pass. False when it is not, and whenever
// key holds a character beyond ASCII (which may still be an ASCII one in upper case:
// a TIniKey decides those).
bool IniAsciiLineHasKey(const char *line, qsizetype size, QStringView key, quint32 *hash = nullptr);
