#include "platform/system/FileNameCodec.h"

#include "platform/system/Utf8Sequence.h"

namespace {

// The lone surrogates that stand for the bytes 80..FF (bytes below 80 are always valid).
constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

char16_t EscapedByte(unsigned char byte)
{
    return char16_t(kEscapeBase + byte);
}

// A lone low surrogate of the escape range stands for its byte; no other surrogate
// stands for any bytes.
int EscapeToByte(char16_t unit)
{
    return unit >= kFirstEscape && unit <= kLastEscape ? unit - kEscapeBase : -1;
}

} // namespace

QString FileNameFromBytes(QByteArrayView bytes)
{
    return DecodeUtf8OrBytes(bytes, EscapedByte);
}

bool FileNameToBytes(QStringView text, QByteArray &bytes)
{
    bytes.clear();
    return !text.contains(QChar(0)) && EncodeUtf8(text, bytes, EscapeToByte);
}
