#include "update/StagingCleanup.h"

#include "platform/files/FileServices.h"
#include "platform/system/FolderHandle.h"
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

void CleanStagingFolder(const FolderHandle &staging, const QStringList &files)
{
    QStringList leftovers;
    for (const QString &relative : CleanupOrder(files, OwnProgramNameIn(staging.Path()))) {
        FolderHandle::EntryStatus status;
        // Only an entry that is still there, reached without a link, is left for later.
        if (!staging.Remove(relative, FolderHandle::Removal::Entry) && staging.Query(relative, status))
            leftovers.append(staging.PathOf(relative));
    }
    if (!leftovers.isEmpty()) {
        DeleteFilesLater(staging.Path(), leftovers);
        return;
    }
    // The running updater's own file is deleted at once here (Linux allows it), so the
    // deferred deletion, which would also remove the folder, may have nothing to do:
    // the folder goes now when it is empty.
    RemoveStagingFolderIfEmpty(staging.Path());
}

void RemoveStagingFolderIfEmpty(const QString &path)
{
    const QString folder = ExcludeTrailingSeparators(path);
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    FolderHandle parent;
    if (parent.Open(slash == 0 ? QStringLiteral("/") : folder.left(slash)))
        parent.Remove(folder.mid(slash + 1), FolderHandle::Removal::EmptyFolder);
}
