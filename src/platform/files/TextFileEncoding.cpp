/*
 * Recognises the three byte-order marks, and builds the open and create error texts with native
 * separators.
 */
#include "platform/files/TextFileEncoding.h"

#include "common/FormatText.h"

#include <QDir>
#include <QIODevice>

TTextEncoding DetectTextEncoding(const char *data, qint64 size, int &markLength)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    markLength = 0;
    if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        markLength = 3;
        return TTextEncoding::Utf8;
    }
    // FF FE means little-endian UTF-16 and FE FF big-endian; fewer than two bytes gives None.
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        markLength = 2;
        return TTextEncoding::Utf16LE;
    }
    if (size >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        markLength = 2;
        return TTextEncoding::Utf16BE;
    }
    return TTextEncoding::None;
}

TTextEncoding DetectTextEncoding(QIODevice &stream)
{
    if (!stream.seek(0))
        return TTextEncoding::None;
    const QByteArray head = stream.read(3);
    int markLength = 0;
    const TTextEncoding encoding = DetectTextEncoding(head.constData(), head.size(), markLength);
    // Leaves the stream just past the mark (3 or 2), or at 0 when there is none, so the next read
    // starts at the text.
    stream.seek(markLength);
    return encoding;
}

bool IsUtf8Bom(QIODevice &stream)
{
    if (!stream.seek(0))
        return false;
    const QByteArray head = stream.read(3);
    // On a match the position stays at 3, after the mark; otherwise it goes back to 0.
    if (head == QByteArrayLiteral("\xEF\xBB\xBF"))
        return true;
    stream.seek(0);
    return false;
}

QString CannotOpenFileMessage(const QString &path)
{
    return FormatText(QStringLiteral("Cannot open file %s"), {QDir::toNativeSeparators(path)});
}

QString CannotCreateFileMessage(const QString &path)
{
    return FormatText(QStringLiteral("Cannot create file %s"), {QDir::toNativeSeparators(path)});
}
