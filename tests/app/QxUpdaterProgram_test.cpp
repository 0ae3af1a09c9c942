// The program as a whole: started without a display it runs off screen, and as the
// system account (root) it never waits for a user.
#include "platform/files/FileQueries.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using testsupport::Native;
using testsupport::NativeFiles;
using testsupport::TempFolder;
using testsupport::WriteBytes;
using testsupport::WriteNativeFile;

namespace {

int RunUpdater(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(QX_BIN_DIR "/qxupdater"), arguments);
    if (!process.waitForStarted(10000))
        return -1;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -2;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
}

// "--version" and "--help" as the only argument answer and exit 0 without a job, as any
// user; beside further arguments they are an ordinary command line.
TEST(QxUpdaterInformation, VersionAndHelpAsOnlyArgument)
{
    QByteArray output;
    ASSERT_EQ(RunUpdater({QStringLiteral("--version")}, &output), 0);
    const QString version = GetFileVersionText(QStringLiteral(QX_BIN_DIR "/qxupdater"));
    ASSERT_FALSE(version.isEmpty());
    EXPECT_EQ(output, "qxupdater " + version.toUtf8() + "\n");

    ASSERT_EQ(RunUpdater({QStringLiteral("--help")}, &output), 0);
    EXPECT_TRUE(output.startsWith("usage: qxupdater")) << output.constData();
    EXPECT_TRUE(output.contains("--version")) << output.constData();
}

class QxUpdaterProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QX_REQUIRE_ROOT("needs root: as an ordinary user the program waits for the user to answer");
    }
    TempFolder temp;
};

TEST_F(QxUpdaterProgram, WithoutJobItEndsWithExitCodeOne)
{
    QByteArray output;
    EXPECT_EQ(RunUpdater({}, &output), 1) << output.constData();
    // A single argument is ignored: the job next to the program is missing too.
    const QString job = temp.File(QStringLiteral("job.ini"));
    WriteBytes(job, "[COMMON]\r\nORGEXE=/opt/host/prog\r\nPROGID=1\r\n");
    EXPECT_EQ(RunUpdater({job}), 1);
}

// With a job beside "--version" it is an update run: here one without a job file.
TEST_F(QxUpdaterProgram, VersionBesideOtherArgumentsIsAnUpdateRun)
{
    EXPECT_EQ(RunUpdater({QStringLiteral("--version"), QStringLiteral("x")}), 1);
}

TEST_F(QxUpdaterProgram, UnreadableJobEndsWithExitCodeOne)
{
    const QString folder = temp.File(QStringLiteral("job.ini"));
    QDir().mkpath(folder);
    EXPECT_EQ(RunUpdater({folder, QStringLiteral("x")}), 1);
    EXPECT_EQ(RunUpdater({temp.File(QStringLiteral("missing.ini")), QStringLiteral("x")}), 1);
}

// The job file is the first of two or more arguments as the process received them:
// options that Qt takes for itself count like any other, and a path that is no UTF-8
// names its file.
TEST_F(QxUpdaterProgram, TheFirstOfTwoArgumentsIsTheJobWhateverFollows)
{
    struct Case
    {
        const char *name;
        QByteArray job;
        QList<QByteArray> rest;
        QByteArray host; // a text in the job file, so plain ASCII
    } cases[] = {
        {"Qt's platform option", "a/job.ini", {"-platform", "offscreen"}, "a-host"},
        {"Qt's reverse option", "b/job.ini", {"-reverse"}, "b-host"},
        {"a job path that is no UTF-8", "auftr\xE4ge/job\xE9.ini", {"x"}, "c-host"},
    };
    const QByteArray root = Native(temp.Path());
    for (const Case &c : cases) {
        const QByteArray host = root + '/' + c.host;
        WriteNativeFile(host + "/host.exe", "host");
        // PROGID 0 ends the run at its guard, before anything is copied; the unattended
        // run still writes its run log in the host's folder, which shows the job was read.
        WriteNativeFile(root + '/' + c.job, "[COMMON]\r\nORGEXE=" + host + "/host.exe\r\nPROGID=0\r\n");
        QByteArray output;
        EXPECT_EQ(testsupport::RunNativeProgram(QX_BIN_DIR "/qxupdater", QList<QByteArray>{root + '/' + c.job} + c.rest,
                                                &output),
                  1)
            << c.name << output.constData();
        EXPECT_EQ(NativeFiles(host + "/Log").size(), 1) << c.name << ": the job was not read";
    }
}

TEST(QxUpdaterVersion, TheProgramCarriesTheProjectVersion)
{
    const QString version = GetFileVersionText(QStringLiteral(QX_BIN_DIR "/qxupdater"));
    EXPECT_EQ(version, QStringLiteral(QX_FILE_VERSION));
    EXPECT_EQ(version.split(QLatin1Char('.')).size(), 4) << version.toStdString();
}

} // namespace
