#pragma once

#include "update/StagedFilePreparation.h"
#include "update/UpdateJournal.h"

#include <QString>

// The run's private folder in the host folder (".qx_update-" and six random characters,
// open to the updater's user alone): the prepared copies of the staged files below
// "files", the journal, and a scratch name for restores. It lies on the host's file
// system, so a prepared copy goes into place by a rename, and a later run finds it.
class UpdateWorkFolder
{
public:
    static QString NamePrefix() { return QStringLiteral(".qx_update-"); }
    static QString JournalPathIn(const QString &folder) { return folder + QStringLiteral("/journal"); }
    // A name in folder that a restore may link or copy a backup to before renaming it
    // into place.
    static QString ScratchPathIn(const QString &folder) { return folder + QStringLiteral("/restore"); }

    UpdateWorkFolder() = default;
    // Stops the preparation. Removes the folder too, unless its journal says that a later
    // run has something to undo or to finish (also a service to start again).
    ~UpdateWorkFolder();
    UpdateWorkFolder(const UpdateWorkFolder &) = delete;
    UpdateWorkFolder &operator=(const UpdateWorkFolder &) = delete;

    // Makes the folder and its journal in hostFolder and starts preparing the staged files
    // (relative to stagingFolder). Where the host's file system cannot take them
    // (read-only, full), IsValid() stays false: the update then copies from the staging
    // folder, and the journal is kept in memory only.
    void Open(const QString &hostFolder, const QString &stagingFolder, const QStringList &stagedFiles,
              const QString &programName);
    bool IsValid() const { return !m_path.isEmpty(); }
    const QString &Path() const { return m_path; }

    UpdateJournal &Journal() { return m_journal; }
    const UpdateJournal &Journal() const { return m_journal; }
    StagedFilePreparation &Preparation() { return m_preparation; }
    // Where the backup folder of an earlier run is put aside, to be deleted with this
    // folder once the update is done; empty without a folder.
    QString OldBackupPath() const;
    QString ScratchPath() const;

    // Waits until everything written to the host's file system is on the disk: the new
    // files, before the outcome is recorded and no later run would undo them any more.
    void MakeChangesDurable();

    // Removes the folder with everything left in it: the run has ended normally.
    void Remove();

private:
    QString m_path;
    UpdateJournal m_journal;
    StagedFilePreparation m_preparation;
};
