#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The UTF-8 steps that the code pages and the file name codec share.

// Length of the valid UTF-8 sequence at p (n bytes available), or 0 when the bytes
// there do not form one: shortest forms only, no surrogate code points, nothing above
// U+10FFFF. The code point goes to cp.
int Utf8SequenceAt(const unsigned char *p, qsizetype n, char32_t &cp);

// Appends the code point as one UTF-16 unit or a surrogate pair.
void AppendUtf16(QString &out, char32_t cp);

// Appends the code point (a scalar value, not a surrogate) as UTF-8.
void AppendUtf8(QByteArray &out, char32_t cp);

// The code point at text[i] (a surrogate pair read as one) and how many units it takes.
// An unpaired surrogate is returned as it is, with length 1.
char32_t CodePointAt(QStringView text, qsizetype i, int &length);
