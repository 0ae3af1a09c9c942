#include "text/ini/TBigIniFile.h"

#include "common/HVException.h"
#include "platform/files/FileContents.h"
#include "platform/files/TextFileEncoding.h"
#include "platform/system/CodePage.h"
#include "platform/system/SystemError.h"
#include "text/ini/IniConvert.h"
#include "text/ini/TIniSource.h"

#include <QDebug>
#include <QHash>
#include <QLocale>

namespace {

QLocale NumberLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// The user's short date form, always with a four-digit year: a two-digit year
// would not read back as the year that was written.
QString DateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// 24-hour time with seconds, so that a written time reads back unchanged.
QString TimeFormat()
{
    return QStringLiteral("HH:mm:ss");
}

QString DateTimeFormat()
{
    return DateFormat() + QLatin1Char(' ') + TimeFormat();
}

} // namespace

TBigIniFile::TBigIniFile(const QString &fileName, bool saveAsUnicode) : m_saveAsUnicode(saveAsUnicode)
{
    SetFileName(fileName);
}

TBigIniFile::~TBigIniFile()
{
    try {
        FlushFile();
    } catch (const std::exception &e) {
        // Destruction cannot raise; the old file is still intact (written by rename).
        qWarning().noquote() << ExceptionMessageText(e);
    }
}

void TBigIniFile::SetFileName(const QString &fileName)
{
    FlushFile();
    Clear();
    m_fileName = fileName;
    if (!fileName.isEmpty())
        LoadFile(fileName);
    m_changed = false;
}

namespace {

// Documents are held whole in memory and their lines are addressed by 32-bit offsets;
// a larger file is refused rather than read in part.
constexpr qint64 kMaxDocumentSize = 0x7FFFFFFF;

// The whole file (the one whole-file read of the program). False when there is no
// file; raises when a file exists but cannot be read.
bool ReadDocumentFile(const QString &fileName, QByteArray &data)
{
    // Only a missing file or folder means "no document"; a file that exists but cannot
    // be read (no permission, locked by a writer, a folder, a pipe or device, too large)
    // is a clear error rather than an empty document.
    int error = 0;
    if (!ReadFileContents(fileName, data, &error, kMaxDocumentSize)) {
        if (error == int(SystemErrorCode::FileNotFound) || error == int(SystemErrorCode::PathNotFound))
            return false;
        throw HVException(CannotOpenFileMessage(fileName));
    }
    return true;
}

} // namespace

void TBigIniFile::LoadFile(const QString &fileName)
{
    m_sectionCursor = 0;
    QByteArray data;
    if (!ReadDocumentFile(fileName, data))
        return;
    TIniLoadOptions options;
    options.HasComments = HasComments;
    options.KeyLinesOnly = KeyLinesOnly;
    options.TrimAroundEquals = TrimAroundEquals;
    options.StripQuotes = StripQuotes;
    options.TrimTrailing = TrimTrailing;
    const auto source = std::make_shared<const TIniSource>(std::move(data), options);
    m_readAsUtf8 = source->Encoding() == TTextEncoding::Utf8;
    m_readAsUtf16 = source->Encoding() == TTextEncoding::Utf16LE || source->Encoding() == TTextEncoding::Utf16BE;
    // Only the section headers are found now; each section finds its lines when it is
    // first used.
    for (const TIniSectionRange &range : source->FindSections())
        m_sections.Append(std::make_unique<TIniSection>(range.name, source, range.bodyBegin, range.bodyEnd));
    DropDuplicateSections();
}

void TBigIniFile::DropDuplicateSections()
{
    const int n = m_sections.Count();
    if (n < 2)
        return;
    // Every pair of names equal in upper case is a duplicate, wherever the two stand.
    QHash<QString, int> survivor; // upper-cased name -> index of the section kept
    std::vector<bool> dropped(size_t(n), false);
    bool any = false;
    for (int i = 0; i < n; ++i) {
        const TIniSection &section = m_sections.At(i);
        const QString upperName = IniUpperCase(section.Name());
        const auto found = survivor.constFind(upperName);
        if (found == survivor.constEnd()) {
            survivor.insert(upperName, i);
            continue;
        }
        any = true;
        const int earlier = found.value();
        const bool keepEarlier = !DuplicateSectionHandler
                                 || DuplicateSectionHandler(section.Name(), m_sections.At(earlier).Lines(),
                                                            section.Lines());
        if (keepEarlier) {
            dropped[size_t(i)] = true;
        } else {
            dropped[size_t(earlier)] = true;
            survivor[upperName] = i;
        }
    }
    if (!any)
        return;
    m_sections.RemoveMarked(dropped);
    m_sectionCursor = 0;
    m_changed = true;
}

void TBigIniFile::Clear()
{
    m_sections.Clear();
    m_sectionCursor = 0;
}

TIniSection *TBigIniFile::LookupSection(const QString &section, bool create)
{
    const int index = m_sections.IndexOf(section, m_sectionCursor);
    if (index >= 0)
        return &m_sections.At(index);
    if (!create)
        return nullptr;
    TIniSection &added = m_sections.Append(std::make_unique<TIniSection>(section));
    m_sectionCursor = m_sections.Count() - 1;
    return &added;
}

void TBigIniFile::DeleteKey(const QString &section, const QString &key)
{
    TIniSection *found = LookupSection(section, true);
    const int line = found->IndexOfKey(key);
    if (line < 0)
        return;
    found->RemoveLine(line);
    m_changed = true;
}

void TBigIniFile::EraseSection(const QString &section)
{
    const int index = m_sections.IndexOf(section);
    if (index < 0)
        return; // nothing removed: the document stays unchanged
    m_sections.Remove(index);
    m_changed = true;
    if (m_sectionCursor >= m_sections.Count())
        m_sectionCursor = 0;
}

QByteArray TBigIniFile::DocumentBytes() const
{
    // Every section with lines: its header, its lines and an empty line, all ended by
    // CR LF except the last empty line.
    const bool utf16 = m_readAsUtf16 || m_readAsUtf8 || m_saveAsUnicode;
    QByteArray bytes = utf16 ? QByteArray("\xFF\xFE", 2) : QByteArray();
    const auto appendText = [&](QStringView text) {
        if (!utf16) {
            bytes += WideToSystemCodePage(text);
            return;
        }
        for (const QChar ch : text) {
            bytes.append(char(ch.unicode() & 0xFF));
            bytes.append(char(ch.unicode() >> 8));
        }
    };
    const auto appendLineEnd = [&] { appendText(u"\r\n"); };
    bool first = true;
    for (int i = 0; i < m_sections.Count(); ++i) {
        const TIniSection &section = m_sections.At(i);
        if (section.LineCount() == 0)
            continue;
        if (!first)
            appendLineEnd(); // the empty line after the section before
        first = false;
        appendText(QString(QLatin1Char('[') + section.Name() + QLatin1Char(']')));
        appendLineEnd();
        for (int line = 0; line < section.LineCount(); ++line) {
            const TIniLineView view = section.LineView(line);
            if (!utf16 && view.IsBytes())
                bytes += view.Bytes(); // ASCII: the same bytes in the system code page
            else
                appendText(view.ToString());
            appendLineEnd();
        }
    }
    return bytes;
}

void TBigIniFile::FlushFile()
{
    if (!m_changed)
        return;
    if (m_fileName.isEmpty()) {
        m_changed = false;
        return;
    }
    // The crash-safe save: a failed or interrupted write never leaves a truncated
    // document behind, and a failure is reported, not taken for success.
    QString error;
    if (!SaveFileContents(m_fileName, DocumentBytes(), FileSaveOptions(), &error))
        throw HVException(CannotCreateFileMessage(m_fileName));
    m_changed = false;
}

void TBigIniFile::UpdateFile()
{
    FlushFile();
}

bool TBigIniFile::SectionExists(const QString &section)
{
    return m_sections.IndexOf(section) >= 0;
}

bool TBigIniFile::HasSection(const QString &section)
{
    return SectionExists(section);
}

void TBigIniFile::ReadAll(QStringList &target)
{
    for (int i = 0; i < m_sections.Count(); ++i) {
        const TIniSection &section = m_sections.At(i);
        if (section.LineCount() == 0)
            continue;
        target.append(QLatin1Char('[') + section.Name() + QLatin1Char(']'));
        target.append(section.Lines());
        target.append(QString());
    }
}

QString TBigIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue)
{
    const TIniSection *found = LookupSection(section, false);
    if (!found)
        return defaultValue;
    QString value;
    if (!found->ReadValue(key, value))
        return defaultValue;
    return value;
}

qint32 TBigIniFile::ReadInteger(const QString &section, const QString &key, qint32 defaultValue)
{
    QString text = ReadString(section, key, QString());
    if (text.size() >= 2 && text[0] == QLatin1Char('0') && (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X')))
        text.replace(0, 2, QLatin1Char('$'));
    qint32 value;
    return TryStrToInt(text, value) ? value : defaultValue;
}

bool TBigIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue)
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QDate TBigIniFile::ReadDate(const QString &section, const QString &key, const QDate &defaultValue)
{
    const QString text = ReadString(section, key, QString());
    const QDate value = QLocale().toDate(text, DateFormat());
    return value.isValid() ? value : defaultValue;
}

QDateTime TBigIniFile::ReadDateTime(const QString &section, const QString &key, const QDateTime &defaultValue)
{
    const QString text = ReadString(section, key, QString());
    QDateTime value = QLocale().toDateTime(text, DateTimeFormat());
    if (!value.isValid()) {
        const QDate date = QLocale().toDate(text, DateFormat());
        if (date.isValid())
            value = QDateTime(date, QTime(0, 0));
    }
    return value.isValid() ? value : defaultValue;
}

double TBigIniFile::ReadFloat(const QString &section, const QString &key, double defaultValue)
{
    const QString text = ReadString(section, key, QString());
    bool ok = false;
    const double value = NumberLocale().toDouble(text, &ok);
    return ok ? value : defaultValue;
}

QTime TBigIniFile::ReadTime(const QString &section, const QString &key, const QTime &defaultValue)
{
    const QString text = ReadString(section, key, QString());
    const QTime value = QLocale().toTime(text, TimeFormat());
    return value.isValid() ? value : defaultValue;
}

void TBigIniFile::ReadSection(const QString &section, QStringList &target)
{
    const int index = m_sections.IndexOf(section);
    if (index < 0)
        return;
    const TIniSection &found = m_sections.At(index);
    for (int i = 0; i < found.LineCount(); ++i) {
        const TIniLineView line = found.LineView(i);
        const qsizetype eq = line.IndexOfEquals();
        if (eq <= 0)
            continue;
        if (HasComments && line.at(0) == u';')
            continue;
        target.append(line.Left(eq));
    }
}

void TBigIniFile::ReadSections(QStringList &target)
{
    target.clear();
    for (int i = 0; i < m_sections.Count(); ++i)
        target.append(m_sections.At(i).Name());
}

void TBigIniFile::ReadSectionValues(const QString &section, QStringList &target)
{
    const int index = m_sections.IndexOf(section);
    if (index < 0)
        return;
    if (ClearBeforeCopy)
        target.clear();
    target.append(m_sections.At(index).Lines());
}

bool TBigIniFile::ValueExists(const QString &section, const QString &key)
{
    QStringList keys;
    ReadSection(section, keys);
    return keys.contains(key, Qt::CaseSensitive);
}

void TBigIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    if (key.isEmpty()) {
        if (section.isEmpty() && value.isEmpty())
            FlushFile();
        else
            EraseSection(section);
        return;
    }
    const QString line = key + QLatin1Char('=') + value;
    TIniSection *found = LookupSection(section, true);
    const int index = found->IndexOfKey(key);
    if (index < 0) {
        found->AppendLine(line);
        m_changed = true;
    } else if (found->LineView(index) != line) {
        found->ReplaceLine(index, line);
        m_changed = true;
    }
}

void TBigIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TBigIniFile::WriteInteger(const QString &section, const QString &key, qint32 value)
{
    WriteString(section, key, QString::number(value));
}

void TBigIniFile::WriteDate(const QString &section, const QString &key, const QDate &value)
{
    WriteString(section, key, QLocale().toString(value, DateFormat()));
}

void TBigIniFile::WriteDateTime(const QString &section, const QString &key, const QDateTime &value)
{
    WriteString(section, key, QLocale().toString(value, DateTimeFormat()));
}

void TBigIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    WriteString(section, key, NumberLocale().toString(value, 'g', QLocale::FloatingPointShortest));
}

void TBigIniFile::WriteTime(const QString &section, const QString &key, const QTime &value)
{
    WriteString(section, key, QLocale().toString(value, TimeFormat()));
}
