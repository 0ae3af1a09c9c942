#include "platform/system/DeferredDeletion.h"

#include "platform/system/FileNameCodec.h"
#include "platform/system/SystemProcess.h"

namespace {

// 2000 rounds of 0.3 s: the script waits about ten minutes for files still in use,
// then leaves them. The pause keeps it from spinning on a file that stays busy.
constexpr int kMaxRounds = 2000;
constexpr const char *kPauseSeconds = "0.3";

// A /bin/sh literal that stands for exactly the path's bytes (a name that is no UTF-8
// included): inside single quotes nothing is special but the single quote itself, which
// is closed, escaped and reopened. Empty for a path that stands for no bytes (empty, or
// holding U+0000).
QByteArray Quoted(const QString &path)
{
    QByteArray bytes;
    if (path.isEmpty() || !FileNameToBytes(path, bytes))
        return QByteArray();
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
        const QByteArray quoted = Quoted(file);
        if (quoted.isEmpty())
            continue;
        // Each file is deleted once: a file created later under the same name stays.
        const QByteArray done = "done" + QByteArray::number(index++);
        script += "  [ -n \"${" + done + ":-}\" ] || { if try_delete " + quoted + "; then " + done
            + "=1; else pending=1; fi; }\n";
    }
    script += "  [ \"$pending\" -eq 0 ] && break\n"
              "  round=$((round + 1))\n"
              "  [ \"$round\" -ge " + QByteArray::number(kMaxRounds) + " ] && break\n"
              "  sleep " + QByteArray(kPauseSeconds) + "\n"
              "done\n";
    if (const QByteArray quoted = Quoted(folder); !quoted.isEmpty())
        script += "rmdir -- " + quoted + " 2>/dev/null\n";
    if (const QByteArray quoted = Quoted(scriptPath); !quoted.isEmpty())
        script += "rm -f -- " + quoted + "\n";
    return script;
}

bool StartDeferredDeletionScript(const QString &scriptPath, const QString &workingFolder)
{
    return StartDetachedProgram(QStringLiteral("/bin/sh"), {scriptPath}, workingFolder);
}
