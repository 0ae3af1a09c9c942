#pragma once

#include "platform/system/FolderHandle.h"

#include <QString>

// The folders of one run, held open: every change of the run below them is made through
// these handles (FolderHandle.h), never by path, so that no link another user plants or
// swaps in there leads the run anywhere else. For a staged file R: source = R below the
// staging folder, target = R below the host folder, backup = R below the backup folder.
// The paths the folders were opened by serve messages and the journal only.
class UpdateFolders
{
public:
    // The backup folder below the host folder.
    static QString BackupRelative() { return QStringLiteral("backup/progupdate"); }

    UpdateFolders() = default;
    UpdateFolders(UpdateFolders &&) = default;
    UpdateFolders &operator=(UpdateFolders &&) = default;

    // Opens the staging folder and the host folder (that of hostProgram) by their
    // absolute paths; a folder that cannot be opened stays closed, and every operation
    // on it then fails like one on a missing folder.
    void Open(const QString &stagingFolder, const QString &hostProgram);
    // Opens the backup folder beneath the host folder as creation says; it stays closed
    // when it cannot be opened (missing, or a link on its way).
    bool OpenBackup(FolderHandle::Creation creation);
    void CloseBackup() { m_backup.Close(); }

    const FolderHandle &Staging() const { return m_staging; }
    const FolderHandle &Host() const { return m_host; }
    const FolderHandle &Backup() const { return m_backup; }

    const QString &StagingPath() const { return m_staging.Path(); }
    const QString &HostPath() const { return m_host.Path(); }
    QString BackupPath() const { return m_host.PathOf(BackupRelative()); }
    // For messages.
    QString Source(const QString &relative) const { return m_staging.PathOf(relative); }
    QString Target(const QString &relative) const { return m_host.PathOf(relative); }

private:
    FolderHandle m_staging;
    FolderHandle m_host;
    FolderHandle m_backup;
};
