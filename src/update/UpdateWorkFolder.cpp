#include "update/UpdateWorkFolder.h"

#include "platform/files/RemoveTreeBeneath.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemFlush.h"
#include "platform/system/SystemPrivateFolder.h"

#include <QRandomGenerator>

namespace {

// Names tried for the folder; a collision needs a folder of the same six random
// characters, so the bound is only reached when creation keeps failing.
constexpr int kNameAttempts = 100;
constexpr int kRandomCharacters = 6;

QString RandomSuffix()
{
    static const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < kRandomCharacters; ++i)
        suffix += QLatin1Char(kCharacters[QRandomGenerator::global()->bounded(int(sizeof(kCharacters) - 1))]);
    return suffix;
}

} // namespace

UpdateWorkFolder::~UpdateWorkFolder()
{
    m_preparation.Discard();
    // A run that ends here without its completion (an exception) and had stopped the
    // service leaves its journal too: the next run starts the service again.
    if (m_journal.CurrentPhase() == UpdateJournal::Phase::Preparing && !m_journal.ServiceLeftStopped())
        Remove();
}

bool UpdateWorkFolder::CreateFolder(const FolderHandle &host)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString name = NamePrefix() + RandomSuffix();
        int error = 0;
        FolderHandle made;
        if (made.OpenIn(host, name, FolderHandle::Creation::CreateNew, &error, 0700)) {
            // Made exclusively, but opened by its name a moment later: another user who
            // may write the host folder could have put a folder of theirs there meanwhile.
            if (!SystemIsPrivateFolder(made))
                continue;
            m_host = &host;
            m_name = name;
            m_folder = std::move(made);
            return true;
        }
        if (error != SystemErrorCode::FileExists)
            return false;
    }
    return false;
}

void UpdateWorkFolder::Open(const FolderHandle &host, const FolderHandle &staging, const QStringList &stagedFiles,
                            const QString &programName)
{
    if (!CreateFolder(host))
        return;
    if (!m_journal.Create(m_folder, JournalName(), staging.Path(), programName)) {
        Remove();
        return;
    }
    m_preparation.Start(staging, stagedFiles, m_folder);
}

ScratchEntry UpdateWorkFolder::Scratch() const
{
    return IsValid() ? ScratchEntry{&m_folder, ScratchName()} : ScratchEntry{};
}

void UpdateWorkFolder::MakeChangesDurable()
{
    // One flush of the file system: the copies were already being written since the
    // preparation, and per-file flushes would cost a journal commit each.
    if (IsValid())
        SystemFlushFileSystem(m_folder);
}

void UpdateWorkFolder::Remove()
{
    m_preparation.Discard();
    // The journal goes while this run still holds it, so no other run takes it up meanwhile.
    if (m_folder.IsOpen())
        RemoveOpenedFolder(*m_host, m_name, m_folder);
    m_journal.Close();
    m_folder.Close();
}
