/*
 * Tests TZavLog: how FormatLine adds time stamps and level marks, and how WriteLine picks or
 * starts a dated file in its folder. It covers rotation at a size limit and keeping a bounded
 * number of files by modification time. It also covers an unwritable folder and links at log file
 * names. The last test checks which runs OpenRunLog gives a log and with what settings. The
 * fixture points a TZavLog at temp/Log with base name QX_Update, so tests can check the file
 * names, bytes and counts that WriteLine leaves.
 */
#include "platform/log/TZavLog.h"

#include "app/RunLog.h"
#include "common/ProgressLevel.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A fixed time so the stamp FormatLine writes can be compared as text.
const QDateTime kNow(QDate(2007, 3, 1), QTime(14, 30, 5));

// An empty text stays empty even with a stamp, and exactly ten dashes stay bare while nine are
// stamped like any text. Warnings get [W], errors [E], and an unknown level such as 7 gets no
// mark.
TEST(TZavLogFormatLine, MarksLevelsAndLeavesSeparatorsBare)
{
    const struct {
        const char *text;
        int level;
        bool timestamp;
        const char *expected;
    } cases[] = {
        {"", plError, true, ""},
        {"----------", plWarning, true, "----------"},
        {"---------", plNormal, true, "[2007-03-01 14:30:05] ---------"},
        {"Kopiert", plNormal, true, "[2007-03-01 14:30:05] Kopiert"},
        {"Vorsicht", plWarning, true, "[2007-03-01 14:30:05] [W] Vorsicht"},
        {"Fehler", plError, true, "[2007-03-01 14:30:05] [E] Fehler"},
        {"Fehler", plError, false, "[E] Fehler"},
        {"Text", plNormal, false, "Text"},
        {"Unbekannt", 7, true, "[2007-03-01 14:30:05] Unbekannt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TZavLog::FormatLine(QString::fromUtf8(c.text), c.level, c.timestamp, kNow),
                  QString::fromUtf8(c.expected))
            << c.text << " level " << c.level;
}

class RunLogFolder : public ::testing::Test
{
protected:
    TempFolder temp;
    // Initialised from temp, which is declared first and so constructed first.
    QString folder = temp.File("Log");
    TZavLog log;

    void SetUp() override
    {
        log.Folder = folder;
        log.BaseName = "QX_Update";
    }
    QStringList LogFiles() const
    {
        // Only files with this base name count, sorted by name.
        return QDir(folder).entryList({"QX_Update_*.log"}, QDir::Files, QDir::Name);
    }
    void MakeFile(const QString &name, qint64 size, int ageSeconds)
    {
        WriteBytes(folder + '/' + name, QByteArray(size, 'x'));
        QFile file(folder + '/' + name);
        // The file is opened because QFileDevice::setFileTime needs an open file; the time is set
        // ageSeconds in the past.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    }
};

TEST_F(RunLogFolder, TheFirstLineStartsADatedUtf8FileWithMarkAndCrLf)
{
    // The first line creates the folder and a file named from the base name, eight date digits and
    // six time digits.
    log.WriteLine("Erste Zeile äöü", plWarning, true);
    const QStringList files = LogFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression("^QX_Update_\\d{8}_\\d{6}\\.log$").match(files.first()).hasMatch());
    EXPECT_EQ(log.FileName(), folder + '/' + files.first());
    const QByteArray bytes = ReadBytes(log.FileName());
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF["));
    EXPECT_TRUE(bytes.endsWith(" [W] Erste Zeile \xC3\xA4\xC3\xB6\xC3\xBC\r\n"));

    // An empty text still writes a line break, and it goes to the same file.
    log.WriteLine(QString(), plNormal, true);
    EXPECT_TRUE(ReadBytes(log.FileName()).endsWith("\r\n\r\n"));
    EXPECT_EQ(LogFiles().size(), 1);
}

TEST_F(RunLogFolder, ANewFileStartsOnlyOnceTheNewestReachesTheSizeLimit)
{
    // 500 x 1024 - 1 = 511999 bytes, one below the limit, so the next line is appended. Adding
    // "still appended" and CR LF brings the file to 512015 bytes, over the limit.
    MakeFile("QX_Update_20000101_000000.log", 500 * 1024 - 1, 10);
    log.WriteLine("still appended", plNormal, false);
    EXPECT_EQ(LogFiles(), QStringList{"QX_Update_20000101_000000.log"});
    EXPECT_TRUE(ReadBytes(folder + "/QX_Update_20000101_000000.log").endsWith("xstill appended\r\n"))
        << "no byte-order mark is put into an existing file without one";

    // Now at or above 500 x 1024 bytes: the next line goes to a new file.
    log.WriteLine("new file", plNormal, false);
    ASSERT_EQ(LogFiles().size(), 2);
    // The new file starts with the UTF-8 mark.
    EXPECT_EQ(ReadBytes(log.FileName()), "\xEF\xBB\xBFnew file\r\n");
}

TEST_F(RunLogFolder, AnExistingFileIsAppendedToInTheEncodingItsMarkShows)
{
    MakeFile("QX_Update_20000101_000000.log", 0, 10);
    // The file is overwritten to hold only the two-byte UTF-16 LE mark, and the appended line must
    // follow in that encoding.
    WriteBytes(folder + "/QX_Update_20000101_000000.log", QByteArray("\xFF\xFE", 2));
    log.WriteLine("ab", plNormal, false);
    EXPECT_EQ(ReadBytes(folder + "/QX_Update_20000101_000000.log"), QByteArray("\xFF\xFE" "a\0b\0\r\0\n\0", 10));
}

TEST_F(RunLogFolder, AtMostTenFilesRemainTheOldestByWriteTimeGoingFirst)
{
    // Names in the opposite order of their ages: only the write time counts.
    for (int i = 0; i < 11; ++i)
        MakeFile(QString("QX_Update_2000010%1_00000%2.log").arg(i / 10).arg(i % 10), 10, 100 + i * 10);
    // Older than all the others, but its base name differs, so it neither counts towards the ten
    // nor is removed.
    MakeFile("Other_20000101_000000.log", 10, 1000);
    log.WriteLine("line", plNormal, true);
    const QStringList files = LogFiles();
    EXPECT_EQ(files.size(), 10);
    EXPECT_FALSE(files.contains("QX_Update_20000101_000000.log")) << "the oldest file goes";
    EXPECT_TRUE(files.contains("QX_Update_20000100_000009.log"));
    EXPECT_TRUE(QFile::exists(folder + "/Other_20000101_000000.log")) << "other names are not touched";
}

TEST_F(RunLogFolder, AnUnwritableFolderDropsLinesAndWarnsOnce)
{
    WriteBytes(temp.File("file"), "a file where the folder should be");
    // A path beneath a regular file, so the log folder can never be created.
    log.Folder = temp.File("file/Log");
    int warnings = 0;
    QString warning;
    log.OnWarning = [&](const QString &text) {
        ++warnings;
        warning = text;
    };
    // Neither line throws, and OnWarning fires only for the first failure.
    EXPECT_NO_THROW(log.WriteLine("one", plNormal, true));
    EXPECT_NO_THROW(log.WriteLine("two", plNormal, true));
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(warning, "Cannot write log file!");
}

TEST_F(RunLogFolder, AFileThatCannotBeCreatedRaisesTheWrappedError)
{
    // Folders stand where the next log files would go (for the coming seconds), so
    // creating the file fails even for root.
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = 0; second < 30; ++second)
        QDir().mkpath(log.NewFileName(now.addSecs(second)));
    try {
        log.WriteLine("line", plNormal, true);
        FAIL() << "writing must fail";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Fehler beim Schreiben der Logdatei: ")) << e.what();
        // The prefix is 36 characters, so a length above 40 shows at least five characters of the
        // inner message follow it.
        EXPECT_GT(QString::fromUtf8(e.what()).size(), 40) << "the inner message follows";
    }
}

TEST_F(RunLogFolder, LinksAmongTheLogFilesAreNeverWrittenThrough)
{
    // Files the links point to, outside the log folder; the updater runs as root.
    const QString victim = temp.File("victim.txt");
    WriteBytes(victim, "precious");
    const QString elsewhere = temp.File("elsewhere.txt");
    QDir().mkpath(folder);

    // A link named like the newest log file: it is not appended to.
    MakeFile("QX_Update_20000101_000000.log", 10, 100);
    // The link's name sorts after the real file's, yet the real file stays the one written to.
    ASSERT_TRUE(QFile::link(victim, folder + "/QX_Update_20991231_235959.log"));
    log.WriteLine("first", 0, false);
    EXPECT_EQ(ReadBytes(victim), "precious");
    EXPECT_EQ(log.FileName(), folder + "/QX_Update_20000101_000000.log");

    // Dangling links at the names of the next new files (for the coming seconds): no
    // file is created where they point; the line goes to a file under another name.
    log.MaxSizeKB = 0; // every line starts a new file
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = 0; second < 30; ++second)
        ASSERT_TRUE(QFile::link(elsewhere, log.NewFileName(now.addSecs(second))));
    log.WriteLine("second", 0, false);
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_FALSE(QFileInfo(log.FileName()).isSymLink());
    // With the dated names taken, the file gets _2 before .log.
    EXPECT_TRUE(QRegularExpression("/QX_Update_\\d{8}_\\d{6}_2\\.log$").match(log.FileName()).hasMatch())
        << log.FileName().toStdString();
    EXPECT_EQ(ReadBytes(log.FileName()), "\xEF\xBB\xBFsecond\r\n");
}

TEST(OpenRunLog, OnlyAnUnattendedRunWithAnExistingHostProgramHasARunLog)
{
    TempFolder temp;
    WriteBytes(temp.File("app/host.exe"), "program");
    UpdateJob job;
    job.HostProgram = temp.File("app/host.exe");
    // A run with a user present gets no log.
    EXPECT_EQ(OpenRunLog(job, RunAttendance::WithUser), nullptr) << "interactive";
    const auto log = OpenRunLog(job, RunAttendance::Unattended);
    ASSERT_NE(log, nullptr);
    // The log folder is Log beside the host program, with at most 500 KB per file and 10 files.
    EXPECT_EQ(log->Folder, temp.File("app/Log"));
    EXPECT_EQ(log->BaseName, "QX_Update");
    EXPECT_EQ(log->MaxSizeKB, 500);
    EXPECT_EQ(log->MaxFiles, 10);
    job.HostProgram = temp.File("app/missing.exe");
    // A host program that does not exist also gives no log.
    EXPECT_EQ(OpenRunLog(job, RunAttendance::Unattended), nullptr) << "missing host program";
}

} // namespace
