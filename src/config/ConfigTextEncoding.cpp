#include "config/ConfigTextEncoding.h"

#include "common/FormatText.h"
#include "platform/system/CodePage.h"
#include "platform/system/Utf8Sequence.h"

#include <QStringDecoder>
#include <cstring>

namespace {

// The declaration sits at the start; a longer one is no declaration of ours.
constexpr qsizetype kMaxDeclarationLength = 1024;

// The value of the declaration's encoding pseudo-attribute; empty when it names none.
QByteArray DeclaredEncoding(const QByteArray &bytes)
{
    const qsizetype start = bytes.indexOf("<?xml");
    if (start < 0)
        return QByteArray();
    const qsizetype end = bytes.indexOf("?>", start);
    if (end < 0 || end - start > kMaxDeclarationLength)
        return QByteArray();
    const QByteArray declaration = bytes.mid(start, end - start);
    qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return QByteArray();
    at += 8;
    auto skipBlanks = [&] {
        while (at < declaration.size() && (declaration[at] == ' ' || declaration[at] == '\t' || declaration[at] == '\r'
                                           || declaration[at] == '\n'))
            ++at;
    };
    skipBlanks();
    if (at >= declaration.size() || declaration[at] != '=')
        return QByteArray();
    ++at;
    skipBlanks();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return QByteArray();
    const char quote = declaration[at++];
    const qsizetype close = declaration.indexOf(quote, at);
    return close < 0 ? QByteArray() : declaration.mid(at, close - at).trimmed();
}

bool NamesUtf8(const QByteArray &name)
{
    // ASCII is a part of UTF-8; UTF-16 and UTF-32 cannot be what an 8-bit declaration
    // was written in.
    static const char *const kNames[] = {"UTF-8", "UTF8", "US-ASCII", "ASCII", "UTF-16", "UTF-16LE", "UTF-16BE",
                                         "UTF-32", "UTF-32LE", "UTF-32BE", "UCS-2", "UCS-4", "ISO-10646-UCS-2"};
    if (name.isEmpty())
        return true;
    for (const char *known : kNames)
        if (name.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool NamesWindows1252(const QByteArray &name)
{
    return name.compare("windows-1252", Qt::CaseInsensitive) == 0 || name.compare("cp1252", Qt::CaseInsensitive) == 0;
}

bool IsValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const size_t n = size_t(bytes.size());
    size_t i = 0;
    while (i < n) {
        // Documents are mostly ASCII: 32 bytes at a time while no high bit is set.
        while (i + 32 <= n) {
            quint64 words[4];
            std::memcpy(words, p + i, sizeof words);
            if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL)
                break;
            i += 32;
        }
        if (i >= n)
            break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t ignored;
        const int length = Utf8SequenceAt(p + i, qsizetype(n - i), ignored);
        if (length == 0)
            return false;
        i += size_t(length);
    }
    return true;
}

} // namespace

bool ConvertConfigToUtf8(QByteArray &bytes, QString &error)
{
    const QByteArray name = DeclaredEncoding(bytes.left(kMaxDeclarationLength));
    if (NamesUtf8(name)) {
        if (!IsValidUtf8(bytes))
            bytes = SystemCodePageToWide(bytes).toUtf8();
        return true;
    }
    if (NamesWindows1252(name)) {
        bytes = Windows1252ToWide(bytes).toUtf8();
        return true;
    }
    // Stateless: the bytes are the whole text, so a sequence cut off at the end is an
    // error rather than something held back for more input.
    QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        error = FormatText(QStringLiteral("Unbekannte Zeichenkodierung \"%s\""), {QString::fromLatin1(name)});
        return false;
    }
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        error = FormatText(QStringLiteral("Die Datei enthält Bytes, die in der Zeichenkodierung \"%s\" ungültig sind"),
                           {QString::fromLatin1(name)});
        return false;
    }
    bytes = text.toUtf8();
    return true;
}
