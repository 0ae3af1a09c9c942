// The real updater, unattended (as root), when its run log cannot be written: held by
// another process, or on a file system that is full after the copy. The run goes on to
// its outcome and clean-up; the failure is reported on standard error and in the fail
// log, never ending the program abnormally.
#include "app/EndToEndFixture.h"
#include "support/OtherProcess.h"

#include <QRegularExpression>
#include <sys/mount.h>

using namespace testsupport;

namespace {

class EndToEndLogFailures : public EndToEndFixture
{
protected:
    void SetUp() override
    {
        QX_REQUIRE_ROOT("the unattended mode needs the updater to run as root");
        EndToEndFixture::SetUp();
        QDir().mkpath(home.Path());
    }

    // Runs the staged updater with its documents folder in home.
    int RunWithHome(QByteArray &output)
    {
        EnvGuard homeGuard("HOME", home.Path().toUtf8());
        EnvGuard configGuard("XDG_CONFIG_HOME", home.File("config").toUtf8());
        return RunUpdater(&output);
    }
    QString FailLogText() const
    {
        const QByteArray bytes = ReadBytes(home.File("Documents/NRBFail.log"));
        if (!bytes.startsWith("\xFF\xFE"))
            return QString();
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    }
    void StageUpdate()
    {
        Install("lib/catalog.so", "version 1");
        Stage("lib/catalog.so", "version 2");
        WriteJob(hostProgram, 1);
    }

    TempFolder home;
};

} // namespace

TEST_F(EndToEndLogFailures, LogHeldByAnotherProcess)
{
    StageUpdate();
    const QString log = host + "/Log/QX_Update_20260101_000000.log";
    WriteBytes(log, "\xEF\xBB\xBF");
    auto holder = OtherProcess::HoldingLock(log, OtherProcess::Exclusive);
    ASSERT_TRUE(holder->Ready());

    QByteArray output;
    const int exitCode = RunWithHome(output);
    holder.reset();

    EXPECT_EQ(exitCode, 0) << output.constData();
    EXPECT_EQ(Installed("lib/catalog.so"), "version 2");
    EXPECT_TRUE(Files(stage).isEmpty()) << "the staging folder is cleaned";
    EXPECT_TRUE(output.contains("Fehler beim Schreiben der Logdatei")) << output.constData();
    EXPECT_TRUE(FailLogText().contains(QStringLiteral("Fehler beim Schreiben der Logdatei"))) << FailLogText().toStdString();
    EXPECT_EQ(FailLogText().count(QString(40, QLatin1Char('-'))), 1) << "reported once, then the log is given up";
}

TEST_F(EndToEndLogFailures, DiskFullAfterTheCopy)
{
    // The log folder on a small file system of its own, so it can be filled.
    const QString logFolder = host + "/Log";
    QDir().mkpath(logFolder);
    if (::mount("tmpfs", QFile::encodeName(logFolder).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount
    {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(logFolder)};

    // A first run tells how many bytes the log receives before the copy ends (the
    // lines up to "Verzeichnis ... angelegt" and the one after it).
    StageUpdate();
    QByteArray output;
    ASSERT_EQ(RunWithHome(output), 0) << output.constData();
    QDir logs(logFolder);
    const QStringList written = logs.entryList({"QX_Update_*.log"}, QDir::Files);
    ASSERT_EQ(written.size(), 1);
    const QByteArray firstLog = ReadBytes(logs.filePath(written.first()));
    const qsizetype lastBeforeCopy = firstLog.indexOf("\n", firstLog.indexOf("angelegt"));
    ASSERT_GT(lastBeforeCopy, 0) << firstLog.constData();
    const qsizetype bytesBeforeCopyEnds = lastBeforeCopy + 1 - 3; // without the mark
    QFile::remove(logs.filePath(written.first()));

    // Second run: the newest log fills its page so that exactly the lines up to the copy
    // fit; the rest of the file system is taken. The first line after the copy finds the
    // disk full.
    QFile::copy(QStringLiteral(QX_BIN_DIR "/qxupdater"), updater);
    QFile::setPermissions(updater, QFile::permissions(QStringLiteral(QX_BIN_DIR "/qxupdater")));
    StageUpdate();
    const QString log = logFolder + "/QX_Update_20260101_000000.log";
    WriteBytes(log, "\xEF\xBB\xBF" + QByteArray(4096 - 3 - bytesBeforeCopyEnds - 1, '#') + "\n");
    {
        QFile filler(logFolder + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    output.clear();
    const int exitCode = RunWithHome(output);
    EXPECT_TRUE(exitCode == 0 || exitCode == 1) << "an outcome, no abnormal end: " << exitCode << "\n" << output.constData();
    EXPECT_EQ(exitCode, 0) << "the copy was complete: " << output.constData();
    EXPECT_EQ(Installed("lib/catalog.so"), "version 2");
    EXPECT_TRUE(Files(stage).isEmpty()) << "the staging folder is cleaned";
    EXPECT_TRUE(output.contains("Fehler beim Schreiben der Logdatei")) << output.constData();
    EXPECT_TRUE(FailLogText().contains(QStringLiteral("Fehler beim Schreiben der Logdatei")));
    const QByteArray secondLog = ReadBytes(log);
    EXPECT_TRUE(secondLog.contains("angelegt")) << "the lines before the copy were written";
    EXPECT_TRUE(secondLog.endsWith("\n")) << "no cut-off line";
}
