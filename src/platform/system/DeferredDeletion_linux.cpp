#include "platform/system/DeferredDeletion.h"

#include "platform/system/SystemProcess.h"

#include <QFile>

namespace {

// 2000 rounds of 0.3 s: the script waits about ten minutes for files still in use,
// then leaves them. The pause keeps it from spinning on a file that stays busy.
constexpr int kMaxRounds = 2000;
constexpr const char *kPauseSeconds = "0.3";

// A /bin/sh literal that stands for exactly these bytes: inside single quotes nothing is
// special but the single quote itself, which is closed, escaped and reopened.
QByteArray Quoted(const QString &path)
{
    QByteArray bytes = QFile::encodeName(path);
    bytes.replace("'", "'\\''");
    return "'" + bytes + "'";
}

} // namespace

QString DeferredDeletionScriptExtension()
{
    return QStringLiteral("sh");
}

QByteArray DeferredDeletionScript(const QString &folder, const QStringList &files, const QString &scriptPath)
{
    QByteArray script;
    script += "#!/bin/sh\n"
              "# Deletes files that were in use when the updater ended, each as soon as it can go.\n"
              "gone() { [ ! -e \"$1\" ] && [ ! -L \"$1\" ]; }\n"
              "try_delete() { rm -f -- \"$1\" 2>/dev/null; gone \"$1\"; }\n"
              "round=0\n"
              "while :; do\n"
              "  pending=0\n";
    int index = 0;
    for (const QString &file : files) {
        if (file.isEmpty() || file.contains(QChar(0)))
            continue;
        // Each file is deleted once: a file created later under the same name stays.
        const QByteArray done = "done" + QByteArray::number(index++);
        script += "  [ -n \"${" + done + ":-}\" ] || { if try_delete " + Quoted(file) + "; then " + done
            + "=1; else pending=1; fi; }\n";
    }
    script += "  [ \"$pending\" -eq 0 ] && break\n"
              "  round=$((round + 1))\n"
              "  [ \"$round\" -ge " + QByteArray::number(kMaxRounds) + " ] && break\n"
              "  sleep " + QByteArray(kPauseSeconds) + "\n"
              "done\n";
    script += "rmdir -- " + Quoted(folder) + " 2>/dev/null\n";
    script += "rm -f -- " + Quoted(scriptPath) + "\n";
    return script;
}

bool StartDeferredDeletionScript(const QString &scriptPath, const QString &workingFolder)
{
    return StartDetachedProgram(QStringLiteral("/bin/sh"), {scriptPath}, workingFolder);
}
