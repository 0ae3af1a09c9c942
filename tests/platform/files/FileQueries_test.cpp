/*
 * Tests for single-path queries: entry kind and link status, existence, size and time, the lock
 * probe, a file's CRC-32, XML detection on a stream, a program file's version text and the
 * last-error text. Entries are built in temporary folders, including links, a dangling link and a
 * named pipe, and each table of cases is checked one entry at a time. The lock tests use helper
 * processes that hold a file or run a program, so the probe sees another process's use. The
 * error-text test sets the system error directly and then through a failing query.
 */
#include "platform/TestProcesses.h"
#include "platform/files/FileEntry.h"
#include "platform/files/FileQueries.h"
#include "platform/system/SystemError.h"
#include "support/OtherProcess.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using testsupport::HelperProgram;
using testsupport::OtherProcess;
using testsupport::TempFolder;
using testsupport::WriteBytes;

TEST(FileQueries, OneEntryQueryTellsKindAndLink)
{
    TempFolder temp;
    WriteBytes(temp.File("file.bin"), QByteArray(1234, 'x'));
    QDir().mkpath(temp.File("folder"));
    QFile::link(temp.File("file.bin"), temp.File("link-to-file"));
    QFile::link(temp.File("folder"), temp.File("link-to-folder"));
    QFile::link(temp.File("gone"), temp.File("dangling"));
    // A named pipe with owner read/write only, to have an entry that is neither file nor folder.
    ASSERT_EQ(::mkfifo(QFile::encodeName(temp.File("pipe")).constData(), 0600), 0);

    struct Case
    {
        const char *name;
        bool exists;
        bool isLink;
        bool realFile;
        bool realFolder;
        bool file;
        bool folder;
    } cases[] = {
        {"file.bin", true, false, true, false, true, false},
        {"folder", true, false, false, true, false, true},
        {"link-to-file", true, true, false, false, true, false},
        {"link-to-folder", true, true, false, false, false, true},
        {"dangling", true, true, false, false, false, false},
        {"pipe", true, false, false, false, false, false},
        {"absent", false, false, false, false, false, false},
    };
    // Reading the table: isLink is true for every link, even a dangling one. IsRealFile and
    // IsRealFolder hold only for entries that are not links, while IsFile and IsFolder follow
    // links. A dangling link exists yet is neither, and so is the pipe.
    for (const Case &c : cases) {
        const FileEntry entry = QueryFileEntry(temp.File(QString::fromUtf8(c.name)));
        EXPECT_EQ(entry.Exists(), c.exists) << c.name;
        EXPECT_EQ(entry.isLink, c.isLink) << c.name;
        EXPECT_EQ(entry.IsRealFile(), c.realFile) << c.name;
        EXPECT_EQ(entry.IsRealFolder(), c.realFolder) << c.name;
        EXPECT_EQ(entry.IsFile(), c.file) << c.name;
        EXPECT_EQ(entry.IsFolder(), c.folder) << c.name;
    }
    // The size of a link to a file is the target's 1234 bytes, not the link's own size.
    EXPECT_EQ(QueryFileEntry(temp.File("link-to-file")).size, 1234);
}

TEST(FileQueries, KindsSizesAndTimes)
{
    TempFolder temp;
    WriteBytes(temp.File("file.bin"), QByteArray(1234, 'x'));
    QDir().mkpath(temp.File("folder"));
    QFile::link(temp.File("file.bin"), temp.File("link-to-file"));
    QFile::link(temp.File("folder"), temp.File("link-to-folder"));
    QFile::link(temp.File("gone"), temp.File("dangling"));

    struct Case
    {
        const char *name;
        bool file;
        bool folder;
        qint64 size;
    } cases[] = {
        {"file.bin", true, false, 1234}, {"folder", false, true, -1},      {"link-to-file", true, false, 1234},
        {"link-to-folder", false, true, -1}, {"dangling", false, false, -1}, {"absent", false, false, -1},
    };
    // FileExists and GetFileDateTime are true only for files, links to them included;
    // GetFileSize64 gives -1 for folders, dangling links and absent paths.
    for (const Case &c : cases) {
        const QString path = temp.File(QString::fromUtf8(c.name));
        EXPECT_EQ(FileExists(path), c.file) << c.name;
        EXPECT_EQ(FolderExists(path), c.folder) << c.name;
        EXPECT_EQ(GetFileSize64(path), c.size) << c.name;
        QDateTime time;
        EXPECT_EQ(GetFileDateTime(path, time), c.file) << c.name;
    }
    EXPECT_FALSE(FileExists(temp.Path() + QStringLiteral("\\file.bin"))) << "a backslash is no separator";
    // A real name containing a backslash is found as it stands.
    WriteBytes(temp.File("back\\slash.bin"), "b");
    EXPECT_TRUE(FileExists(temp.File("back\\slash.bin")));
    // Empty text, an embedded NUL and a 100000-character name must all fail quietly, with false or
    // -1.
    for (const QString &bad : {QString(), QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QString(100000, QLatin1Char('a'))}) {
        EXPECT_FALSE(FileExists(bad));
        EXPECT_FALSE(FolderExists(bad));
        EXPECT_EQ(GetFileSize64(bad), -1);
    }

    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1700000000);
    QFile file(temp.File("file.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();
    QDateTime time;
    ASSERT_TRUE(GetFileDateTime(temp.File("file.bin"), time));
    EXPECT_EQ(time, stamp);
    // QDateTime equality compares instants only, so the returned time spec is checked on its own.
    EXPECT_EQ(time.timeSpec(), Qt::LocalTime);
}

TEST(FileQueries, IsFileLocked)
{
    TempFolder temp;
    const QString plain = temp.File("plain.txt");
    WriteBytes(plain, "x");
    EXPECT_FALSE(IsFileLocked(plain, false));
    // A missing file in a writable folder is not locked.
    EXPECT_FALSE(IsFileLocked(temp.File("missing-in-writable-folder"), false)) << "the wait ends at once";
    // If the file's folder does not exist, the answer is locked whatever the second argument.
    EXPECT_TRUE(IsFileLocked(temp.File("missing-folder/file"), false));
    EXPECT_TRUE(IsFileLocked(temp.File("missing-folder/file"), true));
    EXPECT_FALSE(QDir(temp.File("missing-folder")).exists()) << "asking creates nothing";
    EXPECT_TRUE(IsFileLocked(QString(), false));
    // Hidden is included so that any probe file left behind by the lock check would show.
    EXPECT_EQ(QDir(temp.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("plain.txt")})
        << "the probe of a missing file's folder leaves nothing behind";

    {
        // Another process keeps the file open with shared access. With the second argument true,
        // mere use without a sharing conflict is not reported.
        auto holder = OtherProcess::HoldingLock(plain, OtherProcess::Shared);
        EXPECT_TRUE(IsFileLocked(plain, false));
        EXPECT_FALSE(IsFileLocked(plain, true)) << "only in use: sharing is free";
    }
    {
        auto holder = OtherProcess::HoldingLock(plain, OtherProcess::Exclusive);
        EXPECT_TRUE(IsFileLocked(plain, false));
        EXPECT_FALSE(IsFileLocked(plain, true));
    }
    // The holders have left scope and their processes have ended, so the file is free again.
    EXPECT_FALSE(IsFileLocked(plain, false)) << "free once the holder ended";

    const QString program = temp.File("running-program");
    // A program file that is being executed counts as in use, but not as a sharing conflict.
    auto running = OtherProcess::RunningProgramFrom(program);
    EXPECT_TRUE(IsFileLocked(program, false));
    EXPECT_FALSE(IsFileLocked(program, true));
}

TEST(FileQueries, IsFileLockedWithoutPermission)
{
    TempFolder temp;
    // The folder is opened up so that the unprivileged helper can reach the file inside it.
    QFile::setPermissions(temp.Path(), QFileDevice::Permissions(0x7777) /* rwx for everyone */);
    const QString readOnly = temp.File("read-only.txt");
    WriteBytes(readOnly, "x");
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    // Missing permission is no sharing violation: locked even with sharing free.
    EXPECT_EQ(testprocesses::RunUnprivileged({QStringLiteral("locked"), readOnly, QStringLiteral("1")}), QByteArray("locked"));
    // Both values of the sharing argument give locked, so a permission failure is reported as
    // locked in either mode.
    EXPECT_EQ(testprocesses::RunUnprivileged({QStringLiteral("locked"), readOnly, QStringLiteral("0")}), QByteArray("locked"));
}

TEST(FileQueries, FileCRC32)
{
    TempFolder temp;
    WriteBytes(temp.File("check.txt"), "123456789");
    // A fixed input with a fixed expected sum; an empty file, a missing file and a folder all give
    // 0.
    EXPECT_EQ(FileCRC32(temp.File("check.txt")), 0xCBF43926u);
    WriteBytes(temp.File("empty"), QByteArray());
    EXPECT_EQ(FileCRC32(temp.File("empty")), 0u);
    EXPECT_EQ(FileCRC32(temp.File("missing")), 0u);
    EXPECT_EQ(FileCRC32(temp.Path()), 0u) << "a folder";

    // Across the block boundary: the same sum as one zlib call over all bytes.
    QByteArray big(65521 * 2 + 5, Qt::Uninitialized);
    // 65521 * 2 + 5 is 131047 bytes of a repeating pattern. The file's sum must equal a single
    // zlib crc32 call over the whole buffer, so reading in pieces must carry the running value
    // from one piece to the next.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 + 7);
    WriteBytes(temp.File("big"), big);
    EXPECT_EQ(FileCRC32(temp.File("big")), quint32(crc32(0, reinterpret_cast<const Bytef *>(big.constData()), uInt(big.size()))));

    ::mkfifo(temp.File("pipe").toLocal8Bit().constData(), 0600);
    // Opening a FIFO for reading with no writer would block; the checksum must return 0 instead.
    EXPECT_EQ(FileCRC32(temp.File("pipe")), 0u) << "a pipe must not hang the checksum";
}

TEST(FileQueries, IsXmlStream)
{
    struct Case
    {
        QByteArray bytes;
        bool xml;
    } cases[] = {
        {"<?xml version=\"1.0\"?><a/>", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>", true},
        {QByteArray(35, ' ') + "<?xml", true},
        {QByteArray(36, ' ') + "<?xml", false}, // beyond the first 40 bytes
        {"plain text", false},
        {QByteArray(), false},
    };
    // Each buffer is first moved to its middle. The answer must come from the start of the stream,
    // and the position is left at 0, not where it was.
    for (const Case &c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        buffer.seek(buffer.size() / 2);
        // The marker must end within the first 40 bytes: 35 blanks plus the five characters of
        // '<?xml' fill exactly 40. A leading byte-order mark is also accepted, and empty data
        // gives false.
        EXPECT_EQ(IsXmlStream(&buffer), c.xml) << c.bytes.constData();
        EXPECT_EQ(buffer.pos(), 0);
    }
    // A null stream is answered with false.
    EXPECT_FALSE(IsXmlStream(nullptr));
}

TEST(FileQueries, GetFileVersionText)
{
    TempFolder temp;
    EXPECT_EQ(GetFileVersionText(HelperProgram(QStringLiteral("version_carrier"))), QStringLiteral("4.12.0.7"));
    EXPECT_EQ(GetFileVersionText(HelperProgram(QStringLiteral("other_process"))), QString()) << "an ELF file without version";
    WriteBytes(temp.File("text"), "FileVersion=1.2.3.4");
    WriteBytes(temp.File("truncated-elf"), QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(100, '\xff'));
    // Version text is read only from the program format, so a text file that merely holds a
    // version line gives nothing, and so do a short corrupt header, a missing path and a folder.
    for (const QString &path : {temp.File("text"), temp.File("truncated-elf"), temp.File("missing"), temp.Path()})
        EXPECT_EQ(GetFileVersionText(path), QString()) << path.toStdString();
    QFile carrier(HelperProgram(QStringLiteral("version_carrier")));
    ASSERT_TRUE(carrier.open(QIODevice::ReadOnly));
    const QByteArray whole = carrier.readAll();
    // Copies cut after 64 bytes, at half the size and one byte short of the end check that reading
    // stays within the data actually present.
    for (const qsizetype cut : {qsizetype(64), whole.size() / 2, whole.size() - 1}) {
        WriteBytes(temp.File("cut"), whole.left(cut));
        GetFileVersionText(temp.File("cut")); // must not crash
    }
}

TEST(FileQueries, GetLastErrorText)
{
    // Error 0 means no error and gives empty text.
    SetLastSystemError(0);
    EXPECT_EQ(GetLastErrorText(), QString());
    SetLastSystemError(ENOENT);
    // The format is the system message, a blank, 'ErrorCode: ' and the code as eight uppercase hex
    // digits; ENOENT is 2.
    EXPECT_EQ(GetLastErrorText(), QStringLiteral("No such file or directory ErrorCode: 00000002"));
    SetLastSystemError(EACCES);
    EXPECT_TRUE(GetLastErrorText().endsWith(QStringLiteral(" ErrorCode: 0000000D")));
    SetLastSystemError(987654);
    // 987654 is 0xF1206; here the text is only the ErrorCode part, with no leading blank.
    EXPECT_EQ(GetLastErrorText(), QStringLiteral("ErrorCode: 000F1206"));

    TempFolder temp;
    // A failing query leaves its error behind for GetLastErrorText.
    FileExists(temp.File("missing"));
    EXPECT_TRUE(GetLastErrorText().endsWith(QStringLiteral("ErrorCode: 00000002"))) << "set by a failing call";
}
