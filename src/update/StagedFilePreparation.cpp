#include "update/StagedFilePreparation.h"

#include "update/StagedFiles.h"
#include "platform/files/FileServices.h"
#include "platform/files/PrivateFolder.h"
#include "platform/system/SystemFlush.h"

StagedFilePreparation::~StagedFilePreparation()
{
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

void StagedFilePreparation::Start(const QString &stagingFolder, const QStringList &stagedFiles,
                                  const QString &preparedFolder)
{
    m_staging = stagingFolder;
    m_files = stagedFiles;
    m_prepared = preparedFolder;
    m_ready.clear();
    m_failed = false;
    m_worker = std::jthread([this](std::stop_token stop) { Prepare(stop); });
}

void StagedFilePreparation::Prepare(const std::stop_token &stop)
{
    for (const QString &relative : std::as_const(m_files)) {
        if (stop.stop_requested())
            return;
        const QString source = m_staging + QLatin1Char('/') + relative;
        // Files that are not copied, and sources the copy step refuses (links, pipes),
        // are left to it: it reports them as it always has.
        if (!ShouldCopyStagedFile(relative) || !QueryFileEntry(source).IsRealFile())
            continue;
        const QString copy = m_prepared + QLatin1Char('/') + relative;
        try {
            CopyFileContents(source, copy);
            m_ready.insert(relative);
            // The disk writes this copy while the next ones are made, so that little is
            // left to write when the update is made durable.
            SystemStartFlushingFile(copy);
        } catch (const std::exception &) {
            // A copy that was begun and failed ran out of room (or met a failing disk):
            // the host's file system cannot take the prepared files. A source that could
            // not even be opened is only left to the copy step.
            if (QueryFileEntry(copy).Exists()) {
                m_failed = true;
                return;
            }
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
    if (!m_prepared.isEmpty())
        RemovePrivateFolder(m_prepared);
}

QString StagedFilePreparation::PreparedFile(const QString &relative) const
{
    return m_ready.contains(relative) ? m_prepared + QLatin1Char('/') + relative : QString();
}
