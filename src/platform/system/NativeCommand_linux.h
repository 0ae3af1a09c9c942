#pragma once

// Private helper of the Linux backend: a program start prepared as the kernel takes it.
// Included only by *_linux.cpp.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace systemnative {

struct NativeCommand {
    QByteArray program;                  // absolute, or found on PATH
    QByteArray folder;                   // empty: the caller's current folder
    std::vector<QByteArray> arguments;   // the program first
    std::vector<char *> argv;            // into arguments, ending with nullptr

    // Resolves program (a name without a folder is searched on PATH; a relative path is
    // taken from the current folder now, before a child changes into workingFolder) and
    // encodes everything byte for byte, as names are. False with errno's value in error
    // when the program cannot be found (ENOENT) or a text stands for no bytes (EINVAL).
    bool Prepare(const QString &program, const QStringList &arguments, const QString &workingFolder, int &error);
};

} // namespace systemnative
