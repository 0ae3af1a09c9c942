/*
 * Tests how the updater finds and reads its job: which argument names the job file, which folder
 * counts as staging, how the [COMMON] section fills an UpdateJob and sets the translation
 * language, and when a job may run. ReadUpdateJob changes the process-wide language. The fixture
 * therefore resets it to DE after each test, and the default tests set DE first so the fall back
 * to EN is visible. Paths are built in temporary folders so the existence checks meet real files
 * and folders.
 */
#include "update/UpdateGuard.h"
#include "update/UpdateJob.h"
#include "common/HVException.h"
#include "support/TestSupport.h"
#include "text/translation/Translation.h"

#include <QDir>
#include <gtest/gtest.h>

using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

TEST(JobFilePath, NeedsTwoArgumentsToTakeTheFirst)
{
    const QString own = QStringLiteral("/opt/staging");
    const QString fallback = QStringLiteral("/opt/staging/qx_update.ini");
    struct Case {
        const char *name;
        QStringList arguments;
        QString path;
    };
    // JobFilePath takes the first argument only when at least two follow the program name;
    // otherwise it falls back to qx_update.ini in the own folder. An empty first argument gives an
    // empty path, not the fallback.
    const Case cases[] = {
        {"no argument", {"qxupdater"}, fallback},
        {"one argument is ignored", {"qxupdater", "/tmp/job.ini"}, fallback},
        {"two arguments: the first", {"qxupdater", "/tmp/job.ini", "second"}, QStringLiteral("/tmp/job.ini")},
        {"three arguments: the first", {"qxupdater", "/tmp/a.ini", "b", "c"}, QStringLiteral("/tmp/a.ini")},
        {"empty first argument", {"qxupdater", "", "x"}, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JobFilePath(c.arguments, own), c.path) << c.name;
}

// The rule looks at the arguments as the process got them, Qt's own options included,
// and a job path that is no UTF-8 keeps its bytes.
TEST(JobFilePath, ArgumentsAsReceivedKeepEveryByte)
{
    // The byte \xE9 alone is not valid UTF-8. The Qt options after it stay in the list, because
    // ArgumentsAsReceived is given all four entries.
    const char *argv[] = {"qxupdater", "/tmp/job\xE9.ini", "-platform", "offscreen", nullptr};
    const QStringList arguments = ArgumentsAsReceived(4, argv);
    ASSERT_EQ(arguments.size(), 4);
    // The undecodable byte 0xE9 comes back as the lone code point U+DCE9, so the original byte is
    // kept for when the path is encoded again.
    EXPECT_EQ(arguments.at(1), QStringLiteral("/tmp/job") + QChar(0xDCE9) + QStringLiteral(".ini"));
    EXPECT_EQ(JobFilePath(arguments, QStringLiteral("/opt/staging")), arguments.at(1));
}

// An installed updater (its folder holds the marker) takes the job file's folder for the
// staging folder; anywhere else the staging folder is the updater's own folder.
TEST(StagingFolderFor, InstalledCopyTakesTheJobFolder)
{
    TempFolder installed;
    TempFolder staging;
    WriteBytes(installed.File(QString::fromLatin1(kInstallationMarker)), "installed\n");
    const QString job = staging.File("qx_update.ini");
    struct Case {
        const char *name;
        QString ownFolder;
        QStringList arguments;
        QString staging;
    };
    // An installed folder uses the job's folder only when the job is the first of two arguments.
    // With one argument JobFilePath falls back to the own folder, so staging is the own folder. A
    // staged copy ignores the job path altogether.
    const Case cases[] = {
        {"installed, job given", installed.Path(), {"qxupdater", job, "x"}, staging.Path()},
        {"installed, one argument only", installed.Path(), {"qxupdater", job}, installed.Path()},
        {"installed, no job", installed.Path(), {"qxupdater"}, installed.Path()},
        {"staged copy, job given", staging.Path(), {"qxupdater", QStringLiteral("/elsewhere/job.ini"), "x"}, staging.Path()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StagingFolderFor(c.arguments, c.ownFolder), c.staging) << c.name;

    // A relative job path is taken from the current folder.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(staging.Path()));
    EXPECT_EQ(StagingFolderFor({"qxupdater", "qx_update.ini", "x"}, installed.Path()), staging.Path());
    QDir::setCurrent(before);
}

class ReadUpdateJobTest : public ::testing::Test
{
protected:
    // ReadUpdateJob sets the process-wide language, so each test leaves it at DE for the next one.
    void TearDown() override { SetLanguage(QStringLiteral("DE")); }

    QString Job(const QByteArray &common)
    {
        const QString path = temp.File(QStringLiteral("qx_update.ini"));
        // Every call overwrites the same file with a CRLF-terminated [COMMON] header followed by
        // the given keys.
        WriteBytes(path, "[COMMON]\r\n" + common);
        return path;
    }

    TempFolder temp;
};

TEST_F(ReadUpdateJobTest, ReadsAllKeysOfCommon)
{
    const UpdateJob job = ReadUpdateJob(Job("ORGEXECAPTION=Katalog 7\r\n"
                                              "ORGEXE=C:\\Programme\\Katalog\\katalog.exe\r\n"
                                              "ORGPARAM=-user \"a b\"\r\n"
                                              "USEHVK=C:\\Programme\\Katalog\\Zav.hvk\r\n"
                                              "LANGUAGE=FR\r\n"
                                              "PROGID=4711\r\n"
                                              "UPDATENR=12;13\r\n"),
                                          QStringLiteral("/opt/staging"));
    EXPECT_EQ(job.Caption, QStringLiteral("Katalog 7"));
    EXPECT_EQ(job.StagingFolder, QStringLiteral("/opt/staging"));
    // Backslashes in ORGEXE and USEHVK come back as forward slashes, while ORGPARAM keeps its
    // quotes as written.
    EXPECT_EQ(job.HostProgram, QStringLiteral("C:/Programme/Katalog/katalog.exe"));
    EXPECT_EQ(job.HostParameters, QStringLiteral("-user \"a b\""));
    EXPECT_EQ(job.ConfigurationFile, QStringLiteral("C:/Programme/Katalog/Zav.hvk"));
    EXPECT_EQ(GetLanguage(), QStringLiteral("FR"));
    // PROGID becomes the host process id as a number; UPDATENR stays the raw string, semicolon
    // included.
    EXPECT_EQ(job.HostProcessId, 4711);
    EXPECT_EQ(job.UpdateNumber, QStringLiteral("12;13"));
}

TEST_F(ReadUpdateJobTest, DefaultsForMissingKeysAndFile)
{
    const UpdateJob job = ReadUpdateJob(Job("ORGEXE=/opt/host/prog\r\n"));
    EXPECT_TRUE(job.Caption.isEmpty());
    // Without a LANGUAGE key the language becomes EN, even though TearDown had left DE.
    EXPECT_EQ(GetLanguage(), QStringLiteral("EN"));
    EXPECT_EQ(job.HostProcessId, 0);

    SetLanguage(QStringLiteral("DE"));
    // A job file that does not exist gives an empty job rather than an exception, and it still
    // resets the language to EN.
    const UpdateJob missing = ReadUpdateJob(temp.File(QStringLiteral("missing.ini")));
    EXPECT_TRUE(missing.Caption.isEmpty());
    EXPECT_TRUE(missing.HostProgram.isEmpty());
    EXPECT_EQ(GetLanguage(), QStringLiteral("EN"));
}

TEST_F(ReadUpdateJobTest, ProcessIdForms)
{
    struct Case {
        QByteArray value;
        int id;
    };
    // Both 0x and $ mark hex (0x1F = 31). A leading blank is skipped and a minus sign is kept.
    // Trailing letters, an empty value, and a number beyond int such as 99999999999 all give 0.
    const Case cases[] = {{"0x1F", 31}, {"$1F", 31}, {" 12", 12}, {"12abc", 0}, {"", 0}, {"-5", -5},
                          {"99999999999", 0}};
    for (const Case &c : cases) {
        const UpdateJob s = ReadUpdateJob(Job("PROGID=" + c.value + "\r\n"));
        EXPECT_EQ(s.HostProcessId, c.id) << c.value.constData();
    }
}

TEST_F(ReadUpdateJobTest, AJobPathThatIsNoUtf8NamesItsFile)
{
    const char *argv[] = {"qxupdater", nullptr, "x", nullptr};
    // \xE4 and \xE9 make both the folder name and the file name invalid UTF-8. The path goes
    // through ArgumentsAsReceived and JobFilePath as the process would receive it.
    const QByteArray native = testsupport::Native(temp.Path()) + "/auftr\xE4ge/job\xE9.ini";
    testsupport::WriteNativeFile(native, "[COMMON]\r\nORGEXE=/opt/host/prog\r\nPROGID=7\r\n");
    argv[1] = native.constData();
    const UpdateJob job = ReadUpdateJob(JobFilePath(ArgumentsAsReceived(3, argv), temp.Path()));
    EXPECT_EQ(job.HostProgram, QStringLiteral("/opt/host/prog"));
    EXPECT_EQ(job.HostProcessId, 7);
}

TEST_F(ReadUpdateJobTest, UnreadableJobFileRaises)
{
    // A folder stands where the job file should be.
    const QString folder = temp.File(QStringLiteral("job.ini"));
    QDir().mkpath(folder);
    // A path that exists but cannot be read as a file throws HVException, unlike a missing file,
    // which gives an empty job.
    EXPECT_THROW(ReadUpdateJob(folder), HVException);
}

TEST(UpdateJobIsValid, NeedsHostProgramForeignExistingFolderAndProcessId)
{
    struct Case {
        const char *name;
        QString hostProgram;
        int processId;
        bool valid;
    };
    const testsupport::TempFolder root;
    const QString staging = root.File(QStringLiteral("staging"));
    // Builds a staging folder with a subfolder, a sibling differing only in letter case, and a
    // host folder holding a folder named prog.dir.
    for (const char *folder : {"staging/sub", "Staging", "host/prog.dir"})
        QDir().mkpath(root.File(QString::fromUtf8(folder)));
    // A valid job needs a host program whose folder exists and is not the staging folder itself,
    // even when written with a doubled separator. The program must not itself be a folder or a
    // bare name, and the process id must be non-zero. A case-variant folder or a staging subfolder
    // counts as foreign.
    const Case cases[] = {
        {"complete", root.File("host/prog"), 42, true},
        {"no host program", QString(), 42, false},
        {"host in the staging folder", staging + "/prog", 42, false},
        {"host folder with trailing separators", staging + "//prog", 42, false},
        {"letter case differs", root.File("Staging/prog"), 42, true},
        {"staging subfolder", staging + "/sub/prog", 42, true},
        {"no process id", root.File("host/prog"), 0, false},
        {"host program is a folder", root.File("host/prog.dir"), 42, false},
        {"host folder does not exist", root.File("gone/prog"), 42, false},
        {"host program without a folder", QStringLiteral("prog"), 42, false},
    };
    for (const Case &c : cases) {
        UpdateJob job;
        job.HostProgram = c.hostProgram;
        job.HostProcessId = c.processId;
        job.StagingFolder = staging;
        EXPECT_EQ(UpdateJobIsValid(job), c.valid) << c.name;
    }
}

} // namespace
