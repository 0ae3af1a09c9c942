// The real updater run as root over material that another user (uid 65534) owns or can
// write: the run refuses before it touches anything, with one line naming the item, its
// owner and its mode. A run as that user is not checked, and the run log never follows a
// link planted at "Log".
#include "app/EndToEndFixture.h"
#include "common/FormatText.h"
#include "tasks/FakeServiceManager.h"
#include "tasks/InstallerCatalogueFixture.h"
#include "text/translation/Translation.h"

#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

constexpr uid_t kOtherUser = 65534;

QString T(const char *text)
{
    return TranslateText(text);
}

QString OtherUserName()
{
    const passwd *entry = ::getpwuid(kOtherUser);
    return entry ? QString::fromUtf8(entry->pw_name) : QString::number(kOtherUser);
}

void ChangeOwner(const QString &path, uid_t uid)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, uid), 0) << path.toStdString();
}

void ChangeMode(const QString &path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// Every entry below folder with its kind, owner, mode and bytes (links not followed),
// leaving out the entries below the names in skip.
QMap<QString, QByteArray> Tree(const QString &folder, const QStringList &skip = {})
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (std::any_of(skip.begin(), skip.end(), [&](const QString &s) { return relative.startsWith(s); }))
            continue;
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        QByteArray entry = QByteArray::number(info.st_uid) + ' ' + QByteArray::number(info.st_mode, 8) + ' ';
        if (S_ISREG(info.st_mode))
            entry += ReadBytes(path);
        else if (S_ISLNK(info.st_mode))
            entry += QFile::encodeName(QFileInfo(path).symLinkTarget());
        tree.insert(relative, entry);
    }
    return tree;
}

// The lines of the run logs in folder/Log, without their timestamps.
QStringList LogLinesIn(const QString &folder)
{
    QStringList lines;
    QDir logs(folder + QStringLiteral("/Log"));
    for (const QString &name : logs.entryList({QStringLiteral("QX_Update_*.log")}, QDir::Files))
        for (QString line : QString::fromUtf8(ReadBytes(logs.filePath(name))).split(QStringLiteral("\r\n")))
            lines << (line.startsWith(QLatin1Char('[')) ? line.mid(22) : line);
    return lines;
}

class RootRunTrust : public EndToEndFixture
{
protected:
    QString tool = host + QStringLiteral("/QXServiceControl.exe");
    QString installerRecord = root.File("installer-runs");
    std::unique_ptr<FakeServiceManager> manager;
    std::unique_ptr<EnvGuard> configHome;
    std::unique_ptr<EnvGuard> registryEnv;

    void SetUp() override
    {
        QX_REQUIRE_ROOT("the trust of a run is checked only when it runs as root");
        EndToEndFixture::SetUp();
        if (IsSkipped())
            return;
        configHome = std::make_unique<EnvGuard>("XDG_CONFIG_HOME", QFile::encodeName(root.File("xdg")));
        registryEnv = std::make_unique<EnvGuard>("QX_MACHINE_REGISTRY", QFile::encodeName(root.File("machine.ini")));
        // A complete update: a file, an installer, and the host's service to stop.
        Install("lib/catalog.so", "version 1");
        Stage("lib/catalog.so", "version 2");
        Stage("setup/install.sh", "#!/bin/sh\necho ran >> '" + installerRecord.toUtf8() + "'\n");
        ChangeMode(stage + "/setup/install.sh", 0755);
        InstallerSpec installer;
        installer.installExe = "setup\\install.sh";
        installer.names = {{"EN", "Catalogue data"}, {"DE", "Katalogdaten"}};
        installer.params = {{"/S", "", "", ""}};
        WriteInstallerCatalogue(host + "/Zav.hvk", {installer});
        WriteJob(hostProgram, 1);
        ASSERT_TRUE(QFile::copy(QStringLiteral(QX_BIN_DIR "/QXServiceControl.exe"), tool)) << "build the tool";
        QFile::setPermissions(tool, QFile::permissions(QStringLiteral(QX_BIN_DIR "/QXServiceControl.exe")));
        QDir().mkpath(root.File("manager"));
        manager = std::make_unique<FakeServiceManager>(root.File("manager"));
        manager->SetRunning(hostProgram);
    }

    // Runs the staged updater; its exit code (-1 on a hang), standard error in errors.
    int Run(QByteArray &errors)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.start(updater, {});
        if (!process.waitForStarted() || !process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        errors = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    bool InstallerRan() const { return QFile::exists(installerRecord); }

    // The set-up anew, for the next case of a table: everything root's again, the
    // folders and the environment as before SetUp.
    void StartAfresh()
    {
        manager.reset();
        registryEnv.reset();
        configHome.reset();
        ChangeMode(root.Path(), 0700);
        QProcess::execute("chown", {"-R", "0:0", root.Path()});
        QProcess::execute("chmod", {"-R", "u+w", root.Path()});
        QDir(root.Path()).removeRecursively();
        QDir().mkpath(root.Path());
        SetUp();
    }
};

// The part of the refusal lines before the item.
QByteArray RefusalStart()
{
    const QString text = T("!!Update verweigert: \"%s\" fehlt");
    return text.left(text.indexOf(QLatin1Char('"'))).toUtf8();
}

TEST_F(RootRunTrust, MaterialOnlyRootCouldHaveWrittenIsUpdatedInFull)
{
    // The baseline of the refusals below: the same set-up, trusted, goes all the way.
    // The staging folder's parent is sticky and writable by everyone, as /tmp is.
    ChangeMode(root.Path(), 01777);
    QByteArray errors;
    ASSERT_EQ(Run(errors), 0) << errors.constData();
    EXPECT_EQ(Installed("lib/catalog.so"), "version 2");
    EXPECT_TRUE(InstallerRan());
    EXPECT_EQ(manager->ControlCalls(), (QStringList{"stop|HalvrenZAV.service|", "start|HalvrenZAV.service|"}));
    EXPECT_FALSE(errors.contains(RefusalStart())) << errors.constData();
}

TEST_F(RootRunTrust, MaterialAnotherUserCouldHaveWrittenRefusesTheRunBeforeAnythingIsTouched)
{
    const QString owned = T("!!Update verweigert: \"%s\" gehört %s (Rechte %s), nicht root");
    const QString writable = T("!!Update verweigert: \"%s\" (Besitzer %s, Rechte %s) ist für andere Benutzer beschreibbar");
    const QString link = T("!!Update verweigert: \"%s\" (Besitzer %s, Rechte %s) ist ein symbolischer Link");
    const QString other = OtherUserName();
    const QString elsewhere = root.File("elsewhere");
    const QString job = stage + "/qx_update.ini";

    const struct {
        const char *name;
        std::function<void()> spoil;
        QString line;           // the refusal
        bool logged;            // the folders above the host folder are trusted: the run log has it
        QString jobHost;        // the host folder the job names
    } cases[] = {
        {"staging folder owned by the other user", [&] { ChangeOwner(stage, kOtherUser); },
         FormatText(owned, {stage, other, "0755"}), true, host},
        {"staging folder writable by everyone", [&] { ChangeMode(stage, 0777); },
         FormatText(writable, {stage, "root", "0777"}), true, host},
        {"staging folder writable by its group", [&] { ChangeMode(stage, 0775); },
         FormatText(writable, {stage, "root", "0775"}), true, host},
        {"job file of the other user naming another host folder",
         [&] {
             QDir().mkpath(elsewhere);
             QFile::copy(hostProgram, elsewhere + "/host.exe");
             WriteJob(elsewhere + "/host.exe", 1);
             ChangeOwner(job, kOtherUser);
         },
         FormatText(owned, {job, other, "0644"}), true, elsewhere},
        {"staged file of the other user", [&] { ChangeOwner(stage + "/lib/catalog.so", kOtherUser); },
         FormatText(owned, {stage + "/lib/catalog.so", other, "0644"}), true, host},
        {"staged subfolder writable by others", [&] { ChangeMode(stage + "/lib", 0757); },
         FormatText(writable, {stage + "/lib", "root", "0757"}), true, host},
        {"staged link", [&] { QFile::link("/etc/hostname", stage + "/lib/extra.so"); },
         FormatText(link, {stage + "/lib/extra.so", "root", "0777"}), true, host},
        {"staged installer of the other user", [&] { ChangeOwner(stage + "/setup/install.sh", kOtherUser); },
         FormatText(owned, {stage + "/setup/install.sh", other, "0755"}), true, host},
        {"language plugin writable by others",
         [&] {
             QFile::copy(QStringLiteral(QX_BIN_DIR "/lang_de.DLL"), stage + "/lang_fr.DLL");
             ChangeMode(stage + "/lang_fr.DLL", 0666);
         },
         FormatText(writable, {stage + "/lang_fr.DLL", "root", "0666"}), true, host},
        // Also above the host folder: no run log is written there.
        {"staging folder's parent writable by others, not sticky", [&] { ChangeMode(root.Path(), 0777); },
         FormatText(writable, {root.Path(), "root", "0777"}), false, host},
    };
    bool first = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!std::exchange(first, false))
            StartAfresh();
        ASSERT_FALSE(HasFatalFailure());
        c.spoil();
        const auto hostBefore = Tree(c.jobHost, {"Log"});
        const auto stageBefore = Tree(stage);

        QByteArray errors;
        EXPECT_EQ(Run(errors), 1);

        EXPECT_TRUE(QString::fromUtf8(errors).split('\n').contains(c.line))
            << c.line.toStdString() << "\n--- standard error:\n" << errors.constData();
        const QStringList log = LogLinesIn(c.jobHost);
        if (c.logged)
            EXPECT_TRUE(log.contains("[E] " + c.line)) << log.join('\n').toStdString();
        else
            EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
        EXPECT_FALSE(log.contains(T("!!Warte auf Programmende..."))) << "the run stopped before its first step";
        EXPECT_EQ(Tree(c.jobHost, {"Log"}), hostBefore) << "nothing copied, no backup or private folder";
        EXPECT_EQ(Tree(stage), stageBefore) << "the staging folder stays as it is";
        EXPECT_EQ(manager->ControlCalls(), QStringList()) << "no service stopped";
        EXPECT_FALSE(InstallerRan());
        EXPECT_EQ(Installed("lib/catalog.so"), "version 1");

    }
}

TEST_F(RootRunTrust, ARunAsAnotherUserIsNotChecked)
{
    // The same material as above, all of it the other user's and the staging folder
    // writable by everyone: that user can only change what is theirs anyway.
    QFile::remove(tool); // an ordinary user stops no service
    ASSERT_EQ(QProcess::execute("chown", {"-R", "65534:65534", root.Path()}), 0);
    ChangeMode(root.Path(), 0755);
    ChangeMode(stage, 0777);
    // The window's stand-in for a user answers the result dialog.
    QFile::remove(updater);
    ASSERT_TRUE(QFile::copy(HelperProgram("interactive_updater"), updater));
    QFile::setPermissions(updater, QFile::permissions(HelperProgram("interactive_updater")));
    ChangeOwner(updater, kOtherUser);
    const QString dialogs = root.File("dialogs.txt");

    QByteArray output;
    const int code = RunAsNobody("/usr/bin/env", {"QX_DIALOG_LOG=" + dialogs, "QX_PRESS_CANCEL=0", updater}, 120000,
                                 &output);

    EXPECT_EQ(code, 0) << output.constData();
    EXPECT_EQ(Installed("lib/catalog.so"), "version 2");
    EXPECT_FALSE(output.contains(RefusalStart())) << output.constData();
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(dialogs)).contains(T("!!Update durchgeführt")));
}

TEST_F(RootRunTrust, ALinkPlantedAtTheLogFolderIsNeverWrittenThrough)
{
    const QString outside = root.File("outside");
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, host + "/Log"));

    QByteArray errors;
    EXPECT_EQ(Run(errors), 0) << "the log is a record, not a step: " << errors.constData();

    EXPECT_EQ(Tree(outside), (QMap<QString, QByteArray>{})) << "nothing written through the link";
    EXPECT_TRUE(QFileInfo(host + "/Log").isSymLink()) << "the link stays as it is";
    EXPECT_TRUE(errors.contains("Cannot write log file!")) << errors.constData();
    EXPECT_EQ(Installed("lib/catalog.so"), "version 2");
}

TEST_F(RootRunTrust, LinksAndOtherUsersFilesAmongTheLogFilesAreNeverAppendedTo)
{
    // A log folder shared as /tmp is: the newest names are a link to an outside file
    // and a file of the other user; the run starts a file of its own.
    const QString outsideFile = root.File("outside.txt");
    WriteBytes(outsideFile, "outside\n");
    QDir().mkpath(host + "/Log");
    ChangeMode(host + "/Log", 01777);
    const QString theirs = host + "/Log/QX_Update_29990101_000000.log";
    WriteBytes(theirs, "\xEF\xBB\xBFtheirs\r\n");
    ChangeOwner(theirs, kOtherUser);
    ASSERT_TRUE(QFile::link(outsideFile, host + "/Log/QX_Update_29990101_000001.log"));
    // Hard links to root's files are what a file with a second name could be.
    ASSERT_EQ(::link(QFile::encodeName(outsideFile).constData(),
                     QFile::encodeName(host + "/Log/QX_Update_29990101_000002.log").constData()),
              0);

    QByteArray errors;
    ASSERT_EQ(Run(errors), 0) << errors.constData();

    EXPECT_EQ(ReadBytes(outsideFile), "outside\n");
    EXPECT_EQ(ReadBytes(theirs), "\xEF\xBB\xBFtheirs\r\n");
    EXPECT_TRUE(LogLinesIn(host).contains(T("!!Update durchgeführt"))) << "the run wrote a log file of its own";
}

} // namespace
