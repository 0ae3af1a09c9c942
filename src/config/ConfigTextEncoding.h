#pragma once

#include <QByteArray>
#include <QString>

// The character encoding of configuration documents. Documents are written in UTF-8;
// they are read in the encoding their XML declaration names.

// Turns the bytes of a document (starting with its XML declaration, in an encoding
// that writes ASCII as ASCII) into UTF-8 for the parser, so that no character is lost
// or replaced on the way to the next save:
//  - no encoding named, UTF-8 or ASCII: valid UTF-8 stays as it is (the bytes are not
//    copied); a byte that is no part of valid UTF-8 is read as Windows-1252, as the
//    program reads all 8-bit text;
//  - UTF-16 or UTF-32 named in a declaration that is written in 8-bit text: the name
//    is wrong, the bytes are read as above;
//  - any other encoding (windows-1252, ISO-8859-15, KOI8-R, ...): decoded by its name.
// False, with bytes unchanged and the reason in error, for an encoding that is not
// known and for bytes that are not valid in the named encoding.
bool ConvertConfigToUtf8(QByteArray &bytes, QString &error);
