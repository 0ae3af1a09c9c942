/*
 * Turns the folder and every file into an absolute path, writes the deferred-deletion script into
 * a new unique file in the temporary folder, closes it and starts it. Any failure returns false,
 * with the script deleted again.
 */
#include "platform/files/DeleteFilesLater.h"

#include "common/HVException.h"
#include "platform/files/FileChanges.h"
#include "platform/files/PathText.h"
#include "platform/files/TempNames.h"
#include "platform/system/DeferredDeletion.h"
#include "platform/system/SystemFile.h"

namespace {

// A relative path is joined to the current folder, so "a/b" in "/home/x/" gives "/home/x/a/b".
QString Absolute(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')))
        return path;
    return ExcludeTrailingSeparators(GetCurrentFolder()) + QLatin1Char('/') + path;
}

} // namespace

bool DeleteFilesLater(const QString &folder, const QStringList &files)
{
    // An empty folder or one containing NUL is refused before anything is created.
    if (folder.isEmpty() || folder.contains(QChar(0)))
        return false;
    QString tempFolder;
    try {
        tempFolder = GetTempFolder();
    } catch (const HVException &) {
        return false;
    }
    SystemFile file;
    const QString scriptPath = CreateUniqueFile(tempFolder, DeferredDeletionScriptExtension(), file);
    if (scriptPath.isEmpty())
        return false;
    QStringList absoluteFiles;
    for (const QString &name : files)
        absoluteFiles << Absolute(name);
    const bool written = file.Write(DeferredDeletionScript(Absolute(folder), absoluteFiles, scriptPath));
    file.Close();
    // A script that was not written fully or not started is deleted, so none stays behind.
    if (!written || !StartDeferredDeletionScript(scriptPath, tempFolder)) {
        DeleteFile(scriptPath);
        return false;
    }
    return true;
}
