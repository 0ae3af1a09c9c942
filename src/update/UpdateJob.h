#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The job file's name beside the staged files; the update never copies it.
extern const char kJobFileName[]; // "qx_update.ini"

// The update job as the job file gives it, section "COMMON", and the folder the update's
// files were staged in. Read once at the start of a run and never changed afterwards.
struct UpdateJob {
    QString Caption;           // ORGEXECAPTION: the host's display name
    QString HostProgram;       // ORGEXE
    QString HostParameters;    // ORGPARAM
    QString ConfigurationFile; // USEHVK
    int32_t HostProcessId = 0; // PROGID
    QString UpdateNumber;      // UPDATENR
    QString StagingFolder;     // the updater's staging folder (StagingFolderFor)
    QString JobFile;           // the file the job was read from; empty for a job made in code
};

// The process's arguments (the program first) as it received them, each byte for byte
// (FileNameCodec.h), so that a path in them names its file whatever its bytes are.
// Taken before QApplication removes the options it knows from argv.
QStringList ArgumentsAsReceived(int argc, const char *const *argv);

// The job file: with at least two command-line arguments (after the program name) the
// first one, whatever the others are; otherwise kJobFileName in the updater's own folder.
// A single argument is therefore ignored.
QString JobFilePath(const QStringList &arguments, const QString &ownFolder);

// The file that marks the folder of an installed updater (see StagingFolderFor).
extern const char kInstallationMarker[];

// The staging folder of a run: the updater's own folder, except when the updater runs from
// its installation, whose folder holds the marker file: then the folder of the job file
// given on the command line. The installed copy is thereby never taken for a staging folder,
// whose files the update copies into the host's folder and then deletes. Without a job
// file on the command line it stays ownFolder, where no job file is found, so the run ends
// with no update information and touches nothing.
QString StagingFolderFor(const QStringList &arguments, const QString &ownFolder);

// Reads section "COMMON" of the job file in its fixed order (ORGEXECAPTION, ORGEXE,
// ORGPARAM, USEHVK, LANGUAGE, PROGID, UPDATENR), setting the language right after
// LANGUAGE. A missing file gives the defaults; a file that cannot be read raises
// HVException. stagingFolder and jobFile are taken into the job as they are.
UpdateJob ReadUpdateJob(const QString &jobFile, const QString &stagingFolder = QString());
