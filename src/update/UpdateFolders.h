#pragma once

#include <QString>

// The folders of one run. For a staged file R: source = Staging/R, target = Host/R,
// backup = Backup/R.
struct UpdateFolders {
    QString Staging; // the folder of the updater's own program file
    QString Host;    // the folder of the host program
    QString Backup;  // Host + "/backup/progupdate"

    QString Source(const QString &relative) const { return Staging + QLatin1Char('/') + relative; }
    QString Target(const QString &relative) const { return Host + QLatin1Char('/') + relative; }
    QString BackupOf(const QString &relative) const { return Backup + QLatin1Char('/') + relative; }
};

UpdateFolders UpdateFoldersFor(const QString &stagingFolder, const QString &hostProgram);
