// The installer run: which installers run, their command lines, their outcome, and the
// bound on their time. Installers are small shell scripts written by the tests.
#include "tasks/RunExternalInstallers.h"

#include "update/RecordingReporter.h"
#include "platform/process/THVStartExtPrg.h"
#include "tasks/InstallerCatalogueFixture.h"
#include "tasks/InstallerProgramRun.h"
#include "text/translation/Translation.h"

#include <QDir>
#include <QTimer>
#include <QFile>
#include <csignal>

using namespace testsupport;

namespace {

// Tests RunExternalInstallers, which reads installer entries from the configuration document,
// selects those whose program came with the update, checks their prerequisites and starts them
// with their command line, reporting each step to a RecordingReporter. Each installer is a shell
// script from Installer that appends its arguments and an end mark to the record file, so Runs
// shows what each start received. The fixture points the user configuration and the machine
// registry at files in the test folder and needs root. The last two tests cover the program start
// helpers and the wait limit from QX_INSTALLER_TIMEOUT.
QString T(const char *text)
{
    return TranslateText(text);
}

class InstallerRunTest : public ::testing::Test
{
protected:
    TempFolder folder;
    // Both the user configuration folder and the machine registry file point into the test folder,
    // so no test reads or changes the machine's own settings; one test writes a registry value
    // there.
    EnvGuard configHome{"XDG_CONFIG_HOME", QFile::encodeName(folder.File("xdg"))};
    EnvGuard registry{"QX_MACHINE_REGISTRY", QFile::encodeName(folder.File("machine-registry.ini"))};
    // Blanks and quotes in the host folder: paths reach no shell.
    QString host = folder.File("my \"host\"");
    QString document = host + "/Zav.hvk";
    QString record = folder.File("record");
    QString configurationFile = document;
    RecordingReporter reporter;

    void SetUp() override
    {
        QX_REQUIRE_ROOT("installers run through the launcher with administrator rights");
        QDir().mkpath(host);
    }

    // An installer that writes its arguments (one per line) and "---" to the record, then
    // ends with exitCode.
    void Installer(const QString &relative, int exitCode = 0, const QByteArray &extra = QByteArray())
    {
        const QString path = host + "/" + relative;
        // The record path is single-quoted inside the script; the extra lines run after the end
        // mark and before the exit.
        WriteBytes(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + record.toUtf8() +
                             "'\necho --- >> '" + record.toUtf8() + "'\n" + extra + "exit " +
                             QByteArray::number(exitCode) + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The arguments of each run, one text per run.
    QStringList Runs() const
    {
        // An empty record splits into one empty text, which removeLast drops, so Runs is empty
        // when nothing ran.
        QStringList runs = QString::fromUtf8(ReadBytes(record)).split("---\n");
        runs.removeLast(); // after the last run's end mark
        return runs;
    }
    QStringList Lines() const
    {
        QStringList lines;
        for (const RecordingReporter::Line &line : reporter.lines)
            lines << (line.level == plError ? "[E] " : "") + line.text;
        return lines;
    }
    // The result is false when a selected installer fails to start or exits non-zero. It is true
    // when none was selected or all succeeded.
    bool Run(const QStringList &staged) { return RunExternalInstallers(configurationFile, reporter, staged); }
};

InstallerSpec Spec(const QString &installExe, const QMap<QString, QString> &names = {{"EN", "Setup"}})
{
    InstallerSpec spec;
    spec.installExe = installExe;
    spec.names = names;
    return spec;
}

TEST_F(InstallerRunTest, WithoutAConfigurationDocumentNothingHappens)
{
    configurationFile.clear();
    EXPECT_TRUE(Run({"setup/install.sh"}));
    EXPECT_TRUE(reporter.lines.isEmpty());
}

TEST_F(InstallerRunTest, AMissingConfigurationDocumentHasNoInstallersAndIsNotCreated)
{
    EXPECT_TRUE(Run({"setup/install.sh"}));
    EXPECT_EQ(Lines(), QStringList{T("!!Prüfe externe Installer")});
    EXPECT_FALSE(QFile::exists(document));
}

TEST_F(InstallerRunTest, AStagedInstallerRunsOnceWithItsCommandLine)
{
    // The catalogue names the program with a backslash and the staged file uses a forward slash,
    // yet they still match.
    Installer("setup/install.sh");
    InstallerSpec spec = Spec("setup\\install.sh");
    // Only parameters whose condition fits are passed: /CD needs SELECTMODE=CD and is left out,
    // while /D= keeps its SELECTMODE=VOLL condition and gets [InstallFolder] replaced by the host
    // folder plus a slash. %TEMP% arrives literally, and the quoted a b arrives as one argument
    // without quotes.
    spec.params = {{"/S", "", "", ""},
                   {"/D=", "[InstallFolder]", "", "SELECTMODE=VOLL"},
                   {"/CD", "", "", "SELECTMODE=CD"},
                   {"%TEMP%", "", "", ""},
                   {"\"a b\"", "", "", ""}};
    WriteInstallerCatalogue(document, {spec});

    EXPECT_TRUE(Run({"a.dll", "setup/install.sh"}));

    EXPECT_EQ(Runs(), QStringList{"/S\n/D=" + host + "/\n%TEMP%\na b\n"});
    EXPECT_EQ(Lines(), (QStringList{T("!!Prüfe externe Installer"), T("!!Starte externe Installer..."),
                                    "  " + T("!!Prüfe \"%s\"").replace("%s", "Setup"),
                                    "  " + T("!!Starte Installer \"%s\"").replace("%s", host + "/setup/install.sh"),
                                    "<window minimised>", "<window restored>", "    " + T("!!Externer Installer beendet")}));
}

TEST_F(InstallerRunTest, OnlyInstallersThatCameWithTheUpdateAndTakePartAreSelected)
{
    Installer("setup/install.sh");
    Installer("QXServiceControl.exe");
    struct Case {
        const char *name;
        InstallerSpec spec;
        QStringList staged;
        bool runs;
    };
    InstallerSpec skipped = Spec("setup/install.sh");
    skipped.flags = {{"NoSkip", false}};
    // Selection takes the staged path as a prefix, in the same letter case:
    // setup/install.sh.config selects setup/install.sh, but SETUP/install.sh does not. A NoSkip
    // flag of false or an empty program is never selected.
    const Case cases[] = {
        {"ForwardSlashes", Spec("setup/install.sh"), {"setup/install.sh"}, true},
        {"PrefixOfAStagedFile", Spec("setup/install.sh"), {"setup/install.sh.config"}, true},
        {"NotStaged", Spec("setup/install.sh"), {"setup/other.sh"}, false},
        {"OtherLetterCase", Spec("setup/install.sh"), {"SETUP/install.sh"}, false},
        {"NoSkipFalse", skipped, {"setup/install.sh"}, false},
        {"NoProgram", Spec(""), {"setup/install.sh"}, false},
    };
    for (const Case &c : cases) {
        QFile::remove(record);
        reporter.lines.clear();
        WriteInstallerCatalogue(document, {c.spec});
        EXPECT_TRUE(Run(c.staged)) << c.name;
        EXPECT_EQ(Runs().size(), c.runs ? 1 : 0) << c.name;
        if (!c.runs) {
            EXPECT_EQ(Lines(), QStringList{T("!!Prüfe externe Installer")}) << c.name;
        }
    }

    // The service-control tool is never run as an installer.
    QFile::remove(record);
    reporter.lines.clear();
    WriteInstallerCatalogue(document, {Spec("QXServiceControl.exe")});
    // Even when staged and listed, the service-control tool is only dropped from the list with a
    // message, and the run succeeds.
    EXPECT_TRUE(Run({"QXServiceControl.exe"}));
    EXPECT_EQ(Lines(), (QStringList{T("!!Prüfe externe Installer"), "Remove Zav Service Tool from list"}));
    EXPECT_TRUE(Runs().isEmpty());
}

TEST_F(InstallerRunTest, ANonZeroExitCodeFailsTheUpdate)
{
    Installer("setup/install.sh", 3);
    WriteInstallerCatalogue(document, {Spec("setup/install.sh")});
    EXPECT_FALSE(Run({"setup/install.sh"}));
    // The exit code appears in the error line, and the finished message is still the last one
    // reported.
    EXPECT_TRUE(Lines().contains("  " + T("!!Fehlercode %d").replace("%d", "3")));
    EXPECT_EQ(Lines().last(), "    " + T("!!Externer Installer beendet"));
}

TEST_F(InstallerRunTest, AnInstallerWithUnmetPrerequisitesIsSkippedAndTheNextStillRuns)
{
    Installer("first.sh");
    Installer("second.sh");
    InstallerSpec first = Spec("first.sh", {{"DE", "Erster"}});
    // Both minimum versions are unmet here, so each is reported as an error, the 99 one first, and
    // this installer is not started.
    first.strings = {{"NeedJavaVer", "1.6"}, {"NeedIEVer", "99"}};
    WriteInstallerCatalogue(document, {first, Spec("second.sh", {})});

    EXPECT_FALSE(Run({"first.sh", "second.sh"}));

    const QStringList lines = Lines();
    // mid(2, 5) skips the two opening messages; the last expected line checks the second
    // installer, whose name map is empty.
    EXPECT_EQ(lines.mid(2, 5), (QStringList{"  " + T("!!Prüfe \"%s\"").replace("%s", "Erster"),
                                            "[E] " + T("!!Installation benötigt mindestens Internet Explorer in Version") + " 99",
                                            "[E] " + T("!!Installation benötigt mindestens Java in Version") + " 1.6",
                                            "[E] " + T("!!Externer Installer konnte nicht gestart werden").prepend("    "),
                                            "  " + T("!!Prüfe \"%s\"").replace("%s", "")}));
    EXPECT_EQ(Runs().size(), 1) << "only the second one ran";
}

TEST_F(InstallerRunTest, InstallersThatCannotRunAreReportedAndFailTheUpdate)
{
    QDir().mkpath(host + "/folder.sh");
    WriteBytes(host + "/plain.sh", "#!/bin/sh\nexit 0\n");
    // Without a #! line the direct start fails with Exec format error, since no shell is put in
    // between to interpret the script.
    WriteBytes(host + "/nointerpreter.sh", "exit 0\n");
    QFile::setPermissions(host + "/nointerpreter.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct Case {
        const char *name;
        QString installExe;
        QString line;
    };
    const Case cases[] = {
        {"Missing", "missing.sh", "[E] " + T("!!Installer nicht im Verzeichnis gefunden") + " " + host + "/missing.sh"},
        {"Folder", "folder.sh", "[E] " + T("!!Installer nicht im Verzeichnis gefunden") + " " + host + "/folder.sh"},
        {"NotExecutable", "plain.sh",
         T("!!Programm konnte nicht gestartet werden") + ": " + host + "/plain.sh (Permission denied)"},
        {"NoInterpreterLine", "nointerpreter.sh",
         T("!!Programm konnte nicht gestartet werden") + ": " + host + "/nointerpreter.sh (Exec format error)"},
    };
    for (const Case &c : cases) {
        reporter.lines.clear();
        WriteInstallerCatalogue(document, {Spec(c.installExe)});
        EXPECT_FALSE(Run({c.installExe})) << c.name;
        EXPECT_TRUE(Lines().contains(c.line)) << c.name << ":\n" << Lines().join('\n').toStdString();
    }
    // An absolute program path matches no staged relative path, so nothing is selected and the run
    // succeeds.
    WriteInstallerCatalogue(document, {Spec("C:\\setup.exe")});
    reporter.lines.clear();
    EXPECT_TRUE(Run({"setup.exe"})) << "an absolute program is never among the staged files";
}

TEST_F(InstallerRunTest, AnInstallerThatNeverEndsIsStoppedAfterTheLimit)
{
    const EnvGuard limit("QX_INSTALLER_TIMEOUT", "1");
    const QString pidFile = folder.File("pid");
    Installer("hang.sh", 0, "echo $$ > '" + pidFile.toUtf8() + "'\nsleep 600\n");
    WriteInstallerCatalogue(document, {Spec("hang.sh")});
    bool eventsProcessed = false;
    // The zero-delay timer can only fire if the event loop runs while the installer is waited for.
    QTimer::singleShot(0, [&] { eventsProcessed = true; });

    EXPECT_FALSE(Run({"hang.sh"}));

    EXPECT_TRUE(eventsProcessed) << "the window stayed responsive";
    const QStringList lines = Lines();
    EXPECT_TRUE(lines.contains(
        "[E]     " + T("!!Externer Installer lief länger als %d Sekunden und wurde beendet").replace("%d", "1")))
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("<window").size(), 2) << "minimised and restored again";
    const int pid = ReadBytes(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    // In /proc/<pid>/stat the state letter follows the last closing parenthesis and a blank: in
    // 1234 (sh) Z the parenthesis is at index 8, so index 10 holds Z. An empty read means the
    // process is gone, and Z means it ended but has not been reaped.
    const QByteArray stat = ReadBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    EXPECT_TRUE(stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z") << "the installer was ended";
}

TEST_F(InstallerRunTest, ARegistryValueOfTheWrongTypeEndsTheRunWithAnError)
{
    // The version is stored as a dword instead of as text, and the run raises HVException instead
    // of returning a result.
    WriteBytes(folder.File("machine-registry.ini"), "[Software\\Microsoft\\Internet Explorer]\nVersion=dword:0b\n");
    Installer("setup.sh");
    WriteInstallerCatalogue(document, {Spec("setup.sh")});
    EXPECT_THROW(Run({"setup.sh"}), HVException);
}

TEST_F(InstallerRunTest, AConfigurationDocumentThatCannotBeLoadedRaises)
{
    WriteBytes(document, "<?xml version=\"1.0\"?><HALVREN><A></B></HALVREN>");
    EXPECT_THROW(Run({"setup.sh"}), HVException);
}

TEST(InstallerProgramRun, StartsDirectlyWaitsAndSaysWhyAStartFailed)
{
    TempFolder folder;
    WriteBytes(folder.File("text.sh"), "exit 4\n");
    QFile::setPermissions(folder.File("text.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TProgramRunNote note;
    // The child's exit code comes back unchanged and the note stays empty; the leading blank in
    // the arguments does no harm.
    EXPECT_EQ(RunProgramAndWait("/bin/sh", " -c \"exit 7\"", true, &note), 7u);
    EXPECT_EQ(note.ErrorMessage, "");
    EXPECT_EQ(RunProgramAndWait("/bin/sh", "-c \"kill -9 $$\"", true), 128u + 9u);
    // A script without #! fails to start, and the result is 50003 with the reason in the note.
    EXPECT_EQ(RunProgramAndWait(folder.File("text.sh"), "", true, &note), 50003u);
    EXPECT_EQ(note.ErrorMessage,
              T("!!Programm konnte nicht gestartet werden") + ": " + folder.File("text.sh") + " (Exec format error)");
    // ShellStartProgram gives 2 for a missing program and passes on exit code 5. A start that
    // fails gives 50003 and a message.
    EXPECT_EQ(ShellStartProgram(folder.File("missing"), "", true, false, 1), 2u);
    EXPECT_EQ(ShellStartProgram("/bin/sh", "-c \"exit 5\"", true, true, 1), 5u);
    EXPECT_EQ(ShellStartProgram("/bin/true", "", false, false, 1), 0u);
    TProgramRunNote failed;
    EXPECT_EQ(ShellStartProgram(folder.File("text.sh"), "", false, false, 1, &failed), 50003u) << "never 0";
    EXPECT_FALSE(failed.ErrorMessage.isEmpty());

    const EnvGuard limit("QX_INSTALLER_TIMEOUT", "1");
    TProgramRunNote timedOut;
    // With a one-second limit, a sleeping child gives 50002 and sets TimedOut in the note.
    EXPECT_EQ(RunProgramAndWait("/bin/sleep", "600", true, &timedOut), 50002u);
    EXPECT_TRUE(timedOut.TimedOut);
}

TEST(InstallerWaitLimit, ComesFromTheEnvironmentWithinSaneBounds)
{
    const struct {
        QByteArray value;
        int ms;
    } cases[] = {{QByteArray(), 3600000}, {"2", 2000}, {"0", 3600000}, {"x", 3600000}, {"86401", 3600000}};
    for (const auto &c : cases) {
        const EnvGuard env("QX_INSTALLER_TIMEOUT", c.value);
        EXPECT_EQ(InstallerWaitLimitMs(), c.ms) << c.value.constData();
    }
}

} // namespace
