#pragma once

// Runs a file service in a process of its own as an ordinary user. (Another process that
// holds a lock or keeps a program file busy: support/OtherProcess.h.)

#include "support/TestSupport.h"

#include <QProcess>

namespace testprocesses {

// Runs the file_services_runner helper as an unprivileged user (or directly when the
// tests do not run as root) and gives its answer line.
inline QByteArray RunUnprivileged(const QStringList &arguments)
{
    const QString runner = testsupport::HelperProgram(QStringLiteral("file_services_runner"));
    QByteArray output;
    if (testsupport::RunningAsRoot()) {
        if (testsupport::RunAsNobody(runner, arguments, 60000, &output) != 0)
            return QByteArray("<runner failed: ") + output + ">";
    } else {
        QProcess process;
        process.start(runner, arguments);
        process.waitForFinished(60000);
        output = process.readAllStandardOutput();
    }
    return output.trimmed();
}

} // namespace testprocesses
