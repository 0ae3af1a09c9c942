#pragma once

#include "update/FileReplacement.h"
#include "update/StagedFilePreparation.h"
#include "update/UpdateJournal.h"
#include "platform/system/FolderHandle.h"

#include <QString>

// The run's private folder in the host folder (".qx_update-" and six random characters,
// open to the updater's user alone): the prepared copies of the staged files below
// "files", the journal, and a scratch name for restores. It lies on the host's file
// system, so a prepared copy goes into place by a rename, and a later run finds it.
// The folder is made beneath the host folder's handle and used through a handle of its
// own from then on: whoever renames it or puts something else at its name meanwhile
// changes nothing the run does.
class UpdateWorkFolder
{
public:
    static QString NamePrefix() { return QStringLiteral(".qx_update-"); }
    static QString JournalName() { return QStringLiteral("journal"); }
    // A name that a restore may link a backup to before renaming it into place.
    static QString ScratchName() { return QStringLiteral("restore"); }
    // Where the backup folder of an earlier run is put aside, to be deleted with this
    // folder once the update is done.
    static QString OldBackupName() { return QStringLiteral("old-backup"); }

    UpdateWorkFolder() = default;
    // Stops the preparation. Removes the folder too, unless its journal says that a later
    // run has something to undo or to finish (also a service to start again).
    ~UpdateWorkFolder();
    UpdateWorkFolder(const UpdateWorkFolder &) = delete;
    UpdateWorkFolder &operator=(const UpdateWorkFolder &) = delete;

    // Makes the folder and its journal in host and starts preparing the staged files
    // (relative to staging). Both handles must stay open as long as this object. Where
    // the host's file system cannot take them (read-only, full), IsValid() stays false:
    // the update then copies from the staging folder, and the journal is kept in memory
    // only.
    void Open(const FolderHandle &host, const FolderHandle &staging, const QStringList &stagedFiles,
              const QString &programName);
    bool IsValid() const { return m_folder.IsOpen(); }
    // The folder; closed without one.
    const FolderHandle &Folder() const { return m_folder; }
    // The path the folder was made by, for messages; empty without a folder.
    QString Path() const { return IsValid() ? m_folder.Path() : QString(); }

    UpdateJournal &Journal() { return m_journal; }
    const UpdateJournal &Journal() const { return m_journal; }
    StagedFilePreparation &Preparation() { return m_preparation; }
    // The scratch name for restores; none without a folder.
    ScratchEntry Scratch() const;

    // Waits until everything written to the host's file system is on the disk: the new
    // files, before the outcome is recorded and no later run would undo them any more.
    void MakeChangesDurable();

    // Removes the folder with everything left in it: the run has ended normally.
    void Remove();

private:
    bool CreateFolder(const FolderHandle &host);

    const FolderHandle *m_host = nullptr;
    QString m_name;
    FolderHandle m_folder;
    UpdateJournal m_journal;
    StagedFilePreparation m_preparation;
};
