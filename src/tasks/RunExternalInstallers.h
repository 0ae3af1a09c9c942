#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class IUpdateReporter;
class THVStartExtPrg;
class TZavExtInstList;

// How the installer that runs now is doing, as the launcher's events tell it.
struct InstallerRunStatus {
    bool Running = false;  // started and not yet reported ended
    bool Succeeded = true; // no error and no non-zero exit code reported
};

// Runs the external installers of the configuration document configurationFile that came
// with this update (their program file is among updatedFiles), that are not excluded
// (NoSkip) and whose prerequisites are met, one after the other, through windowLauncher
// (one of its own when null). False when one of them could not be started, reported an
// error or ran too long (InstallerWaitLimitMs); true otherwise, also when none was
// selected or there is no configuration document. Errors of the configuration store and
// of registry queries are raised.
bool RunExternalInstallers(const QString &configurationFile, IUpdateReporter &reporter,
                           const QStringList &updatedFiles, THVStartExtPrg *windowLauncher = nullptr);

// Drops the entries whose program is the service-control tool, with a line for each.
void RemoveServiceToolEntries(TZavExtInstList &catalogue, IUpdateReporter &reporter);

// Whether folder + "/" + some staged file starts with installerFile (letter case counts).
bool IsInstallerUpdated(const QString &folder, const QString &installerFile, const QStringList &updatedFiles);

// The installer launcher's error handler: a message is written as it comes, else a
// non-zero exit code as "Fehlercode"; either makes the installers count as failed.
void InstallerLauncherError(InstallerRunStatus &status, IUpdateReporter &reporter, uint32_t exitCode,
                            const QString &message);

// Sets up an installer launcher (the launcher's defaults) and binds its events for one
// run of the installers: start and end of an installer to the reporter's window
// operations (the end also clears status.Running), errors to InstallerLauncherError.
void SetUpInstallerLauncher(THVStartExtPrg &launcher, InstallerRunStatus &status, IUpdateReporter &reporter);
