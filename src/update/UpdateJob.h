#pragma once

#include <QString>
#include <QStringList>

struct UpdateState;

// The process's arguments (the program first) as it received them, each byte for byte
// (FileNameCodec.h), so that a path in them names its file whatever its bytes are.
// Taken before QApplication removes the options it knows from argv.
QStringList ArgumentsAsReceived(int argc, const char *const *argv);

// The job file: with at least two command-line arguments (after the program name) the
// first one, whatever the others are; otherwise "qx_update.ini" in the updater's own
// folder. A single argument is therefore ignored.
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
// ORGPARAM, USEHVK, LANGUAGE, PROGID, UPDATENR) into the state, setting the language
// right after LANGUAGE. Returns ORGEXECAPTION. A missing file gives the defaults; a file
// that cannot be read raises HVException.
QString ReadUpdateJob(const QString &jobFile, UpdateState &state);
