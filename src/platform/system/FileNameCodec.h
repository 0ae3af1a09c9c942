#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names, paths and command-line arguments as the kernel holds them are bytes; the
// program holds them as wide text. Every conversion between the two goes through here.
//
// Bytes that form valid UTF-8 read as their characters. Any other byte reads on its own
// as U+DC00 + the byte (U+DC80..U+DCFF, a lone low surrogate that no valid UTF-8 text
// decodes to) and turns back into that same byte on the way out. So every name found on
// disk, whatever it was written in, names the same file again, and no two names read as
// the same text. Nothing else is changed: "\" is an ordinary character of a name.

QString FileNameFromBytes(QByteArrayView bytes);

// False (bytes left empty) when the text cannot stand for a name: it holds U+0000 (the
// kernel would cut the name short there) or a surrogate that is neither part of a pair
// nor one of U+DC80..U+DCFF (no bytes read as it; a stand-in would name another file).
bool FileNameToBytes(QStringView text, QByteArray &bytes);
