#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <thread>

// Copies the staged files into a folder of prepared copies on a worker thread, while the
// user-interface thread waits for the host to end; the update then puts each prepared
// copy in place by a rename. The staged files are copied, never moved: the updater may
// run as root over files another user could still hold open or link to, and they stay
// where they are until the clean-up.
class StagedFilePreparation
{
public:
    StagedFilePreparation() = default;
    ~StagedFilePreparation(); // stops the worker and waits for it
    StagedFilePreparation(const StagedFilePreparation &) = delete;
    StagedFilePreparation &operator=(const StagedFilePreparation &) = delete;

    // Starts copying every staged file (stagedFiles, relative to stagingFolder) that the
    // update copies into the same place below preparedFolder (a new folder inside a
    // private one).
    void Start(const QString &stagingFolder, const QStringList &stagedFiles, const QString &preparedFolder);
    // Waits for the worker, whose last step makes every prepared copy durable. When
    // writing or flushing a copy failed (no space, say), every prepared copy is removed,
    // so the update copies from the staging folder as it did before.
    void Finish();
    // Stops the worker early and removes the prepared copies.
    void Discard();
    // The prepared copy of a staged file (relative path), or empty when there is none.
    // Valid after Finish.
    QString PreparedFile(const QString &relative) const;

private:
    void Prepare(const std::stop_token &stop);
    void RemovePrepared();

    QString m_staging;
    QStringList m_files; // the run's staged list, shared with it and read only
    QString m_prepared;
    QSet<QString> m_ready; // written by the worker, read only after it has ended
    bool m_failed = false;
    std::jthread m_worker;
};
