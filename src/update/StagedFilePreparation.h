#pragma once

#include "platform/system/FolderHandle.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <thread>

// Copies the staged files into a folder of prepared copies on a worker thread, while the
// user-interface thread waits for the host to end; the update then puts each prepared
// copy in place by a rename. The staged files are copied, never moved: the updater may
// run as root over files another user could still hold open or link to, and they stay
// where they are until the clean-up. Every copy goes through folder handles
// (CopyFileBeneath): a staged link is never read through.
class StagedFilePreparation
{
public:
    StagedFilePreparation() = default;
    ~StagedFilePreparation(); // stops the worker and waits for it
    StagedFilePreparation(const StagedFilePreparation &) = delete;
    StagedFilePreparation &operator=(const StagedFilePreparation &) = delete;

    // The folder of prepared copies inside the private folder.
    static QString FolderName() { return QStringLiteral("files"); }

    // Makes the folder of prepared copies in privateFolder and starts copying every
    // staged file (stagedFiles, relative to staging) that the update copies into the same
    // place below it. Both handles must stay open until Discard or the destructor.
    void Start(const FolderHandle &staging, const QStringList &stagedFiles, const FolderHandle &privateFolder);
    // Waits for the worker, whose last step makes every prepared copy durable. When
    // writing or flushing a copy failed (no space, say), every prepared copy is removed,
    // so the update copies from the staging folder as it did before.
    void Finish();
    // Stops the worker early and removes the prepared copies.
    void Discard();
    // Whether a staged file (relative path) has its prepared copy, at the same relative
    // path below Folder(). Valid after Finish.
    bool IsPrepared(const QString &relative) const { return m_ready.contains(relative); }
    const FolderHandle &Folder() const { return m_prepared; }

private:
    void Prepare(const std::stop_token &stop);
    void RemovePrepared();

    const FolderHandle *m_staging = nullptr;
    const FolderHandle *m_private = nullptr;
    QStringList m_files; // the run's staged list, shared with it and read only
    FolderHandle m_prepared;
    QSet<QString> m_ready; // written by the worker, read only after it has ended
    bool m_failed = false;
    std::jthread m_worker;
};
