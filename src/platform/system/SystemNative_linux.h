#pragma once

// Private helpers of the Linux backend of the OS layer; included only by *_linux.cpp.

#include <QByteArray>
#include <QString>

namespace systemnative {

// The path as the kernel takes it, byte for byte (FileNameCodec.h); "\" is an ordinary
// character. Returns false (and leaves native empty) for an empty path or one that
// stands for no bytes (a NUL character, which the kernel would silently cut short).
bool EncodePath(const QString &path, QByteArray &native);


// The Windows-style code for a native error met on path (ENOENT tells a missing file
// from a missing folder by looking at the path's folder).
int ErrorCodeFor(int nativeError, const QByteArray &nativePath);

} // namespace systemnative
