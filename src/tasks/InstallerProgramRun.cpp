/*
 * Starts installer programs as child processes and waits for them within a time limit.
 * RunProgramAndWait starts the program directly and falls back to ShellStartProgram when that
 * fails. Both wait through WaitForProgram, which polls in short slices, processes events between
 * them, and ends the program at the limit. Reasons for a failed start go into the optional
 * TProgramRunNote.
 */
#include "tasks/InstallerProgramRun.h"

#include "platform/files/FileQueries.h"
#include "platform/files/PathText.h"
#include "platform/process/CommandLine.h"
#include "platform/process/THVStartExtPrg.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemProcess.h"
#include "platform/system/SystemProcessHandle.h"
#include "tasks/WaitLimit.h"
#include "text/translation/Translation.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// One hour, the limit used when QX_INSTALLER_TIMEOUT sets none.
constexpr int kDefaultInstallerWaitSeconds = 3600;
// The launcher's grace between the request to end and the kill.
constexpr int kCloseWaitMs = 40;
// How often messages are processed while the installer runs.
constexpr int kMessageSliceMs = 20;

QString CannotStartMessage(const QString &program, int nativeError)
{
    QString message = TranslateText("!!Programm konnte nicht gestartet werden") + QStringLiteral(": ") + program;
    const QString reason = SystemErrorMessage(nativeError);
    if (!reason.isEmpty())
        message += QStringLiteral(" (") + reason + QLatin1Char(')');
    return message;
}

// Waits for the started program, keeping the window responsive; ends it at the limit.
uint32_t WaitForProgram(SystemProcessHandle &process, TProgramRunNote *note)
{
    // The limit is checked only after each slice and the event processing that follows it, so the
    // program ends at the first check past the limit, not exactly at it.
    const int limitMs = InstallerWaitLimitMs();
    QElapsedTimer elapsed;
    elapsed.start();
    while (process.WaitForEnd(kMessageSliceMs) == SystemProcessHandle::wrTimeout) {
        // Headless runs have no application object, so there is no event loop to serve.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        if (elapsed.elapsed() >= limitMs) {
            process.RequestEnd();
            // A program that ignores the request is killed. Either way the result is the fixed
            // Killed code, not the program's own exit code.
            if (process.WaitForEnd(kCloseWaitMs) != SystemProcessHandle::wrEnded)
                process.Kill();
            if (note)
                note->TimedOut = true;
            return LauncherExitCode::Killed;
        }
    }
    return process.ExitCode();
}

} // namespace

int InstallerWaitLimitMs()
{
    return WaitLimitMs("QX_INSTALLER_TIMEOUT", kDefaultInstallerWaitSeconds);
}

uint32_t RunProgramAndWait(const QString &program, const QString &commandLine, bool wait, TProgramRunNote *note)
{
    SystemProcessHandle process;
    if (!process.StartChild(program, SplitCommandLine(commandLine), QStringLiteral(".")))
        return ShellStartProgram(program, commandLine, wait, false, ShowWindowSystemValue(swShowNormal), note);
    if (!wait)
        return 0;
    return WaitForProgram(process, note);
}

uint32_t ShellStartProgram(const QString &program, const QString &parameters, bool wait, bool, int,
                           TProgramRunNote *note)
{
    if (!program.isEmpty() && !FileExists(program))
        return LauncherExitCode::FileNotFound;
    const QString folder = ExtractFilePath(program);
    const QStringList arguments = SplitCommandLine(parameters);
    if (!wait) {
        // A detached start leaves no handle, so the reason comes from the last system error; the
        // waiting branch reads it from the handle instead.
        if (StartDetachedProgram(program, arguments, folder))
            return 0;
        if (note)
            note->ErrorMessage = CannotStartMessage(program, LastSystemError());
        return LauncherExitCode::CannotCreate;
    }
    SystemProcessHandle process;
    if (!process.StartChild(program, arguments, folder)) {
        if (note)
            note->ErrorMessage = CannotStartMessage(program, process.LastError());
        return LauncherExitCode::CannotCreate;
    }
    return WaitForProgram(process, note);
}
