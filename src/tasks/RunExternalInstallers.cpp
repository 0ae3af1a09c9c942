#include "tasks/RunExternalInstallers.h"

#include "common/FormatText.h"
#include "common/ProgressLevel.h"
#include "common/TIntList.h"
#include "config/TZavConfigExe.h"
#include "platform/files/FileEntry.h"
#include "platform/files/PathText.h"
#include "platform/process/MessageWait.h"
#include "platform/process/THVStartExtPrg.h"
#include "tasks/IUpdateReporter.h"
#include "tasks/InstallerPrerequisites.h"
#include "tasks/InstallerProgramRun.h"
#include "tasks/InstallerVariables.h"
#include "tasks/MachineVersions.h"
#include "tasks/ServiceControl.h"
#include "tasks/TZavExtInstList.h"
#include "tasks/TZavExtInstall.h"
#include "tasks/UpdateState.h"
#include "text/translation/Translation.h"

namespace {

QString Indented(int blanks, const QString &text)
{
    return QString(blanks, QLatin1Char(' ')) + text;
}

// The name shown for an entry: in the installer language, else English, else German.
QString InstallerName(const TZavExtInstall &entry)
{
    QString name = entry.InstName.GetText(GetInstallerLanguage());
    if (name.isEmpty())
        name = entry.InstName.GetText(QStringLiteral("EN"));
    if (name.isEmpty())
        name = entry.InstName.GetText(QStringLiteral("DE"));
    return name;
}

// Whether the entry's program came with this update (the document's path, which may have
// been written on Windows). An entry without a program file
// name (no InstallExe, or a count beyond the stored entries) never does: its "file" would
// be the bare separator, a prefix of every absolute path.
bool CameWithUpdate(const TZavExtInstall &entry, const QString &folder, const QStringList &updatedFiles)
{
    const QString program = ForeignPathToLocal(entry.InstallExePath);
    const QString fileName = ExtractFileName(program);
    if (fileName.isEmpty())
        return false;
    const QString installerFile = ExcludeTrailingSeparators(ExtractFilePath(program)) + QLatin1Char('/') + fileName;
    return IsInstallerUpdated(folder, installerFile, updatedFiles);
}

// The window's launcher from the state, or, for a run without a window, one of the
// caller's own.
THVStartExtPrg &UseInstallerLauncher(UpdateState &state, IUpdateReporter &reporter,
                                     std::unique_ptr<THVStartExtPrg> &own)
{
    if (state.InstallerLauncher)
        return *state.InstallerLauncher;
    own = std::make_unique<THVStartExtPrg>();
    SetUpInstallerLauncher(*own, state, reporter);
    return *own;
}

// Ends a launcher run in every case: stops the launcher (closing or killing the
// installer) and, when its end was not reported (stopped, or left by an exception),
// brings the window back.
class InstallerRunGuard
{
public:
    InstallerRunGuard(THVStartExtPrg &launcher, UpdateState &state, IUpdateReporter &reporter)
        : m_launcher(launcher), m_state(state), m_reporter(reporter)
    {
    }
    ~InstallerRunGuard()
    {
        m_launcher.Stop();
        if (m_state.InstallerRunning) {
            m_state.InstallerRunning = false;
            m_reporter.ExternalProgramFinished();
        }
    }
    InstallerRunGuard(const InstallerRunGuard &) = delete;
    InstallerRunGuard &operator=(const InstallerRunGuard &) = delete;

private:
    THVStartExtPrg &m_launcher;
    UpdateState &m_state;
    IUpdateReporter &m_reporter;
};

void ReportTimeout(UpdateState &state, IUpdateReporter &reporter)
{
    state.InstallerSucceeded = false;
    reporter.AddProgressLine(
        Indented(4, FormatText(TranslateText("!!Externer Installer lief länger als %d Sekunden und wurde beendet"),
                               {QString::number(InstallerWaitLimitMs() / 1000)})),
        plError);
}

void RunWithLauncher(UpdateState &state, IUpdateReporter &reporter, THVStartExtPrg &launcher,
                     const QString &installerPath, const QString &commandLine)
{
    launcher.SetAppPathAndName(installerPath);
    launcher.SetCmdLine(commandLine);
    launcher.SetWaitOptions(poNoteExit | poForceExit);
    bool timedOut = false;
    {
        const InstallerRunGuard guard(launcher, state, reporter);
        state.InstallerRunning = true;
        launcher.Start();
        timedOut = !ProcessMessagesWhile([&state] { return state.InstallerRunning; }, InstallerWaitLimitMs());
    }
    if (timedOut)
        ReportTimeout(state, reporter);
}

void RunWithoutLauncher(UpdateState &state, IUpdateReporter &reporter, const QString &installerPath,
                        const QString &commandLine)
{
    TProgramRunNote note;
    reporter.ExternalProgramStarted();
    const uint32_t code = RunProgramAndWait(installerPath, commandLine, true, &note);
    reporter.ExternalProgramFinished();
    if (note.TimedOut)
        ReportTimeout(state, reporter);
    else
        InstallerLauncherError(state, reporter, code, note.ErrorMessage);
}

} // namespace

bool RunExternalInstallers(UpdateState &state, IUpdateReporter &reporter, const QStringList &updatedFiles)
{
    bool result = true;
    TZavConfigExe config;
    TZavExtInstList catalogue;
    catalogue.SetOnExpandVariable([&state](const QString &variable) { return ExpandInstallerVariable(state, variable); });
    catalogue.SetOnCheckCondition([](const QString &condition) { return CheckInstallerCondition(condition); });
    if (state.ConfigurationFile.isEmpty())
        return result;

    reporter.AddProgressLine(TranslateText("!!Prüfe externe Installer"), plNormal);
    // Without a document there is no installer; loading would create an empty one in the
    // host's folder, a file the host never had.
    if (!QueryFileEntry(state.ConfigurationFile).Exists())
        return result;
    config.LoadFromFile(state.ConfigurationFile, false);
    catalogue.LoadFromConfig(config);
    RemoveServiceToolEntries(catalogue, reporter);

    const QString configFolder = ExtractFilePath(state.ConfigurationFile);
    TIntList selection;
    for (int i = 0; i < catalogue.Count(); ++i) {
        const TZavExtInstall &entry = *catalogue.Items(i);
        if (entry.NoSkip && CameWithUpdate(entry, ExcludeTrailingSeparators(configFolder), updatedFiles))
            selection.Add(i);
    }
    if (selection.Count() == 0)
        return result;

    reporter.AddProgressLine(TranslateText("!!Starte externe Installer..."), plNormal);
    std::unique_ptr<THVStartExtPrg> ownLauncher;
    THVStartExtPrg &launcher = UseInstallerLauncher(state, reporter, ownLauncher);
    const TPrerequisiteReport report = [&reporter](const QString &text, int level) {
        reporter.AddProgressLine(text, level);
    };
    for (int s = 0; s < selection.Count(); ++s) {
        const int index = selection.Get(s);
        const TZavExtInstall &entry = *catalogue.Items(index);
        reporter.AddProgressLine(
            Indented(2, FormatText(TranslateText("!!Prüfe \"%s\""), {InstallerName(entry)})), plNormal);
        QString installerPath;
        if (!CheckInstaller(catalogue, index, false, installerPath, configFolder, GetInstallerLanguage(), nullptr,
                            false, report)) {
            reporter.AddProgressLine(Indented(4, TranslateText("!!Externer Installer konnte nicht gestart werden")),
                                     plError);
            result = false;
            continue;
        }
        reporter.AddProgressLine(
            Indented(2, FormatText(TranslateText("!!Starte Installer \"%s\""), {installerPath})), plNormal);
        const QString commandLine = catalogue.BuildCommandLine(entry);
        if (IsUserAdmin())
            RunWithLauncher(state, reporter, launcher, installerPath, commandLine);
        else
            RunWithoutLauncher(state, reporter, installerPath, commandLine);
        result = result && state.InstallerSucceeded;
        reporter.AddProgressLine(Indented(4, TranslateText("!!Externer Installer beendet")), plNormal);
    }
    return result;
}

void RemoveServiceToolEntries(TZavExtInstList &catalogue, IUpdateReporter &reporter)
{
    for (int i = catalogue.Count() - 1; i >= 0; --i) {
        if (ExtractFileName(ForeignPathToLocal(catalogue.Items(i)->InstallExePath)) == ServiceToolFileName()) {
            reporter.AddProgressLine(QStringLiteral("Remove Zav Service Tool from list"), plNormal);
            catalogue.Delete(i);
        }
    }
}

bool IsInstallerUpdated(const QString &folder, const QString &installerFile, const QStringList &updatedFiles)
{
    for (const QString &relative : updatedFiles)
        if ((folder + QLatin1Char('/') + relative).startsWith(installerFile))
            return true;
    return false;
}

void InstallerLauncherError(UpdateState &state, IUpdateReporter &reporter, uint32_t exitCode, const QString &message)
{
    if (!message.isEmpty()) {
        reporter.AddProgressLine(message, plNormal);
        state.InstallerSucceeded = false;
    } else if (exitCode != 0) {
        reporter.AddProgressLine(
            Indented(2, FormatText(TranslateText("!!Fehlercode %d"), {QString::number(exitCode)})), plNormal);
        state.InstallerSucceeded = false;
    }
}

void SetUpInstallerLauncher(THVStartExtPrg &launcher, UpdateState &state, IUpdateReporter &reporter)
{
    launcher.Translator = [](const char *source) { return TranslateText(source); };
    launcher.OnAppStarted = [&reporter](THVStartExtPrg *) { reporter.ExternalProgramStarted(); };
    launcher.OnAppFinished = [&state, &reporter](THVStartExtPrg *, uint32_t) {
        reporter.ExternalProgramFinished();
        state.InstallerRunning = false;
    };
    launcher.OnError = [&state, &reporter](THVStartExtPrg *, uint32_t exitCode, const QString &message) {
        InstallerLauncherError(state, reporter, exitCode, message);
    };
}
