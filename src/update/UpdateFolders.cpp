#include "update/UpdateFolders.h"

#include "platform/files/PathText.h"

UpdateFolders UpdateFoldersFor(const QString &stagingFolder, const QString &hostProgram)
{
    UpdateFolders folders;
    folders.Staging = stagingFolder;
    folders.Host = ExtractFileDir(hostProgram);
    folders.Backup = folders.Host + QStringLiteral("/backup/progupdate");
    return folders;
}
