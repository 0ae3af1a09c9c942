#pragma once

#include <QString>
#include <cstdint>

// Starting an installer without the launcher, and the bound on every installer's run.

// How long an installer may run: one hour, or the seconds in QX_INSTALLER_TIMEOUT. Long
// enough for a large setup whose dialogs a user answers; an unattended run that hangs in
// an installer still ends the same hour. Past it the installer is asked to end
// (SIGTERM), killed 40 ms later (SIGKILL), and counts as failed.
int InstallerWaitLimitMs();

// What became of a program started by RunProgramAndWait or ShellStartProgram besides its
// exit code.
struct TProgramRunNote {
    QString ErrorMessage; // why it could not be started; empty otherwise
    bool TimedOut = false; // ended after InstallerWaitLimitMs
};

// Starts program directly with the parameters of commandLine (split by the Windows C
// runtime rules, never a shell; the program path is not part of it) in the current folder,
// and with wait waits for its end while processing messages (at most InstallerWaitLimitMs).
// Returns its exit code (128 + n after signal n; 50002 after the time ran out). When it
// cannot be started, ShellStartProgram tries once more.
uint32_t RunProgramAndWait(const QString &program, const QString &commandLine, bool wait,
                           TProgramRunNote *note = nullptr);

// 2 when program is not empty and no such file exists. Otherwise starts it in its own
// folder (runAs asks for nothing more on Linux: the rights are the updater's own); with
// wait as RunProgramAndWait, without wait detached. A start that fails gives 50003 and
// the reason in the note, never the 0 of success.
uint32_t ShellStartProgram(const QString &program, const QString &parameters, bool wait, bool runAs,
                           int showCommand, TProgramRunNote *note = nullptr);
