#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// The UTF-8 steps that the code pages and the file name codec share.

// Length of the valid UTF-8 sequence at p (n bytes available), or 0 when the bytes
// there do not form one: shortest forms only, no surrogate code points, nothing above
// U+10FFFF. The code point goes to cp.
int Utf8SequenceAt(const unsigned char *p, qsizetype n, char32_t &cp);

// Decodes valid UTF-8 sequences as UTF-8 and every other byte on its own as the
// character byteChar gives for it, so the result never fails and keeps every byte.
QString DecodeUtf8OrBytes(QByteArrayView bytes, char16_t (*byteChar)(unsigned char));

// Encodes text as UTF-8 into out. An unpaired surrogate becomes the byte that unpaired
// gives for it; when that is -1 the encoding gives up: the result is false, out empty.
bool EncodeUtf8(QStringView text, QByteArray &out, int (*unpaired)(char16_t));

// Appends the code point as one UTF-16 unit or a surrogate pair.
void AppendUtf16(QString &out, char32_t cp);
