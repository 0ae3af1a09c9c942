#include "update/StagedFilePreparation.h"

#include "update/StagedFiles.h"
#include "platform/files/CopyFileBeneath.h"
#include "platform/files/RemoveTreeBeneath.h"
#include "platform/system/SystemFile.h"
#include "platform/system/SystemFlush.h"

StagedFilePreparation::~StagedFilePreparation()
{
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

void StagedFilePreparation::Start(const FolderHandle &staging, const QStringList &stagedFiles,
                                  const FolderHandle &privateFolder)
{
    m_staging = &staging;
    m_private = &privateFolder;
    m_files = stagedFiles;
    m_ready.clear();
    m_failed = false;
    // Made anew, open to the updater's user alone like the private folder around it.
    if (!m_prepared.OpenIn(privateFolder, FolderName(), FolderHandle::Creation::CreateNew, nullptr, 0700))
        return;
    m_worker = std::jthread([this](std::stop_token stop) { Prepare(stop); });
}

void StagedFilePreparation::Prepare(const std::stop_token &stop)
{
    // The disk writes each copy while the next ones are made, so that little is left to
    // write when the update is made durable.
    const CopyBeneathOptions options{CopyBeneathOptions::Existing::Replace, CopyBeneathOptions::Flush::Start};
    for (const QString &relative : std::as_const(m_files)) {
        if (stop.stop_requested())
            return;
        // Files that are not copied, and sources the copy step refuses (links, pipes),
        // are left to it: it reports them as it always has.
        FolderHandle::EntryStatus source;
        if (!ShouldCopyStagedFile(relative) || !m_staging->Query(relative, source)
            || source.type != FolderHandle::EntryType::File)
            continue;
        try {
            CopyFileBeneath(*m_staging, relative, m_prepared, relative, options);
            m_ready.insert(relative);
        } catch (const std::exception &) {
            // A source that cannot even be opened is only left to the copy step. Any
            // other failure ran out of room (or met a failing disk): the host's file
            // system cannot take the prepared files.
            SystemFile input;
            if (!input.OpenIn(*m_staging, relative, SystemFile::Mode::Read))
                continue;
            m_failed = true;
            return;
        }
    }
    // A prepared copy goes into place by a rename: its data, and the folder entries that
    // name it, must be on the disk first, or a power cut right after the rename leaves an
    // empty or torn program file where a whole one stood. One flush of the file system
    // while the host is still ending, instead of one per file once it has ended. Copies
    // that cannot be made durable are not used.
    if (!m_ready.isEmpty() && !stop.stop_requested() && !SystemFlushFileSystem(m_prepared))
        m_failed = true;
}

void StagedFilePreparation::Finish()
{
    if (m_worker.joinable())
        m_worker.join();
    if (m_failed)
        RemovePrepared();
}

void StagedFilePreparation::Discard()
{
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
    RemovePrepared();
}

void StagedFilePreparation::RemovePrepared()
{
    m_ready.clear();
    if (m_prepared.IsOpen())
        RemoveOpenedFolder(*m_private, FolderName(), m_prepared);
    m_prepared.Close();
}
