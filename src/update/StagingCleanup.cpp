#include "update/StagingCleanup.h"

#include "platform/files/FileServices.h"
#include "platform/system/SystemFileSystem.h"
#include "update/StagedFiles.h"

QStringList CleanupOrder(const QStringList &files, const QString &programName)
{
    QStringList ordered;
    QStringList jobFiles;
    bool hasProgram = false;
    ordered.reserve(files.size());
    for (const QString &relative : files) {
        if (!programName.isEmpty() && relative == programName)
            hasProgram = true;
        else if (IsStagedJobFile(relative))
            jobFiles.append(relative);
        else
            ordered.append(relative);
    }
    ordered += jobFiles;
    if (hasProgram)
        ordered.append(programName);
    return ordered;
}

QString OwnProgramNameIn(const QString &stagingFolder)
{
    const QString program = SystemOwnProgramPath();
    const QString prefix = stagingFolder + QLatin1Char('/');
    return !stagingFolder.isEmpty() && program.startsWith(prefix) ? program.mid(prefix.size()) : QString();
}

void CleanStagingFolder(const QString &folder, const QStringList &files)
{
    QStringList leftovers;
    for (const QString &relative : CleanupOrder(files, OwnProgramNameIn(folder))) {
        const QString path = folder + QLatin1Char('/') + relative;
        if (!DeleteFile(path) && QueryFileEntry(path).Exists())
            leftovers.append(path);
    }
    if (!leftovers.isEmpty()) {
        DeleteFilesLater(folder, leftovers);
        return;
    }
    // The running updater's own file is deleted at once here (Linux allows it), so the
    // deferred deletion, which would also remove the folder, may have nothing to do:
    // the folder goes now when it is empty.
    RemoveFolder(folder);
}
