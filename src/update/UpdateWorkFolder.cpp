#include "update/UpdateWorkFolder.h"

#include "platform/files/PrivateFolder.h"
#include "platform/system/SystemFlush.h"

UpdateWorkFolder::~UpdateWorkFolder()
{
    m_preparation.Discard();
    // A run that ends here without its completion (an exception) and had stopped the
    // service leaves its journal too: the next run starts the service again.
    if (m_journal.CurrentPhase() == UpdateJournal::Phase::Preparing && !m_journal.ServiceLeftStopped())
        Remove();
}

void UpdateWorkFolder::Open(const QString &hostFolder, const QString &stagingFolder, const QStringList &stagedFiles,
                            const QString &programName)
{
    m_path = CreatePrivateFolder(hostFolder, NamePrefix());
    if (m_path.isEmpty())
        return;
    if (!m_journal.Create(JournalPathIn(m_path), stagingFolder, programName)) {
        Remove();
        return;
    }
    m_preparation.Start(stagingFolder, stagedFiles, m_path + QStringLiteral("/files"));
}

QString UpdateWorkFolder::OldBackupPath() const
{
    return IsValid() ? m_path + QStringLiteral("/old-backup") : QString();
}

QString UpdateWorkFolder::ScratchPath() const
{
    return IsValid() ? ScratchPathIn(m_path) : QString();
}

void UpdateWorkFolder::MakeChangesDurable()
{
    // One flush of the file system: the copies were already being written since the
    // preparation, and per-file flushes would cost a journal commit each.
    if (IsValid())
        SystemFlushFileSystem(m_path);
}

void UpdateWorkFolder::Remove()
{
    m_preparation.Discard();
    // The journal goes while this run still holds it, so no other run takes it up meanwhile.
    if (!m_path.isEmpty())
        RemovePrivateFolder(m_path);
    m_journal.Close();
    m_path.clear();
}
