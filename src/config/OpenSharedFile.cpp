/*
 * Opens configuration files that other programs may hold, and builds reading and saving on them.
 * OpenSharedFile turns the access mode into a system open mode and checks the folder first, so a
 * missing folder fails at once rather than after the whole wait. It then retries the open every
 * kSharedFileRetryMs, calling the lock-wait hook between attempts, until kSharedFileWaitMs have
 * passed. ReadSharedFile reads under read access; ReplaceSharedFile gives the save routine a lock
 * callback that opens with update access.
 */
#include "config/OpenSharedFile.h"

#include "common/FormatText.h"
#include "common/HVException.h"
#include "config/ConfigHooks.h"
#include "platform/files/FileQueries.h"
#include "platform/files/PathText.h"
#include "text/translation/Translation.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

// sfmRewrite and any value outside the enum both become CreateTruncate.
SystemFile::Mode SystemModeOf(int accessMode)
{
    switch (accessMode) {
    case sfmRead: return SystemFile::Mode::Read;
    case sfmUpdate: return SystemFile::Mode::OpenOrCreate;
    default: return SystemFile::Mode::CreateTruncate;
    }
}

QString LockMessage(const QString &fileName, int accessMode)
{
    const QString format = accessMode == sfmRead
        ? TranslateText("!!Datei %s wird von anderer Anwendung gesperrt und kann nicht gelesen werden")
        : TranslateText("!!Datei %s wird von anderer Anwendung gesperrt und kann nicht geschrieben werden");
    return FormatText(format, {fileName});
}

} // namespace

SystemFile OpenSharedFile(const QString &fileName, int accessMode)
{
    const QString folder = ExtractFileDir(fileName);
    // A bare file name has an empty folder part, which is checked as the current folder ".".
    if (!FolderExists(folder.isEmpty() ? QStringLiteral(".") : folder))
        throw HVException(fileName);
    QElapsedTimer started;
    started.start();
    for (;;) {
        SystemFile file;
        // Every failed attempt counts alike, whatever its reason.
        if (file.Open(fileName, SystemModeOf(accessMode)))
            return file;
        // The time is checked only after a failed attempt, so there is always at least one
        // attempt. With 20000 and 100 ms that is at most about 200 attempts, fewer when the opens
        // themselves take time.
        if (started.elapsed() > kSharedFileWaitMs)
            throw HVException(LockMessage(fileName, accessMode));
        QThread::msleep(kSharedFileRetryMs);
        ConfigLockWaitTick();
    }
}

QByteArray ReadSharedFile(const QString &fileName, FileReadMark *mark)
{
    SystemFile file = OpenSharedFile(fileName, sfmRead);
    // The mark is taken right after the open and before the first byte is read.
    if (mark)
        *mark = FileReadMark::BeforeReading(file);
    QByteArray bytes;
    // A failed read gives the same lock message as an open that timed out.
    if (!ReadFileContents(file, bytes))
        throw HVException(LockMessage(fileName, sfmRead));
    return bytes;
}

void ReplaceSharedFile(const QString &fileName, const FileContentProducer &content, const QString &backupExtension)
{
    FileSaveOptions options;
    // Update access: the exclusive lock on the existing document without emptying it.
    options.lockExisting = [](const QString &path) { return OpenSharedFile(path, sfmUpdate); };
    options.backupExtension = backupExtension;
    QString error;
    if (!SaveFileContents(fileName, content, options, &error))
        throw HVException(FormatText(TranslateText("!!Datei %s konnte nicht gespeichert werden"), {fileName}) +
                          QStringLiteral(" (") + error + QLatin1Char(')'));
}
