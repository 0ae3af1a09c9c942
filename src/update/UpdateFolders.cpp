#include "update/UpdateFolders.h"

#include "platform/files/FileChanges.h"
#include "platform/files/PathText.h"

namespace {

// A folder named relative to the current folder (a job may name its host so) is opened
// where that path led before.
QString AbsoluteFolder(const QString &folder)
{
    if (folder.startsWith(QLatin1Char('/')))
        return folder;
    const QString current = GetCurrentFolder();
    return folder.isEmpty() ? current : current + QLatin1Char('/') + folder;
}

} // namespace

void UpdateFolders::Open(const QString &stagingFolder, const QString &hostProgram)
{
    // Both by their absolute paths: the folders above them were vouched for before the
    // run (a run as the administrator checks who may write them).
    m_staging.Open(AbsoluteFolder(stagingFolder));
    m_host.Open(AbsoluteFolder(ExtractFileDir(hostProgram)));
    m_backup.Close();
}

bool UpdateFolders::OpenBackup(FolderHandle::Creation creation)
{
    m_backup.Close();
    return m_backup.OpenIn(m_host, BackupRelative(), creation);
}
