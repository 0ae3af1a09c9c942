#pragma once

#include "text/ini/IniNames.h"

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

class TIniSource;

// A view of one line of a section: ASCII bytes of the file, or UTF-16 text.
class TIniLineView
{
public:
    explicit TIniLineView(QLatin1StringView bytes) : m_data(bytes.data()), m_size(bytes.size()), m_wide(false) {}
    explicit TIniLineView(QStringView text) : m_data(text.utf16()), m_size(text.size()), m_wide(true) {}

    // True for ASCII bytes of the file, which Bytes() then gives.
    bool IsBytes() const { return !m_wide; }
    QByteArrayView Bytes() const { return m_wide ? QByteArrayView() : QByteArrayView(Latin1(), m_size); }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    char16_t at(qsizetype i) const { return m_wide ? Wide()[i] : char16_t(static_cast<unsigned char>(Latin1()[i])); }
    // Position of the first "=", or -1.
    qsizetype IndexOfEquals() const;
    // The text from position on to the end.
    QString Mid(qsizetype position) const;
    QString Left(qsizetype length) const;
    QString ToString() const { return Mid(0); }
    bool operator==(QStringView text) const;
    bool operator!=(QStringView text) const { return !(*this == text); }

private:
    const char *Latin1() const { return static_cast<const char *>(m_data); }
    const char16_t *Wide() const { return static_cast<const char16_t *>(m_data); }

    const void *m_data;
    qsizetype m_size;
    bool m_wide;
};

// One section of an INI document: its name exactly as written and its lines exactly
// as loaded or written (never empty lines from a file).
//
// A section of a loaded file holds only the range of the file's bytes it came from
// until it is first used; then its lines are found once. In an 8-bit or UTF-8 file
// whose section is plain ASCII (no CR but before an LF, no NUL), lines stay views of
// the file's bytes and keys are compared against those bytes directly; any other
// section is decoded to UTF-16 once. Lines written later are held on their own.
//
// The first key lookup marks each line that holds the first occurrence of its key,
// so that a read of the line after the one found last costs one comparison; the
// hashed index of the keys serves every other lookup.
//
// Reads find lines on first use, so even const operations change the cached form;
// a section is not to be used from two threads at once.
class TIniSection
{
public:
    // A section with no lines.
    explicit TIniSection(const QString &name);
    // A section of a loaded file: the lines in bytes bodyBegin..bodyEnd of source.
    TIniSection(const QString &name, std::shared_ptr<const TIniSource> source, qsizetype bodyBegin,
                qsizetype bodyEnd);
    ~TIniSection();
    TIniSection(const TIniSection &) = delete;
    TIniSection &operator=(const TIniSection &) = delete;

    const QString &Name() const { return m_name; }
    // True when name is this section's name, compared by upper case.
    // Callers mostly ask with the name as written, so an exact match is tried first.
    bool NameMatches(QStringView name) const
    {
        return QStringView(m_name) == name || IniSameText(m_upperName, name);
    }
    void Rename(const QString &name);

    int LineCount() const;
    TIniLineView LineView(int index) const;
    QString Line(int index) const { return LineView(index).ToString(); }
    QStringList Lines() const;

    // Every change of the lines goes through these so that the key index stays right.
    void AppendLine(const QString &line);
    void ReplaceLine(int index, const QString &line);
    void RemoveLine(int index);
    void SetLines(const QStringList &lines);

    // Index of the first line whose text before its first "=" matches key by upper
    // case, or -1. Lines without "=" never match.
    //
    // Keys are mostly read in the order of their lines, so a lookup first tries the
    // line after the one it found last: when that line has the key and is known to be
    // its key's first line, one comparison answers it. Any other lookup goes through
    // the hashed index.
    int IndexOfKey(QStringView key) const;
    // The text after the first "=" of the first line of key; false when there is none.
    bool ReadValue(QStringView key, QString &value) const;

private:
    // A line: a range of the file's bytes (byte form) or of m_text (text form), or,
    // with kOwnLine set, the index of a line of its own in m_own.
    struct LineRef
    {
        quint32 start;
        quint32 length : 31;
        // Set when no line before it has its key; known for every line while
        // m_firstMarksValid holds, else for the lines before m_indexedLines.
        quint32 firstOfKey : 1;
    };
    static constexpr quint32 kOwnLine = 0x80000000u;
    struct Slot
    {
        quint32 hash;
        qint32 line; // -1: free
    };
    enum class Form : quint8 {
        Unread, // only the range of the file is known
        Bytes,  // loaded lines are ranges of the file's ASCII bytes
        Text    // loaded lines are ranges of m_text
    };

    void EnsureLines() const
    {
        if (m_form == Form::Unread)
            FindLines();
    }
    void FindLines() const;
    // Sets every line's firstOfKey; the index of every line stays when keepIndex.
    void MarkFirstLines(bool keepIndex) const;
    void IndexAll() const;
    bool FindByteLines() const;
    void FindTextLines() const;
    void AddTextLine(qsizetype start, qsizetype length) const;
    void AddOwnLine(const QString &line) const;
    const char *Bytes() const { return m_bytes; }
    bool IsByteLine(const LineRef &ref) const { return m_form == Form::Bytes && !(ref.start & kOwnLine); }
    QStringView TextLine(const LineRef &ref) const;

    // The hash of the key of a line with "=" (false for a line without).
    bool LineKeyHash(int index, quint32 &hash) const;
    bool LineKeyEquals(int index, const TIniKey &key) const
    {
        const LineRef &ref = m_lines[size_t(index)];
        if (IsByteLine(ref))
            return key.MatchesAsciiLine(Bytes() + ref.start, ref.length);
        return TextLineKeyEquals(ref, key);
    }
    bool TextLineKeyEquals(const LineRef &ref, const TIniKey &key) const;
    void ResetIndex() const;
    // Makes room in the index for one more key.
    void ReserveKey() const
    {
        if (size_t(m_keyCount + 1) * 2 > m_index.size())
            GrowIndex();
    }
    void GrowIndex() const;
    // The slot of key's line, or the free slot where the probe for it ended.
    Slot &ProbeKey(const TIniKey &key) const;
    // Enters line under hash unless an earlier line has the same key; true when entered.
    bool InsertKey(quint32 hash, int line) const;
    // Indexes the next line; true when it holds a key no earlier line holds.
    bool IndexNextLine() const;
    // The line after the last one found when it is the first line of key; else -1.
    int ResumeKey(QStringView key) const;
    // True when key, an ASCII text, is the key of line by upper case; false when it is
    // not or when either holds a character beyond ASCII (left to the index).
    bool LineHasKey(int line, QStringView key) const;
    void SetFirstOfKey(int line, bool first) const { m_lines[size_t(line)].firstOfKey = first; }
    bool SameKeys(int a, int b) const;
    int FindKey(const TIniKey &key) const;

    QString m_name;
    QString m_upperName;
    mutable std::shared_ptr<const TIniSource> m_source; // null once the lines need no file
    qsizetype m_bodyBegin = 0;
    qsizetype m_bodyEnd = 0;
    mutable const char *m_bytes = nullptr; // the body in the file's bytes (byte form only)
    mutable Form m_form = Form::Text;
    mutable QString m_text;
    mutable QStringList m_own;
    mutable std::vector<LineRef> m_lines;
    // Open-addressing table: upper-case key hash -> first line with that key, for
    // the lines before m_indexedLines. Lines are entered as lookups reach them.
    mutable std::vector<Slot> m_index;
    mutable int m_keyCount = 0;
    mutable int m_indexedLines = 0;
    mutable bool m_firstMarksValid = false;
    mutable bool m_marked = false; // marks were set once; later edits may have voided them
    // The line after the one a key lookup found last: where a read in line order goes on.
    mutable int m_resumeLine = 0;
};
