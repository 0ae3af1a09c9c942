// Each installer's prerequisites, reported all at once, and where its program is found.
#include "tasks/InstallerPrerequisites.h"

#include "platform/files/PathText.h"
#include "support/TestSupport.h"
#include "tasks/TZavExtInstList.h"
#include "tasks/TZavExtInstall.h"
#include "text/translation/Translation.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class PrerequisitesTest : public ::testing::Test
{
protected:
    TempFolder folder;
    QString registry = folder.File("machine-registry.ini");
    EnvGuard registryEnv{"QX_MACHINE_REGISTRY", QFile::encodeName(registry)};
    QString host = folder.File("host");
    TZavExtInstList catalogue;
    QStringList lines;

    void SetUp() override { QDir().mkpath(host + "/setup"); }

    TZavExtInstall &Entry(const QString &installExe)
    {
        auto entry = std::make_unique<TZavExtInstall>();
        entry->InstallExe = entry->InstallExePath = installExe;
        entry->NeedIEVer = "4.0";
        entry->NeedBSVer = "Win98";
        // The reference is taken before the move hands the entry to the catalogue, so callers can
        // still change its fields afterwards.
        TZavExtInstall &ref = *entry;
        catalogue.Add(std::move(entry));
        return ref;
    }
    bool Check(int index, QString &path)
    {
        // Checks the entry at index against the host folder with language EN. Each report is
        // recorded as its level, a blank and the text, e.g. "2 <message> <path>".
        return CheckInstaller(catalogue, index, {.folder = host + "/", .language = "EN"}, path,
                              [this](const QString &text, int level) { lines << QString::number(level) + " " + text; });
    }
};

QString T(const char *text)
{
    return TranslateText(text);
}

TEST_F(PrerequisitesTest, AnInstallerThatIsThereAndAsksNothingSpecialIsMet)
{
    WriteBytes(host + "/setup/install.sh", "#!/bin/sh\n");
    Entry("setup\\install.sh");
    QString path;
    EXPECT_TRUE(Check(0, path));
    EXPECT_EQ(path, host + "/setup/install.sh");
    EXPECT_TRUE(lines.isEmpty());
    // Indices 1 and -1 lie outside the one-entry catalogue, and both give false without adding a
    // line.
    EXPECT_FALSE(Check(1, path)) << "an index outside the catalogue";
    EXPECT_FALSE(Check(-1, path));
    EXPECT_TRUE(lines.isEmpty()) << "nothing is reported for a bad index";
}

TEST_F(PrerequisitesTest, EveryUnmetPrerequisiteIsReportedAtOnce)
{
    // IE 11.0.1 fails 4.0 because the versions are compared as text and '1' sorts before '4'.
    // WindowsVersion 16 is below Windows 7 at position 17. No Java or .NET keys exist, so those
    // requirements fail too.
    WriteBytes(registry, "[Software\\Microsoft\\Internet Explorer]\nVersion=11.0.1\n"
                         "[SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\nWindowsVersion=16\n");
    TZavExtInstall &entry = Entry("setup/missing.sh");
    entry.NeedDotNetVer = "4.5";
    entry.NeedJavaVer = "1.6";
    entry.NeedBSVer = "Windows 7";
    QString path;
    EXPECT_FALSE(Check(0, path));
    // All five failures come back at level 2 in this order: IE, .NET, Java, Windows, and then the
    // missing program with its full path under the host folder.
    EXPECT_EQ(lines, (QStringList{"2 " + T("!!Installation benötigt mindestens Internet Explorer in Version") + " 4.0",
                                  "2 " + T("!!Installation benötigt mindestens .NET-Framework in Version") + " 4.5",
                                  "2 " + T("!!Installation benötigt mindestens Java in Version") + " 1.6",
                                  "2 " + T("!!Installation benötigt mindestens folgende Windows Version") + " Windows 7",
                                  "2 " + T("!!Installer nicht im Verzeichnis gefunden") + " " + host + "/setup/missing.sh"}));
}

TEST_F(PrerequisitesTest, ProgramsOutsideTheFolderOrNotPlainFilesAreNotFound)
{
    // A folder and a symbolic link that carry a program's name; neither counts as a plain file
    // inside the host folder.
    QDir().mkpath(host + "/setup/folder.sh");
    WriteBytes(folder.File("elsewhere.sh"), "#!/bin/sh\n");
    QFile::link(folder.File("elsewhere.sh"), host + "/setup/link.sh");
    const QString absolute = T("!!Absoluter Pfad in Konfiguration gefunden");
    const QString notFound = T("!!Installer nicht im Verzeichnis gefunden");
    struct Case {
        const char *name;
        QString installExe;
        QString line;
    };
    // Drive letters, network paths and absolute Linux paths are reported as absolute paths. An
    // empty InstallExe is reported as not found, with the host folder itself as the path.
    const Case cases[] = {
        {"DriveLetter", "C:\\Setup\\setup.exe", absolute + " C:\\Setup\\setup.exe"},
        {"NetworkPath", "\\\\server\\share\\setup.exe", absolute + " \\\\server\\share\\setup.exe"},
        {"LinuxAbsolute", folder.File("elsewhere.sh"), absolute + " " + folder.File("elsewhere.sh")},
        {"Empty", "", notFound + " " + host + "/"},
        {"Folder", "setup/folder.sh", notFound + " " + host + "/setup/folder.sh"},
        {"Link", "setup/link.sh", notFound + " " + host + "/setup/link.sh"},
    };
    for (const Case &c : cases) {
        catalogue.Clear();
        lines.clear();
        Entry(c.installExe);
        QString path;
        EXPECT_FALSE(Check(0, path)) << c.name;
        EXPECT_EQ(lines, QStringList{"2 " + c.line}) << c.name;
    }
}

TEST_F(PrerequisitesTest, NothingPlantedInTheTemporaryFolderIsEverUsed)
{
    // Another user prepared the folder a fixed name would use, with a program in it.
    const QString temp = folder.File("tmp");
    // The folder ExtInst already exists in TMP, with a program in it, before the check runs.
    QDir().mkpath(temp + "/ExtInst");
    WriteBytes(temp + "/ExtInst/install.sh", "#!/bin/sh\ntouch planted-ran\n");
    const EnvGuard tmp("TMP", QFile::encodeName(temp));
    TZavExtInstall &entry = Entry("setup/install.sh");
    entry.CopyInstToTemp = true;

    QString path;
    Check(0, path);

    // The check yields the staged copy under the test program's own folder, not the prepared
    // program in TMP.
    EXPECT_EQ(path, GetOwnFolder() + "/setup/install.sh") << "the staged copy beside the updater";
    // Only the prepared ExtInst entry remains in TMP afterwards.
    EXPECT_EQ(QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"ExtInst"})
        << "no private folder left behind";
}

TEST_F(PrerequisitesTest, CopiesGoToAPrivateFolderOfThisRun)
{
    const QString temp = folder.File("tmp");
    QDir().mkpath(temp);
    const EnvGuard tmp("TMP", QFile::encodeName(temp));
    TZavExtInstall &entry = Entry("qx-installer-test/install.sh");
    entry.CopyInstToTemp = true;
    // The staged folder beside the running program (the test's own folder).
    const QString staged = GetOwnFolder() + "/qx-installer-test";
    WriteBytes(staged + "/install.sh", "#!/bin/sh\n");
    WriteBytes(staged + "/data/payload.bin", "payload");
    QStringList copied;

    const QString path = CopyInstallerToTemp(entry, &copied);
    // The staged folder is removed right after copying, so the assertions below can only pass
    // against the copy.
    QDir(staged).removeRecursively();

    // Only this prefix is fixed; the rest of the private folder's name is left to
    // CopyInstallerToTemp.
    ASSERT_TRUE(path.startsWith(temp + "/ExtInst")) << path.toStdString();
    const QString privateFolder = QFileInfo(path).absolutePath();
    EXPECT_EQ(QFileInfo(privateFolder).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                                         QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup),
              QFile::Permissions()) << "only the owner may enter";
    EXPECT_EQ(ReadBytes(privateFolder + "/data/payload.bin"), "payload");
    EXPECT_EQ(copied.size(), 2);
    QDir(privateFolder).removeRecursively();
}

TEST_F(PrerequisitesTest, AUserWithoutAdministratorRightsIsToldWhichInstallerNeedsThem)
{
    QX_REQUIRE_ROOT("needs root to run the probe as an ordinary user");
    // Others get read and search rights on each folder down to setup, and read rights on the
    // script, so the probe can reach the installer when run as nobody.
    QFile::setPermissions(folder.Path(), QFile::permissions(folder.Path()) | QFile::ExeOther | QFile::ReadOther);
    QFile::setPermissions(host, QFile::permissions(host) | QFile::ExeOther | QFile::ReadOther);
    QFile::setPermissions(host + "/setup", QFile::permissions(host + "/setup") | QFile::ExeOther | QFile::ReadOther);
    WriteBytes(host + "/setup/install.sh", "#!/bin/sh\n");
    QFile::setPermissions(host + "/setup/install.sh", QFile::permissions(host + "/setup/install.sh") | QFile::ReadOther);
    const QString admin = T("!!Zur Installation sind Administratorrechte nötig.");
    const QString probe = HelperProgram("installer_check_probe");

    QByteArray output;
    // The probe takes InstallExe, the host folder, a 1 or 0 flag that decides whether
    // administrator rights are required, and optionally the English name. For nobody with the flag
    // set, it prints the [E] line with that name and then "not met".
    ASSERT_EQ(RunAsNobody(probe, {"setup/install.sh", host, "1", "Setup Tool"}, 60000, &output), 0);
    EXPECT_EQ(QString::fromUtf8(output), "[E] " + admin + " Setup Tool\nnot met\n");
    ASSERT_EQ(RunAsNobody(probe, {"setup/install.sh", host, "1"}, 60000, &output), 0);
    EXPECT_EQ(QString::fromUtf8(output), "[E] " + admin + " \nnot met\n") << "no English name: ends with a blank";
    ASSERT_EQ(RunAsNobody(probe, {"setup/install.sh", host, "0"}, 60000, &output), 0);
    EXPECT_EQ(output, "met\n");

    // Run as root, the same entry with the flag set is met.
    QProcess asRoot;
    asRoot.start(probe, {"setup/install.sh", host, "1"});
    ASSERT_TRUE(asRoot.waitForFinished(60000));
    EXPECT_EQ(asRoot.readAllStandardOutput(), "met\n");
}

} // namespace
