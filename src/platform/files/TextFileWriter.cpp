/*
 * Writes text line by line in the code page, UTF-8 or UTF-16, over a SystemFile handle wrapped by
 * a QFile. Open and OpenIn differ only in the opener they pass to OpenWith, which handles append
 * or create and writes the byte-order mark. The constructor's flags decide a new file's form, but
 * appending to an existing file replaces them with what its mark says.
 */
#include "platform/files/TextFileWriter.h"

#include "common/HVException.h"
#include "platform/files/FileChanges.h"
#include "platform/files/PathText.h"
#include "platform/files/TextFileEncoding.h"
#include "platform/system/SystemError.h"
#include "platform/system/CodePage.h"
#include "platform/system/FolderHandle.h"


namespace {

QByteArray Utf16Bytes(const QString &text, bool bigEndian)
{
    // Two bytes per UTF-16 unit: for 'A' (0x0041) this writes 41 00 little-endian or 00 41
    // big-endian.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char *dst = out.data();
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        const char hi = char(unit >> 8);
        const char lo = char(unit & 0xFF);
        *dst++ = bigEndian ? hi : lo;
        *dst++ = bigEndian ? lo : hi;
    }
    return out;
}

} // namespace

TUnicodeFileWriter::TUnicodeFileWriter() = default;

TUnicodeFileWriter::TUnicodeFileWriter(const QString &path, bool unicode, bool utf8, bool bigEndian,
                                       bool append)
    : m_unicode(unicode), m_utf8(utf8), m_bigEndian(bigEndian)
{
    Open(path, append);
}

TUnicodeFileWriter::~TUnicodeFileWriter()
{
    Close();
}

void TUnicodeFileWriter::SetLineBreak(const QString &value)
{
    m_lineBreak = value;
    // Both forms are kept, so WriteLine can append the break without converting it on every line.
    m_lineBreak8 = WideToSystemCodePage(value);
}

void TUnicodeFileWriter::Open(const QString &path, bool append)
{
    Close();
    // The folder part as the path's separators ("/" or "\") give it.
    const QString folder = ExtractFileDir(path);
    if (!folder.isEmpty())
        ForceFolders(folder); // a failure shows as the create error below
    // The file is never written through a symbolic link at its name: a link planted
    // there (where the program may run as the administrator) fails the open instead.
    OpenWith(
        [&path](SystemFile &file, SystemFile::Mode mode, int *errorCode) {
            return file.Open(path, mode, errorCode, SystemFile::Locking::ByAccess, 0666, SystemFile::Links::Refuse);
        },
        path, append);
}

void TUnicodeFileWriter::OpenIn(const FolderHandle &folder, const QString &relative, bool append)
{
    Close();
    OpenWith([&](SystemFile &file, SystemFile::Mode mode,
                 int *errorCode) { return file.OpenIn(folder, relative, mode, errorCode); },
             folder.PathOf(relative), append);
}

void TUnicodeFileWriter::OpenWith(const FileOpener &opener, const QString &path, bool append)
{
    // Appending takes the file as it is, exclusively; only a missing file is created,
    // and exclusively, so nothing that appears at the name meanwhile is written through.
    if (append) {
        int error = 0;
        if (opener(m_lockedFile, SystemFile::Mode::ReadWrite, &error)) {
            if (!m_file.open(m_lockedFile.Handle(), QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
                Close();
                throw HVException(CannotOpenFileMessage(path));
            }
            switch (DetectTextEncoding(m_file)) {
            case TTextEncoding::Utf8:
                m_unicode = true;
                m_utf8 = true;
                break;
            case TTextEncoding::Utf16LE:
                m_unicode = true;
                m_utf8 = false;
                m_bigEndian = false;
                break;
            case TTextEncoding::Utf16BE:
                m_unicode = true;
                m_utf8 = false;
                m_bigEndian = true;
                break;
            case TTextEncoding::None:
                m_unicode = false;
                break;
            }
            // Writing continues at the end, and no mark is written, because the existing file
            // keeps its own.
            m_file.seek(m_file.size());
            return;
        }
        if (error != SystemErrorCode::FileNotFound)
            throw HVException(CannotOpenFileMessage(path));
    }
    // A file newly created while appending still takes the flags' encoding and gets its mark
    // below.
    const SystemFile::Mode create = append ? SystemFile::Mode::CreateNew : SystemFile::Mode::CreateTruncate;
    if (!opener(m_lockedFile, create, nullptr)
        || !m_file.open(m_lockedFile.Handle(), QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
        Close();
        throw HVException(CannotCreateFileMessage(path));
    }
    // UTF-16 output always starts with its mark, FE FF or FF FE; UTF-8 gets EF BB BF only when
    // m_byteOrderMark is set.
    if (m_unicode && !m_utf8)
        Write(m_bigEndian ? QByteArrayLiteral("\xFE\xFF") : QByteArrayLiteral("\xFF\xFE"));
    else if (m_unicode && m_byteOrderMark)
        Write(QByteArrayLiteral("\xEF\xBB\xBF"));
}

void TUnicodeFileWriter::WriteLine(const QString &text)
{
    if (!m_file.isOpen())
        throw HVException(QStringLiteral("Stream write error"));
    // Both 8-bit forms go through WideToSystemCodePage with the code-page line break; only UTF-16
    // is encoded here, break included.
    if (m_unicode && m_utf8)
        Write(WideToSystemCodePage(text) + m_lineBreak8);
    else if (m_unicode)
        Write(Utf16Bytes(text + m_lineBreak, m_bigEndian));
    else
        Write(WideToSystemCodePage(text) + m_lineBreak8);
}

void TUnicodeFileWriter::Close()
{
    // The QFile goes first because it does not own the handle that m_lockedFile closes.
    m_file.close();
    m_lockedFile.Close();
}

void TUnicodeFileWriter::Write(const QByteArray &bytes)
{
    // Flushing after each write puts every line on the handle at once, and a short write or a
    // failed flush throws.
    if (m_file.write(bytes) != bytes.size() || !m_file.flush())
        throw HVException(QStringLiteral("Stream write error"));
}
