#include "text/ini/TIniSection.h"

#include "text/ini/IniLineScan.h"
#include "text/ini/TIniSource.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The line as the load options edit it: blanks around "=", quotes, trailing controls.
QString EditedLine(QStringView line, const TIniLoadOptions &options)
{
    QString edited = line.toString();
    if (options.TrimAroundEquals) {
        qsizetype eq = edited.indexOf(QLatin1Char('='));
        while (eq >= 1 && IsBlankOrTab(edited[eq - 1])) {
            edited.remove(eq - 1, 1);
            --eq;
        }
        if (eq >= 1)
            while (eq + 1 < edited.size() && IsBlankOrTab(edited[eq + 1]))
                edited.remove(eq + 1, 1);
    }
    if (options.StripQuotes) {
        const qsizetype eq = edited.indexOf(QLatin1Char('='));
        if (eq >= 1 && edited.size() - eq - 1 >= 2) {
            const QChar quote = edited[eq + 1];
            if (quote == edited.back() && (quote == QLatin1Char('"') || quote == QLatin1Char('\''))) {
                edited.chop(1);
                edited.remove(eq + 1, 1);
            }
        }
    }
    if (options.TrimTrailing) {
        qsizetype n = edited.size();
        while (n > 0 && edited[n - 1].unicode() < 33)
            --n;
        edited.truncate(n);
    }
    return edited;
}

constexpr char16_t kCtrlZ = 26; // a line of only this character is an old end-of-file mark

} // namespace

qsizetype TIniLineView::IndexOfEquals() const
{
    if (m_wide)
        return IniIndexOfEquals(QStringView(Wide(), m_size));
    const auto *hit = static_cast<const char *>(std::memchr(m_data, '=', size_t(m_size)));
    return hit ? hit - Latin1() : -1;
}

QString TIniLineView::Mid(qsizetype position) const
{
    if (m_wide)
        return QStringView(Wide() + position, m_size - position).toString();
    return QString::fromLatin1(Latin1() + position, m_size - position);
}

QString TIniLineView::Left(qsizetype length) const
{
    if (m_wide)
        return QStringView(Wide(), length).toString();
    return QString::fromLatin1(Latin1(), length);
}

bool TIniLineView::operator==(QStringView text) const
{
    if (m_wide)
        return QStringView(Wide(), m_size) == text;
    return QLatin1StringView(Latin1(), m_size) == text;
}

TIniSection::TIniSection(const QString &name) : m_name(name), m_upperName(IniUpperCase(name)) {}

TIniSection::TIniSection(const QString &name, std::shared_ptr<const TIniSource> source, qsizetype bodyBegin,
                         qsizetype bodyEnd)
    : m_name(name), m_upperName(IniUpperCase(name)), m_source(std::move(source)), m_bodyBegin(bodyBegin),
      m_bodyEnd(bodyEnd), m_bytes(m_source->Data() + bodyBegin), m_form(Form::Unread)
{
}

TIniSection::~TIniSection() = default;

void TIniSection::Rename(const QString &name)
{
    m_name = name;
    m_upperName = IniUpperCase(name);
}

void TIniSection::FindLines() const
{
    if (m_source->HasByteLines() && FindByteLines()) {
        m_form = Form::Bytes;
    } else {
        m_lines.clear();
        FindTextLines();
        m_form = Form::Text;
        m_source.reset(); // the decoded text is all this section needs from the file now
        m_bytes = nullptr;
    }
}

void TIniSection::MarkFirstLines(bool keepIndex) const
{
    // Indexing every line marks each key's first line.
    ResetIndex();
    const int count = LineCount();
    for (int line = 0; line < count; ++line) {
        LineRef &ref = m_lines[size_t(line)];
        quint32 hash;
        qsizetype keyLength;
        // Nearly every line is one of the file's ASCII lines, hashed straight from its bytes.
        const bool hasKey = IsByteLine(ref) ? IniAsciiKeyHash(Bytes() + ref.start, ref.length, keyLength, hash)
                                            : LineKeyHash(line, hash);
        ref.firstOfKey = hasKey && InsertKey(hash, line);
    }
    if (keepIndex)
        m_indexedLines = count;
    else
        ResetIndex();
    m_firstMarksValid = true;
    m_marked = true;
}

void TIniSection::IndexAll() const
{
    while (m_indexedLines < LineCount())
        IndexNextLine();
}

bool TIniSection::FindByteLines() const
{
    const TIniLoadOptions &options = m_source->Options();
    const char *base = Bytes();
    // About one line per 40 bytes: enough room for most sections at once.
    m_lines.reserve(size_t(m_bodyEnd - m_bodyBegin) / 40 + 1);
    quint32 start = 0;
    // Any CR but that of a CR LF line end, and any NUL, would have to be dropped, and
    // bytes above 0x7F decoded: such a section is read as text instead.
    return ScanPlainLines(base, m_source->Data() + m_bodyEnd, [&](quint32 lineEnd) {
        const char *p = base + start;
        quint32 length = lineEnd - start;
        if (length > 0 && p[length - 1] == '\r')
            --length;
        const bool skipped = length == 0 || (length == 1 && *p == kCtrlZ) || (options.HasComments && *p == ';')
                             || (options.KeyLinesOnly && !std::memchr(p, '=', length));
        if (!skipped)
            m_lines.push_back({start, length, false});
        start = lineEnd + 1;
    });
}

void TIniSection::FindTextLines() const
{
    m_text = m_source->DecodeText(m_bodyBegin, m_bodyEnd);
    const char16_t *begin = QStringView(m_text).utf16();
    const char16_t *end = begin + m_text.size();
    for (const char16_t *p = begin; p < end;) {
        const char16_t *lf = std::find(p, end, u'\n');
        AddTextLine(p - begin, lf - p);
        p = lf + 1;
    }
}

void TIniSection::AddTextLine(qsizetype start, qsizetype length) const
{
    const TIniLoadOptions &options = m_source->Options();
    const QStringView line = QStringView(m_text).mid(start, length);
    if (line.isEmpty() || (line.size() == 1 && line[0].unicode() == kCtrlZ)
        || (options.HasComments && line.front() == QLatin1Char(';')))
        return;
    if (!options.EditsLines()) {
        if (options.KeyLinesOnly && IniIndexOfEquals(line) < 0)
            return;
        m_lines.push_back({quint32(start), quint32(length), false});
        return;
    }
    const QString edited = EditedLine(line, options);
    if (edited.isEmpty() || (options.KeyLinesOnly && IniIndexOfEquals(edited) < 0))
        return;
    AddOwnLine(edited);
}

void TIniSection::AddOwnLine(const QString &line) const
{
    m_own.append(line);
    m_lines.push_back({kOwnLine | quint32(m_own.size() - 1), 0, false});
}

int TIniSection::LineCount() const
{
    EnsureLines();
    return int(m_lines.size());
}

TIniLineView TIniSection::LineView(int index) const
{
    EnsureLines();
    const LineRef &ref = m_lines[size_t(index)];
    if (IsByteLine(ref))
        return TIniLineView(QLatin1StringView(Bytes() + ref.start, ref.length));
    return TIniLineView(TextLine(ref));
}

QStringList TIniSection::Lines() const
{
    QStringList lines;
    lines.reserve(LineCount());
    for (int i = 0; i < LineCount(); ++i)
        lines.append(Line(i));
    return lines;
}

void TIniSection::AppendLine(const QString &line)
{
    EnsureLines();
    if (m_firstMarksValid)
        IndexAll(); // the new line's mark needs every key before it
    AddOwnLine(line);
    if (m_indexedLines == LineCount() - 1) // every line before it is indexed
        IndexNextLine();
}

void TIniSection::ReplaceLine(int index, const QString &line)
{
    EnsureLines();
    // The index stays right when the key keeps its upper-case form (a value written
    // under an existing key), so repeated writes never rebuild it.
    const TIniLineView old = LineView(index);
    const qsizetype oldEq = old.IndexOfEquals();
    const qsizetype newEq = IniIndexOfEquals(line);
    const bool sameKey = oldEq >= 0 && newEq >= 0 && IniSameText(old.Left(oldEq), QStringView(line).left(newEq));
    LineRef &ref = m_lines[size_t(index)];
    if (ref.start & kOwnLine) {
        m_own[ref.start & ~kOwnLine] = line;
    } else {
        m_own.append(line);
        ref.start = kOwnLine | quint32(m_own.size() - 1);
        ref.length = 0; // its mark as its key's first line stays with the key
    }
    if (!sameKey)
        ResetIndex();
}

void TIniSection::RemoveLine(int index)
{
    EnsureLines();
    const LineRef ref = m_lines[size_t(index)];
    if (ref.start & kOwnLine)
        m_own[ref.start & ~kOwnLine].clear(); // frees the text; the slot stays unused
    m_lines.erase(m_lines.begin() + index);
    ResetIndex();
}

void TIniSection::SetLines(const QStringList &lines)
{
    m_own = lines;
    m_lines.clear();
    for (qsizetype i = 0; i < lines.size(); ++i)
        m_lines.push_back({kOwnLine | quint32(i), 0, false});
    m_form = Form::Text;
    m_text.clear();
    m_source.reset();
    m_bytes = nullptr;
    ResetIndex();
}

QStringView TIniSection::TextLine(const LineRef &ref) const
{
    if (ref.start & kOwnLine)
        return m_own.at(ref.start & ~kOwnLine); // at(): reading must not copy a shared list
    return QStringView(m_text).mid(ref.start, ref.length);
}

bool TIniSection::LineKeyHash(int index, quint32 &hash) const
{
    const LineRef &ref = m_lines[size_t(index)];
    if (IsByteLine(ref)) {
        qsizetype keyLength;
        return IniAsciiKeyHash(Bytes() + ref.start, ref.length, keyLength, hash);
    }
    const QStringView line = TextLine(ref);
    const qsizetype eq = IniIndexOfEquals(line);
    if (eq < 0)
        return false;
    hash = TIniKey(line.left(eq)).Hash();
    return true;
}

bool TIniSection::TextLineKeyEquals(const LineRef &ref, const TIniKey &key) const
{
    const QStringView line = TextLine(ref);
    const qsizetype eq = IniIndexOfEquals(line);
    return eq >= 0 && TIniKey(line.left(eq)) == key;
}

void TIniSection::ResetIndex() const
{
    // Every change that may move a key's first line comes here: the marks are then
    // known only again for the lines indexed anew.
    m_firstMarksValid = false;
    std::vector<Slot>().swap(m_index);
    m_keyCount = 0;
    m_indexedLines = 0;
}

void TIniSection::GrowIndex() const
{
    // Sized for every line at once where possible: the table is rarely grown.
    size_t capacity = 16;
    while (capacity < std::max(m_lines.size(), size_t(m_keyCount + 1)) * 2)
        capacity *= 2;
    std::vector<Slot> old(capacity, Slot{0, -1});
    old.swap(m_index);
    const size_t mask = capacity - 1;
    for (const Slot &entry : old) {
        if (entry.line < 0)
            continue;
        size_t slot = entry.hash & mask;
        while (m_index[slot].line >= 0)
            slot = (slot + 1) & mask;
        m_index[slot] = entry;
    }
}

TIniSection::Slot &TIniSection::ProbeKey(const TIniKey &key) const
{
    const size_t mask = m_index.size() - 1;
    for (size_t slot = key.Hash() & mask;; slot = (slot + 1) & mask) {
        Slot &entry = m_index[slot];
        if (entry.line < 0 || (entry.hash == key.Hash() && LineKeyEquals(entry.line, key)))
            return entry;
    }
}

bool TIniSection::InsertKey(quint32 hash, int line) const
{
    ReserveKey();
    const size_t mask = m_index.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        Slot &entry = m_index[slot];
        if (entry.line < 0) {
            entry = {hash, line};
            ++m_keyCount;
            return true;
        }
        // The first line of a key wins: a later duplicate is not entered.
        if (entry.hash == hash && SameKeys(entry.line, line))
            return false;
    }
}

bool TIniSection::IndexNextLine() const
{
    const int line = m_indexedLines++;
    quint32 hash;
    const bool first = LineKeyHash(line, hash) && InsertKey(hash, line);
    SetFirstOfKey(line, first);
    return first;
}

bool TIniSection::SameKeys(int a, int b) const
{
    const TIniLineView line = LineView(b);
    return LineKeyEquals(a, TIniKey(line.Left(line.IndexOfEquals())));
}

int TIniSection::IndexOfKey(QStringView key) const
{
    int line = ResumeKey(key);
    if (line < 0)
        line = FindKey(TIniKey(key));
    return line;
}

namespace {

// True when key, an ASCII text, is the text of line before its first "=" by upper
// case; false when it is not or when either holds a character beyond ASCII (which
// may still be an ASCII one in upper case: "ı" is "I"), which the index decides.
bool TextLineHasAsciiKey(QStringView line, QStringView key)
{
    const qsizetype n = key.size();
    if (line.size() <= n || line[n] != u'=')
        return false;
    const char16_t *l = line.utf16();
    const char16_t *k = key.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = k[i], b = l[i];
        if (a >= 0x80 || b >= 0x80 || a == u'=')
            return false;
        // Equal, or a letter in its two cases (which differ only in this bit).
        const char16_t lower = a | 0x20;
        if (a != b && ((a ^ b) != 0x20 || lower < u'a' || lower > u'z'))
            return false;
    }
    return true;
}

} // namespace

bool TIniSection::LineHasKey(int index, QStringView key) const
{
    const LineRef &ref = m_lines[size_t(index)];
    if (!IsByteLine(ref))
        return TextLineHasAsciiKey(TextLine(ref), key);
    const char *line = Bytes() + ref.start;
    // Keys read out of order are mostly told apart by their last character (numbered
    // keys of one length above all). Two ASCII characters equal by upper case differ
    // at most in the letter-case bit; one beyond ASCII is left to the index anyway.
    const qsizetype n = key.size();
    if (n > 0 && n < ref.length && ((key.utf16()[n - 1] ^ char16_t(static_cast<unsigned char>(line[n - 1]))) & ~0x20))
        return false;
    return IniAsciiLineHasKey(line, ref.length, key);
}

int TIniSection::ResumeKey(QStringView key) const
{
    EnsureLines();
    // Marked on the first key lookup, not when the lines are found: a section only
    // listed or written back needs no marks. A section whose first lookup is for its
    // first line is taken to be read in line order, which needs only the marks: the
    // index is dropped again, so such a section never holds a table (twice the size
    // of its line list). Any other keeps the index for the lookups to come.
    const int count = int(m_lines.size());
    if (!m_marked)
        MarkFirstLines(!(count > 0 && LineHasKey(0, key)));
    const int line = m_resumeLine;
    if (line >= count || (!m_firstMarksValid && line > m_indexedLines))
        return -1;
    const LineRef &ref = m_lines[size_t(line)];
    const bool marked = m_firstMarksValid || line < m_indexedLines;
    bool first;
    if (marked) {
        if (!LineHasKey(line, key))
            return -1;
        first = ref.firstOfKey;
    } else if (IsByteLine(ref)) {
        quint32 hash;
        if (!IniAsciiLineHasKey(Bytes() + ref.start, ref.length, key, &hash))
            return -1;
        // Entering the line tells whether an earlier line has the same key; the hash
        // came with the comparison.
        ++m_indexedLines;
        first = InsertKey(hash, line);
        SetFirstOfKey(line, first);
    } else {
        if (!TextLineHasAsciiKey(TextLine(ref), key))
            return -1;
        first = IndexNextLine();
    }
    if (!first)
        return -1;
    m_resumeLine = line + 1;
    return line;
}

int TIniSection::FindKey(const TIniKey &key) const
{
    EnsureLines();
    if (!key.CanMatch())
        return -1;
    ReserveKey(); // the free slot a probe ends on can then take the key
    Slot *slot = &ProbeKey(key);
    if (slot->line >= 0) {
        m_resumeLine = slot->line + 1;
        return slot->line;
    }
    // The index holds the lines before m_indexedLines; the key's first line, if any,
    // comes later. Lines are indexed up to it, so reading keys in the order of their
    // lines costs one probe and one comparison each: the line found takes the key's
    // hash and is never hashed itself.
    while (m_indexedLines < LineCount()) {
        const int line = m_indexedLines;
        if (LineKeyEquals(line, key)) {
            ++m_indexedLines;
            *slot = {key.Hash(), line};
            ++m_keyCount;
            SetFirstOfKey(line, true);
            m_resumeLine = line + 1;
            return line;
        }
        const Slot *table = m_index.data();
        IndexNextLine();
        // The other line may have grown the table, taken the free slot or used the
        // last room.
        if (m_index.data() != table || slot->line >= 0 || size_t(m_keyCount + 1) * 2 > m_index.size()) {
            ReserveKey();
            slot = &ProbeKey(key);
        }
    }
    return -1;
}

bool TIniSection::ReadValue(QStringView key, QString &value) const
{
    // An ASCII line's key has as many bytes as the key's upper-case form, or as the
    // key when the quick comparison found it.
    qsizetype keyBytes = key.size();
    int index = ResumeKey(key);
    if (index < 0) {
        const TIniKey prepared(key);
        index = FindKey(prepared);
        if (index < 0)
            return false;
        keyBytes = prepared.Size();
    }
    const LineRef &ref = m_lines[size_t(index)];
    if (IsByteLine(ref)) {
        const qsizetype valueStart = keyBytes + 1;
        value = QString::fromLatin1(Bytes() + ref.start + valueStart, ref.length - valueStart);
        return true;
    }
    const QStringView line = TextLine(ref);
    value = line.mid(IniIndexOfEquals(line) + 1).toString();
    return true;
}
