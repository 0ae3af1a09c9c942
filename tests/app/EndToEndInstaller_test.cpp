// The real updater, unattended (as root), running the external installers that came with
// an update, and refusing to start on a system that does not meet its requirements.
#include "app/EndToEndFixture.h"
#include "tasks/InstallerCatalogueFixture.h"
#include "text/translation/Translation.h"

using namespace testsupport;

namespace {

QString T(const char *text)
{
    return TranslateText(text);
}

class EndToEndInstaller : public EndToEndFixture
{
protected:
    // Each installer run appends one line here, every argument followed by '|'; Runs() reads it
    // back.
    QString record = root.File("installer-runs");
    // The tests write registry values here as INI sections, and SetUp points the updater at this
    // file through QX_MACHINE_REGISTRY.
    QString registry = root.File("machine-registry.ini");
    // These guards are created only in SetUp, after the root check, so a skipped test never sets
    // these variables.
    std::unique_ptr<EnvGuard> configHome;
    std::unique_ptr<EnvGuard> registryEnv;

    void SetUp() override
    {
        // The root check comes first, so a test that cannot run here is skipped before the fixture
        // sets anything up.
        QX_REQUIRE_ROOT("the unattended mode needs the updater to run as root");
        EndToEndFixture::SetUp();
        configHome = std::make_unique<EnvGuard>("XDG_CONFIG_HOME", QFile::encodeName(root.File("xdg")));
        registryEnv = std::make_unique<EnvGuard>("QX_MACHINE_REGISTRY", QFile::encodeName(registry));
        WriteJob(hostProgram, 1);
    }

    // A staged installer that writes its arguments to the record and ends with exitCode.
    void StageInstaller(const QString &relative, int exitCode)
    {
        // The shell script prints each argument and a '|' into the record, then a newline, so one
        // run gives one line such as "/S|/D=<host>/|". The record path sits in single quotes.
        Stage(relative, "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done >> '" + record.toUtf8() +
                            "'\necho >> '" + record.toUtf8() + "'\nexit " + QByteArray::number(exitCode) + "\n");
        // Without the owner's execute bit the staged script could not be started as an installer.
        QFile::setPermissions(stage + "/" + relative, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The update numbers the configuration document records (the job's is 7).
    QStringList RecordedUpdates() const
    {
        TZavConfigExe config;
        QStringList list;
        // A document that does not load leaves the list empty, which reads as no recorded update.
        if (config.LoadFromFile(host + "/Zav.hvk", false))
            config.ReadStringList("TARVIK\\Update\\UpdateList", list);
        return list;
    }
    QStringList Runs() const
    {
        QStringList runs = QString::fromUtf8(ReadBytes(record)).split('\n');
        // Every run line ends in a newline, so the split leaves one empty element last. With no
        // runs the record splits into just that empty element, and the list comes back empty.
        runs.removeLast();
        return runs;
    }
    static InstallerSpec Setup(const QString &installExe)
    {
        InstallerSpec spec;
        spec.installExe = installExe;
        spec.names = {{"EN", "Catalogue data"}, {"DE", "Katalogdaten"}};
        // There are three parameter rows: "/S" with no condition, "/D=" with "[InstallFolder]"
        // under SELECTMODE=VOLL, and "/CD" under SELECTMODE=CD. The first test expects
        // "/S|/D=<host>/|", so the /CD row is not applied there.
        spec.params = {{"/S", "", "", ""}, {"/D=", "[InstallFolder]", "", "SELECTMODE=VOLL"}, {"/CD", "", "", "SELECTMODE=CD"}};
        return spec;
    }
};

TEST_F(EndToEndInstaller, AStagedInstallerRunsOnceAndItsSuccessIsTheUpdatesSuccess)
{
    StageInstaller("setup/install.sh", 0);
    Stage("lib/catalog.so", "version 2");
    // The installer is named with a backslash here and with a slash in the next test; both reach
    // the staged script.
    WriteInstallerCatalogue(host + "/Zav.hvk", {Setup("setup\\install.sh")});

    ASSERT_EQ(RunUpdater(), 0);

    EXPECT_EQ(Runs(), QStringList{"/S|/D=" + host + "/|"});
    const QStringList log = RunLogLines();
    const qsizetype start = log.indexOf(T("!!Starte externe Installer..."));
    ASSERT_GE(start, 0) << log.join('\n').toStdString();
    // These are the three lines after the start line, indented by two and four spaces: the check
    // by display name, the start by full path, and the end.
    EXPECT_EQ(log.mid(start + 1, 3), (QStringList{"  " + T("!!Prüfe \"%s\"").replace("%s", "Catalogue data"),
                                                   "  " + T("!!Starte Installer \"%s\"").replace("%s", host + "/setup/install.sh"),
                                                   "    " + T("!!Externer Installer beendet")}));
    EXPECT_TRUE(log.contains(T("!!Update durchgeführt")));
    EXPECT_EQ(RecordedUpdates(), QStringList{"7"}) << "the update is recorded";
}

TEST_F(EndToEndInstaller, AFailingInstallerFailsTheUpdate)
{
    StageInstaller("setup/install.sh", 3);
    WriteInstallerCatalogue(host + "/Zav.hvk", {Setup("setup/install.sh")});

    ASSERT_EQ(RunUpdater(), 1);

    // The failing installer is started once and not retried.
    EXPECT_EQ(Runs().size(), 1);
    const QStringList log = RunLogLines();
    EXPECT_TRUE(log.contains("  " + T("!!Fehlercode %d").replace("%d", "3"))) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("[E] " + T("!!Update mit Fehler beendet")));
    EXPECT_FALSE(log.contains(T("!!Update durchgeführt")));
    EXPECT_EQ(RecordedUpdates(), QStringList()) << "a failed update is not recorded";
}

TEST_F(EndToEndInstaller, InstallersThatDidNotComeOrMustNotRunStayUnrun)
{
    StageInstaller("setup/install.sh", 0);
    StageInstaller("QXServiceControl.exe", 0);
    InstallerSpec skipped = Setup("setup/install.sh");
    skipped.flags = {{"NoSkip", false}};
    // None of the three runs: other/setup.sh was never staged, the second spec carries NoSkip set
    // to false, and QXServiceControl.exe is taken off the list, as the log line shows.
    WriteInstallerCatalogue(host + "/Zav.hvk", {Setup("other/setup.sh"), skipped, Setup("QXServiceControl.exe")});

    ASSERT_EQ(RunUpdater(), 0);

    EXPECT_TRUE(Runs().isEmpty());
    const QStringList log = RunLogLines();
    EXPECT_TRUE(log.contains("Remove Zav Service Tool from list"));
    EXPECT_FALSE(log.contains(T("!!Starte externe Installer...")));
}

TEST_F(EndToEndInstaller, UnmetPrerequisitesAreAllReportedAndTheInstallerIsNotStarted)
{
    // Version 6.0 is below the NeedIEVer of 7.0. No Java key is written, so NeedJavaVer 1.8 is
    // unmet too.
    WriteBytes(registry, "[Software\\Microsoft\\Internet Explorer]\nVersion=6.0\n");
    StageInstaller("setup/install.sh", 0);
    StageInstaller("abs.sh", 0);
    // Selects "setup/missing.sh" by its name's prefix, which is not there.
    Stage("setup/missing.sh.config", "");
    InstallerSpec needy = Setup("setup/install.sh");
    needy.strings = {{"NeedIEVer", "7.0"}, {"NeedJavaVer", "1.8"}};
    // The second spec names its installer by an absolute path, which the checks reject as well.
    WriteInstallerCatalogue(host + "/Zav.hvk", {needy, Setup(host + "/abs.sh"), Setup("setup/missing.sh")});

    ASSERT_EQ(RunUpdater(), 1);

    EXPECT_TRUE(Runs().isEmpty());
    const QStringList log = RunLogLines();
    for (const QString &line :
         {"[E] " + T("!!Installation benötigt mindestens Internet Explorer in Version") + " 7.0",
          "[E] " + T("!!Installation benötigt mindestens Java in Version") + " 1.8",
          "[E] " + T("!!Absoluter Pfad in Konfiguration gefunden") + " " + host + "/abs.sh",
          "[E] " + T("!!Installer nicht im Verzeichnis gefunden") + " " + host + "/setup/missing.sh",
          "[E]     " + T("!!Externer Installer konnte nicht gestart werden")})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.join('\n').toStdString();
    // There is one start failure per installer: three specs give three lines.
    EXPECT_EQ(log.filter(T("!!Externer Installer konnte nicht gestart werden")).size(), 3);
    EXPECT_TRUE(log.contains("[E] " + T("!!Update mit Fehler beendet")));
}

TEST_F(EndToEndInstaller, ARegistryValueOfTheWrongTypeEndsTheUpdateWithTheErrorOutcome)
{
    // A dword is stored where a version string is read.
    WriteBytes(registry, "[Software\\JavaSoft\\Java Runtime Environment]\nCurrentVersion=dword:00000008\n");
    StageInstaller("setup/install.sh", 0);
    WriteInstallerCatalogue(host + "/Zav.hvk", {Setup("setup/install.sh")});

    ASSERT_EQ(RunUpdater(), 1);

    EXPECT_TRUE(Runs().isEmpty());
    const QStringList log = RunLogLines();
    EXPECT_TRUE(log.contains("[E] " + T("!!Update mit Fehler beendet"))) << log.join('\n').toStdString();
    EXPECT_FALSE(log.filter("Invalid data type for 'CurrentVersion'").isEmpty());
    // The log still closes normally: its last three lines are "Close" and two empty ones.
    EXPECT_EQ(log.mid(log.size() - 3), (QStringList{"Close", "", ""})) << "the run ends in order";
}

TEST_F(EndToEndInstaller, ASystemBelowTheRequirementsIsRefusedWithExitCode1)
{
    // Version 4.01 makes the updater refuse before any copy, so a.dll keeps its old content.
    WriteBytes(registry, "[Software\\Microsoft\\Internet Explorer]\nVersion=4.01\n");
    Install("a.dll", "old");
    Stage("a.dll", "new");
    QByteArray output;

    ASSERT_EQ(RunUpdater(&output), 1);

    EXPECT_TRUE(output.contains("You need a newer Version of Internet Explorer installed\n"
                                "to this operating system to run QUORVEX"))
        << output.constData();
    EXPECT_EQ(Installed("a.dll"), "old") << "no update was attempted";
    const QStringList log = RunLogLines();
    EXPECT_TRUE(log.contains("[E] You need a newer Version of Internet Explorer installed")) << log.join('\n').toStdString();

    // The registry file now holds only an operating-system entry, and the second run is refused
    // with the Windows message.
    WriteBytes(registry, "[SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\nWindowsVersion=Windows 98\n");
    ASSERT_EQ(RunUpdater(&output), 1);
    EXPECT_TRUE(output.contains("You need a newer Version of the Windows Operation System")) << output.constData();
}

} // namespace
