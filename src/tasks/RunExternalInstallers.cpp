/*
 * Runs the external installers that a configuration document lists, after an update. The catalogue
 * is loaded from the document, and service-tool entries are removed. The entries kept are those
 * marked NoSkip whose program file is among the staged files. Each kept entry is checked, then run
 * to its end one at a time. With administrator rights the run goes through a launcher, whose
 * events drive a shared InstallerRunStatus; without them it is a blocking run. The status's
 * Succeeded flag is reset for each entry and folded into the overall result.
 */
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
#include "text/translation/Translation.h"

#include <QScopeGuard>

namespace {

// Progress lines use two blanks for an entry's steps and four for its outcome.
QString Indented(int blanks, const QString &text)
{
    return QString(blanks, QLatin1Char(' ')) + text;
}

// The name shown for an entry: in the installer language, else English, else German.
QString InstallerName(const TZavExtInstall &entry)
{
    // Each fallback is tried only when the previous language gave empty text.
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
    // The directory part loses its trailing separators before the join, so ExtractFilePath's
    // separator and the added "/" do not double up.
    const QString installerFile = ExcludeTrailingSeparators(ExtractFilePath(program)) + QLatin1Char('/') + fileName;
    return IsInstallerUpdated(folder, installerFile, updatedFiles);
}

// The window's launcher, or, for a run without a window, one of the caller's own. Either
// way its events report to status for this run of the installers.
THVStartExtPrg &UseInstallerLauncher(THVStartExtPrg *windowLauncher, InstallerRunStatus &status,
                                     IUpdateReporter &reporter, std::unique_ptr<THVStartExtPrg> &own)
{
    THVStartExtPrg *launcher = windowLauncher;
    if (!launcher) {
        // The launcher is created only when there is no window launcher. It lives in the caller's
        // own, so it lasts until the caller returns.
        own = std::make_unique<THVStartExtPrg>();
        launcher = own.get();
    }
    // This is bound in both cases, so the window's launcher also reports to this run's status. The
    // caller undoes these bindings when it returns.
    SetUpInstallerLauncher(*launcher, status, reporter);
    return *launcher;
}

// Ends a launcher run in every case: stops the launcher (closing or killing the
// installer) and, when its end was not reported (stopped, or left by an exception),
// brings the window back.
class InstallerRunGuard
{
public:
    InstallerRunGuard(THVStartExtPrg &launcher, InstallerRunStatus &status, IUpdateReporter &reporter)
        : m_launcher(launcher), m_status(status), m_reporter(reporter)
    {
    }
    ~InstallerRunGuard()
    {
        // The launcher is stopped before the end is reported. Running still being true means
        // OnAppFinished never came. Clearing it here means ExternalProgramFinished is called once
        // per start, not twice.
        m_launcher.Stop();
        if (m_status.Running) {
            m_status.Running = false;
            m_reporter.ExternalProgramFinished();
        }
    }
    InstallerRunGuard(const InstallerRunGuard &) = delete;
    InstallerRunGuard &operator=(const InstallerRunGuard &) = delete;

private:
    THVStartExtPrg &m_launcher;
    InstallerRunStatus &m_status;
    IUpdateReporter &m_reporter;
};

void ReportTimeout(InstallerRunStatus &status, IUpdateReporter &reporter)
{
    // A timeout marks the entry as failed, whatever exit code it had.
    status.Succeeded = false;
    reporter.AddProgressLine(
        Indented(4, FormatText(TranslateText("!!Externer Installer lief länger als %d Sekunden und wurde beendet"),
                               {QString::number(InstallerWaitLimitMs() / 1000)})),
        plError);
}

void RunWithLauncher(InstallerRunStatus &status, IUpdateReporter &reporter, THVStartExtPrg &launcher,
                     const QString &installerPath, const QString &commandLine)
{
    launcher.SetAppPathAndName(installerPath);
    launcher.SetCmdLine(commandLine);
    // Exit is noted so OnAppFinished fires, and the guard's Stop may end the installer by force.
    launcher.SetWaitOptions(poNoteExit | poForceExit);
    bool timedOut = false;
    {
        // The guard sits in an inner block, so the installer is stopped and its end reported
        // before any timeout line is written.
        const InstallerRunGuard guard(launcher, status, reporter);
        // Running is set before Start. An end that is reported while Start is still running
        // therefore clears it, and the wait below ends at once.
        status.Running = true;
        launcher.Start();
        // Messages are processed until OnAppFinished clears Running; a false result is taken as
        // the limit passing first.
        timedOut = !ProcessMessagesWhile([&status] { return status.Running; }, InstallerWaitLimitMs());
    }
    if (timedOut)
        ReportTimeout(status, reporter);
}

void RunWithoutLauncher(InstallerRunStatus &status, IUpdateReporter &reporter, const QString &installerPath,
                        const QString &commandLine)
{
    // Without administrator rights no launcher events fire. The start and end notifications
    // therefore bracket the blocking call by hand.
    TProgramRunNote note;
    reporter.ExternalProgramStarted();
    const uint32_t code = RunProgramAndWait(installerPath, commandLine, true, &note);
    reporter.ExternalProgramFinished();
    // A timeout is reported instead of the exit code or message, never both.
    if (note.TimedOut)
        ReportTimeout(status, reporter);
    else
        InstallerLauncherError(status, reporter, code, note.ErrorMessage);
}

} // namespace

bool RunExternalInstallers(const QString &configurationFile, IUpdateReporter &reporter,
                           const QStringList &updatedFiles, THVStartExtPrg *windowLauncher)
{
    // The result stays true when there is no document, no file, or no selected entry. Only a
    // failed check or a failed run makes it false.
    bool result = true;
    TZavConfigExe config;
    TZavExtInstList catalogue;
    // The lambda captures configurationFile by reference, which is valid because the catalogue
    // does not outlive this call.
    catalogue.SetOnExpandVariable(
        [&configurationFile](const QString &variable) { return ExpandInstallerVariable(configurationFile, variable); });
    catalogue.SetOnCheckCondition([](const QString &condition) { return CheckInstallerCondition(condition); });
    if (configurationFile.isEmpty())
        return result;

    reporter.AddProgressLine(TranslateText("!!Prüfe externe Installer"), plNormal);
    // Without a document there is no installer; loading would create an empty one in the
    // host's folder, a file the host never had.
    if (!QueryFileEntry(configurationFile).Exists())
        return result;
    config.LoadFromFile(configurationFile, false);
    catalogue.LoadFromConfig(config);
    // The tool is removed before selection, so it is never run as an installer.
    RemoveServiceToolEntries(catalogue, reporter);

    const QString configFolder = ExtractFilePath(configurationFile);
    TIntList selection;
    for (int i = 0; i < catalogue.Count(); ++i) {
        const TZavExtInstall &entry = *catalogue.Items(i);
        // Selection holds indices into the catalogue, which is not changed afterwards. The folder
        // is passed without trailing separators, so IsInstallerUpdated's "/" join stays single.
        if (entry.NoSkip && CameWithUpdate(entry, ExcludeTrailingSeparators(configFolder), updatedFiles))
            selection.Add(i);
    }
    if (selection.Count() == 0)
        return result;

    reporter.AddProgressLine(TranslateText("!!Starte externe Installer..."), plNormal);
    InstallerRunStatus status;
    std::unique_ptr<THVStartExtPrg> ownLauncher;
    THVStartExtPrg &launcher = UseInstallerLauncher(windowLauncher, status, reporter, ownLauncher);
    // status lives as long as this call: the window's launcher must not report to it later.
    const auto unbind = qScopeGuard([&launcher] {
        launcher.OnAppStarted = nullptr;
        launcher.OnAppFinished = nullptr;
        launcher.OnError = nullptr;
    });
    const TPrerequisiteReport report = [&reporter](const QString &text, int level) {
        reporter.AddProgressLine(text, level);
    };
    for (int s = 0; s < selection.Count(); ++s) {
        const int index = selection.Get(s);
        const TZavExtInstall &entry = *catalogue.Items(index);
        reporter.AddProgressLine(
            Indented(2, FormatText(TranslateText("!!Prüfe \"%s\""), {InstallerName(entry)})), plNormal);
        QString installerPath;
        const InstallerCheckOptions options{.folder = configFolder, .language = GetInstallerLanguage()};
        // A failed check marks the whole run as failed, but the remaining entries are still tried.
        if (!CheckInstaller(catalogue, index, options, installerPath, report)) {
            reporter.AddProgressLine(Indented(4, TranslateText("!!Externer Installer konnte nicht gestart werden")),
                                     plError);
            result = false;
            continue;
        }
        reporter.AddProgressLine(
            Indented(2, FormatText(TranslateText("!!Starte Installer \"%s\""), {installerPath})), plNormal);
        const QString commandLine = catalogue.BuildCommandLine(entry);
        // The status is shared by all entries, so Succeeded is reset for each one. For example,
        // with outcomes ok, failed, ok, the result goes true, false, false.
        status.Succeeded = true;
        if (IsUserAdmin())
            RunWithLauncher(status, reporter, launcher, installerPath, commandLine);
        else
            RunWithoutLauncher(status, reporter, installerPath, commandLine);
        result = result && status.Succeeded;
        // This line is written after failed and timed-out runs too.
        reporter.AddProgressLine(Indented(4, TranslateText("!!Externer Installer beendet")), plNormal);
    }
    return result;
}

void RemoveServiceToolEntries(TZavExtInstList &catalogue, IUpdateReporter &reporter)
{
    // The loop counts down, so Delete does not shift entries not yet visited. For example, with
    // Count 3 and tools at 0 and 2, index 2 is deleted first, then 0.
    for (int i = catalogue.Count() - 1; i >= 0; --i) {
        // The file name must match exactly, letter case included.
        if (ExtractFileName(ForeignPathToLocal(catalogue.Items(i)->InstallExePath)) == ServiceToolFileName()) {
            reporter.AddProgressLine(QStringLiteral("Remove Zav Service Tool from list"), plNormal);
            catalogue.Delete(i);
        }
    }
}

bool IsInstallerUpdated(const QString &folder, const QString &installerFile, const QStringList &updatedFiles)
{
    // For example, folder "/opt/app" with staged "setup/x.exe" gives "/opt/app/setup/x.exe", which
    // matches an installerFile of "/opt/app/setup/x.exe". No staged files gives false.
    for (const QString &relative : updatedFiles)
        if ((folder + QLatin1Char('/') + relative).startsWith(installerFile))
            return true;
    return false;
}

void InstallerLauncherError(InstallerRunStatus &status, IUpdateReporter &reporter, uint32_t exitCode,
                            const QString &message)
{
    // A message takes precedence over the exit code and is written at normal level. A zero code
    // with no message changes nothing.
    if (!message.isEmpty()) {
        reporter.AddProgressLine(message, plNormal);
        status.Succeeded = false;
    } else if (exitCode != 0) {
        reporter.AddProgressLine(
            Indented(2, FormatText(TranslateText("!!Fehlercode %d"), {QString::number(exitCode)})), plNormal);
        status.Succeeded = false;
    }
}

void SetUpInstallerLauncher(THVStartExtPrg &launcher, InstallerRunStatus &status, IUpdateReporter &reporter)
{
    launcher.Translator = [](const char *source) { return TranslateText(source); };
    // These lambdas keep references to status and reporter, which must outlive the bindings.
    // RunExternalInstallers clears the three events before its status goes away.
    launcher.OnAppStarted = [&reporter](THVStartExtPrg *) { reporter.ExternalProgramStarted(); };
    launcher.OnAppFinished = [&status, &reporter](THVStartExtPrg *, uint32_t) {
        reporter.ExternalProgramFinished();
        status.Running = false;
    };
    launcher.OnError = [&status, &reporter](THVStartExtPrg *, uint32_t exitCode, const QString &message) {
        InstallerLauncherError(status, reporter, exitCode, message);
    };
}
