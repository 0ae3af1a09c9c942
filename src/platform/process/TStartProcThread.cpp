#include "platform/process/TStartProcThread.h"

#include "platform/files/FileChanges.h"
#include "platform/files/FileQueries.h"
#include "platform/files/PathText.h"
#include "platform/process/CommandLine.h"
#include "platform/process/ProcessControl.h"
#include "platform/system/SystemError.h"

namespace {

// How long a program may take to end after the close request before it is killed.
constexpr int kCloseWaitMs = 40;
// The interval of OnProgress while waiting.
constexpr int kProgressIntervalMs = 10;

// Without leading and trailing blanks and control characters (code 32 and below).
QString TrimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

// The file the launcher checks and starts: the program path without leading and
// trailing blanks, taken from the current folder when it is relative. Resolved once, so
// that a name without a folder never finds another file on PATH at the start than the
// one found by the check. Empty when there is no current folder to take it from.
QString ProgramToStart(const QString &appPathAndName)
{
    const QString program = TrimBlanks(appPathAndName);
    if (program.isEmpty() || program.startsWith(QLatin1Char('/')))
        return program;
    const QString current = GetCurrentFolder();
    return current.isEmpty() ? QString() : AppendBackslash(current) + program;
}

} // namespace

TStartProcThread::TStartProcThread(THVStartExtPrg *launcher, const TLaunchSettings &settings)
    : m_launcher(launcher), m_settings(settings)
{
}

TStartProcThread::~TStartProcThread() = default;

void TStartProcThread::Execute()
{
    ExitCode = 0;
    const QString program = ProgramToStart(m_settings.AppPathAndName);
    if (program.isEmpty() || !FileExists(program)) {
        ExitCode = LauncherExitCode::FileNotFound;
        StartRefused = true;
        Synchronize([this] { NotifyError(); });
        return;
    }
    if (m_settings.NeedAdmin && !IsAdministratorMember()) {
        ExitCode = LauncherExitCode::NotAdministrator;
        StartRefused = true;
        Synchronize([this] { NotifyError(); });
        return;
    }
    RunProgram(program);
    if (m_settings.WaitOptions == 0)
        m_process.Close(); // not waited for: let it go
    if (!Terminated())
        Synchronize([this] { NotifyError(); });
}

void TStartProcThread::RunProgram(const QString &program)
{
    const QString parameters = m_settings.TrimCmdLine ? TrimBlanks(m_settings.CmdLine) : m_settings.CmdLine;
    QString folder = m_settings.StartPath;
    if (folder.isEmpty())
        folder = TrimBlanks(m_settings.AppPath);
    if (!m_process.StartChild(program, SplitCommandLine(parameters), folder)) {
        // The system refused (not executable, not a format it runs, a working folder it
        // cannot enter): a code of its own, never the 0 of success.
        m_startError = m_process.LastError();
        ExitCode = LauncherExitCode::CannotCreate;
        StartRefused = true;
        return;
    }
    // A started program counts as ready for input at once.
    AppReady = true;
    Synchronize([this] { NotifyStarted(); });

    // Without OnProgress there is nothing to do between the program's end and the order
    // to stop, so the wait sleeps until one of them comes.
    const int slice = m_settings.WantsProgress ? kProgressIntervalMs : -1;
    while (m_settings.WaitOptions != 0 && !Terminated()) {
        const SystemProcessHandle::TWaitResult result = m_process.WaitForEnd(slice, &TerminateEvent());
        if (result == SystemProcessHandle::wrInterrupted)
            break;
        if (m_settings.WantsProgress)
            Synchronize([this] { NotifyProgress(); });
        if (result != SystemProcessHandle::wrTimeout)
            break;
    }
    ExitCode = m_process.ExitCode();
}

void TStartProcThread::Finish()
{
    if (m_process.IsOpen()) {
        uint32_t code = m_process.ExitCode();
        if (m_settings.WaitOptions & poForceExit)
            code = 50000u + uint32_t(CloseOrKillProcess(m_process, kCloseWaitMs));
        m_process.Close();
        ExitCode = code;
    }
    if (!Terminated() && (m_settings.WaitOptions & poNoteExit) && m_launcher)
        m_launcher->FireFinished(this, ExitCode);
}

QString TStartProcThread::MessageFor(uint32_t exitCode) const
{
    auto translate = [this](const char *source) {
        if (m_settings.Translator)
            return m_settings.Translator(source);
        return QString::fromUtf8(source).mid(2); // without the marker
    };
    switch (exitCode) {
    case LauncherExitCode::FileNotFound:
        return translate("!!Datei nicht gefunden:") + m_settings.AppPathAndName;
    case LauncherExitCode::Killed:
        return translate("!!Fehler oder Abbruch durch Benutzer");
    case LauncherExitCode::CannotCreate: {
        QString message = translate("!!Programm konnte nicht gestartet werden") + QStringLiteral(": ") +
                          TrimBlanks(m_settings.AppPathAndName);
        const QString reason = SystemErrorMessage(m_startError);
        if (!reason.isEmpty())
            message += QStringLiteral(" (") + reason + QLatin1Char(')');
        return message;
    }
    default:
        return ErrMsg;
    }
}

void TStartProcThread::NotifyStarted()
{
    if (m_launcher)
        m_launcher->FireStarted(this);
}

void TStartProcThread::NotifyProgress()
{
    if (m_launcher)
        m_launcher->FireProgress(this);
}

void TStartProcThread::NotifyError()
{
    ErrMsg = MessageFor(ExitCode);
    if (m_launcher)
        m_launcher->FireError(this, ExitCode, ErrMsg);
}
