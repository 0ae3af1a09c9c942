/*
 * Turns a program name, its arguments and a working folder into the byte strings and the
 * nullptr-ended pointer array that an exec call takes, and refuses any text that has no byte form.
 * ResolveProgram fixes the program's path first. Prepare then fills program, folder, arguments and
 * argv in that order, because argv points into the buffers held by arguments.
 */
#include "platform/system/NativeCommand_linux.h"

#include "platform/system/FileNameCodec.h"
#include "platform/system/SystemFileSystem.h"
#include "platform/system/SystemNative_linux.h"

#include <QStandardPaths>

#include <cerrno>

namespace systemnative {

namespace {

QString ResolveProgram(const QString &program)
{
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    if (program.startsWith(QLatin1Char('/')))
        return program;
    // A relative path with a folder, such as "bin/tool", is joined to the current folder. An
    // unknown current folder gives empty text, which Prepare reports as ENOENT.
    const QString current = SystemCurrentFolder();
    return current.isEmpty() ? QString() : current + QLatin1Char('/') + program;
}

} // namespace

bool NativeCommand::Prepare(const QString &programText, const QStringList &argumentTexts,
                            const QString &workingFolder, int &error)
{
    const QString resolved = ResolveProgram(programText);
    if (resolved.isEmpty() || !EncodePath(resolved, program)) {
        error = ENOENT;
        return false;
    }
    if (!workingFolder.isEmpty() && !EncodePath(workingFolder, folder)) {
        error = EINVAL;
        return false;
    }
    arguments.clear();
    arguments.push_back(program);
    for (const QString &text : argumentTexts) {
        // An argument may be a path: it goes out byte for byte, as names do. One the
        // kernel would cut short (a NUL character) is refused.
        QByteArray bytes;
        if (!FileNameToBytes(text, bytes)) {
            error = EINVAL;
            return false;
        }
        arguments.push_back(bytes);
    }
    argv.clear();
    for (QByteArray &bytes : arguments)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    return true;
}

} // namespace systemnative
