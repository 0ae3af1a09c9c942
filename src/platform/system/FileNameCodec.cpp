#include "platform/system/FileNameCodec.h"

#include "platform/system/CodePage.h"
#include "platform/system/Utf8Sequence.h"

namespace {

// The lone surrogates that stand for the bytes 80..FF (bytes below 80 are always valid).
constexpr char16_t kEscapeBase = 0xDC00;
constexpr char32_t kFirstEscape = 0xDC80;
constexpr char32_t kLastEscape = 0xDCFF;

} // namespace

QString FileNameFromBytes(QByteArrayView bytes)
{
    // Nearly every name is plain ASCII.
    if (IsAsciiText(bytes))
        return QString::fromLatin1(bytes.data(), bytes.size());
    QString out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t cp;
        const int len = Utf8SequenceAt(p + i, n - i, cp);
        if (len > 0) {
            AppendUtf16(out, cp);
            i += len;
        } else {
            out.append(QChar(char16_t(kEscapeBase + p[i])));
            ++i;
        }
    }
    return out;
}

namespace {

bool IsPlainAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() == 0 || c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

bool FileNameToBytes(QStringView text, QByteArray &bytes)
{
    bytes.clear();
    // Nearly every path is plain ASCII.
    if (IsPlainAscii(text)) {
        bytes = text.toLatin1();
        return true;
    }
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        int length;
        const char32_t cp = CodePointAt(text, i, length);
        i += length;
        if (cp == 0)
            return false;
        if (cp >= kFirstEscape && cp <= kLastEscape)
            out.append(char(cp - kEscapeBase));
        else if (QChar::isSurrogate(cp))
            return false;
        else
            AppendUtf8(out, cp);
    }
    bytes = out;
    return true;
}
