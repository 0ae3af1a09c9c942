/*
 * Checks that SystemFile maps each way an open can fail to its SystemErrorCode. It also checks
 * that locks follow the kind of access, whether the other holder is a second SystemFile, another
 * process or a running program, and that CreateNew never goes through a link. Read, write, seek,
 * resize, time stamps and chunked copying are tested as well. Most checks go through OpenError,
 * which opens a fresh SystemFile, confirms that the boolean result, the out-parameter and
 * LastError agree, and returns the code. Each test works inside its own TempFolder, and
 * OtherProcess supplies a second process that holds a lock or runs a program.
 */
#include "platform/system/SystemError.h"
#include "platform/system/SystemFile.h"
#include "support/OtherProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::OtherProcess;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

int OpenError(const QString &path, SystemFile::Mode mode)
{
    SystemFile file;
    // -1 is none of the codes the tests expect, so an Open that never writes the out-parameter is
    // caught by the comparisons below.
    int error = -1;
    const bool opened = file.Open(path, mode, &error);
    // Success and a zero code must go together: true with 0, false with any other code.
    EXPECT_EQ(opened, error == 0) << path.toStdString();
    EXPECT_EQ(error, file.LastError());
    return error;
}

} // namespace

TEST(SystemFile, OpenFailuresGiveTheirErrorCodes)
{
    TempFolder temp;
    WriteBytes(temp.File("present.txt"), "data");
    QDir().mkpath(temp.File("folder"));
    ::mkfifo(temp.File("pipe").toLocal8Bit().constData(), 0600);
    QFile::link(temp.File("present.txt"), temp.File("link-to-present"));
    // A single name of 5000 characters, longer than the file system takes for one path component.
    const QString tooLong = temp.File(QString(5000, QLatin1Char('n')));

    // A missing last component is FileNotFound, but a missing or non-folder component before it is
    // PathNotFound. A folder or pipe opened as a file is AccessDenied. An empty path, an embedded
    // NUL or a lone surrogate with no byte form is InvalidName. CreateNew over anything present,
    // links included, is FileExists. A backslash is an ordinary name character here, so
    // "<T>\present.txt" simply does not exist.
    struct Case
    {
        const char *name;
        QString path;
        SystemFile::Mode mode;
        int expected;
    } cases[] = {
        {"missing file", temp.File("absent.txt"), SystemFile::Mode::Read, SystemErrorCode::FileNotFound},
        {"missing folder on the path", temp.File("nowhere/absent.txt"), SystemFile::Mode::Read, SystemErrorCode::PathNotFound},
        {"missing folder when writing", temp.File("nowhere/absent.txt"), SystemFile::Mode::Write, SystemErrorCode::PathNotFound},
        {"a file used as folder", temp.File("present.txt/x"), SystemFile::Mode::Read, SystemErrorCode::PathNotFound},
        {"folder opened as file", temp.File("folder"), SystemFile::Mode::Read, SystemErrorCode::AccessDenied},
        {"folder opened for writing", temp.File("folder"), SystemFile::Mode::Write, SystemErrorCode::AccessDenied},
        {"pipe (must not hang)", temp.File("pipe"), SystemFile::Mode::Read, SystemErrorCode::AccessDenied},
        {"empty path", QString(), SystemFile::Mode::Read, SystemErrorCode::InvalidName},
        {"NUL inside the path", temp.File("present.txt") + QChar(0) + QStringLiteral("x"), SystemFile::Mode::Read,
         SystemErrorCode::InvalidName},
        {"overlong name", tooLong, SystemFile::Mode::Read, SystemErrorCode::FilenameTooLong},
        {"exclusive creation over a file", temp.File("present.txt"), SystemFile::Mode::CreateNew, SystemErrorCode::FileExists},
        {"exclusive creation over a folder", temp.File("folder"), SystemFile::Mode::CreateNew, SystemErrorCode::FileExists},
        {"exclusive creation over a link", temp.File("link-to-present"), SystemFile::Mode::CreateNew,
         SystemErrorCode::FileExists},
        {"existing file for reading", temp.File("present.txt"), SystemFile::Mode::Read, SystemErrorCode::Success},
        {"a backslash is part of the name, no separator", temp.Path() + QStringLiteral("\\present.txt"),
         SystemFile::Mode::Read, SystemErrorCode::FileNotFound},
        {"a surrogate that stands for no byte", temp.File("present") + QChar(0xDC20), SystemFile::Mode::CreateNew,
         SystemErrorCode::InvalidName},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OpenError(c.path, c.mode), c.expected) << c.name;
    // No row, the CreateNew one included, may have changed present.txt.
    EXPECT_EQ(ReadBytes(temp.File("present.txt")), QByteArray("data"));
}

TEST(SystemFile, LocksFollowTheAccess)
{
    TempFolder temp;
    const QString path = temp.File("shared.txt");
    WriteBytes(path, "contents");

    SystemFile reader1;
    SystemFile reader2;
    ASSERT_TRUE(reader1.Open(path, SystemFile::Mode::Read));
    EXPECT_TRUE(reader2.Open(path, SystemFile::Mode::Read)) << "readers share";
    // With two shared readers open, every mode that writes is refused, the truncating and the
    // creating ones included.
    for (auto mode : {SystemFile::Mode::Write, SystemFile::Mode::ReadWrite, SystemFile::Mode::CreateTruncate,
                      SystemFile::Mode::OpenOrCreate})
        EXPECT_EQ(OpenError(path, mode), SystemErrorCode::SharingViolation);
    EXPECT_EQ(ReadBytes(path), QByteArray("contents")) << "a refused truncation leaves the data";

    SystemFile unlocked;
    // Locking::None takes no lock, so the readers do not refuse it; its open handle also does not
    // stop the writer below.
    EXPECT_TRUE(unlocked.Open(path, SystemFile::Mode::ReadWrite, nullptr, SystemFile::Locking::None));
    reader1.Close();
    reader2.Close();
    SystemFile writer;
    EXPECT_TRUE(writer.Open(path, SystemFile::Mode::Write));
    // A writer's lock is exclusive: even a reader is refused while it is held.
    EXPECT_EQ(OpenError(path, SystemFile::Mode::Read), SystemErrorCode::SharingViolation);
}

TEST(SystemFile, LocksOfAnotherProcessAreSharingViolations)
{
    TempFolder temp;
    const QString path = temp.File("held.txt");
    WriteBytes(path, "held");
    {
        // Another process's shared lock allows reading but refuses writing and truncating; in the
        // next block, its exclusive lock refuses even reading.
        auto holder = OtherProcess::HoldingLock(path, OtherProcess::Shared);
        EXPECT_EQ(OpenError(path, SystemFile::Mode::Read), SystemErrorCode::Success);
        EXPECT_EQ(OpenError(path, SystemFile::Mode::Write), SystemErrorCode::SharingViolation);
        EXPECT_EQ(OpenError(path, SystemFile::Mode::CreateTruncate), SystemErrorCode::SharingViolation);
    }
    {
        auto holder = OtherProcess::HoldingLock(path, OtherProcess::Exclusive);
        EXPECT_EQ(OpenError(path, SystemFile::Mode::Read), SystemErrorCode::SharingViolation);
    }
    // None of the refused opens, CreateTruncate included, changed the contents.
    EXPECT_EQ(ReadBytes(path), QByteArray("held"));
    EXPECT_EQ(OpenError(path, SystemFile::Mode::Write), SystemErrorCode::Success) << "free again once the holder ended";
}

TEST(SystemFile, RunningProgramRefusesWriting)
{
    TempFolder temp;
    const QString program = temp.File("running");
    // A program is run from this path; writing to it while it runs is refused with
    // SharingViolation, while reading stays allowed.
    auto running = OtherProcess::RunningProgramFrom(program);
    EXPECT_EQ(OpenError(program, SystemFile::Mode::Write), SystemErrorCode::SharingViolation);
    EXPECT_EQ(OpenError(program, SystemFile::Mode::Read), SystemErrorCode::Success);
}

TEST(SystemFile, CreateNewNeverWritesThroughALink)
{
    TempFolder temp;
    const QString victim = temp.File("victim.txt");
    WriteBytes(victim, "keep");
    QFile::link(victim, temp.File("planted"));
    // A dangling link: CreateNew must neither follow it nor create its target.
    QFile::link(temp.File("nonexistent-target"), temp.File("dangling"));

    SystemFile file;
    int error = 0;
    EXPECT_FALSE(file.Open(temp.File("planted"), SystemFile::Mode::CreateNew, &error));
    EXPECT_FALSE(file.Open(temp.File("dangling"), SystemFile::Mode::CreateNew, &error));
    // error holds the code from the second attempt, the dangling link.
    EXPECT_EQ(error, SystemErrorCode::FileExists);
    EXPECT_EQ(ReadBytes(victim), QByteArray("keep"));
    EXPECT_FALSE(QFile::exists(temp.File("nonexistent-target")));

    // The last argument sets the permission bits of the new file; the stat check masks st_mode to
    // 0777 and expects exactly 0600.
    ASSERT_TRUE(file.Open(temp.File("fresh"), SystemFile::Mode::CreateNew, nullptr, SystemFile::Locking::ByAccess, 0600));
    struct stat info {};
    ASSERT_EQ(::stat(temp.File("fresh").toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SystemFile, ReadWriteSeekResizeAndTimes)
{
    TempFolder temp;
    const QString path = temp.File("rw.bin");
    SystemFile file;
    ASSERT_TRUE(file.Open(path, SystemFile::Mode::CreateTruncate));
    ASSERT_TRUE(file.Write(QByteArray("0123456789")));
    EXPECT_EQ(file.Size(), 10);
    ASSERT_TRUE(file.Seek(4));
    char buffer[16] = {};
    // Ten bytes were written and reading starts at 4, so a 16-byte request returns 6.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 6) << "short read means the end";
    EXPECT_EQ(QByteArray(buffer, 6), QByteArray("456789"));
    // Resize(3) leaves "012"; SeekToEnd then puts "!" at offset 3, giving "012!", and the reopened
    // size checks 4.
    ASSERT_TRUE(file.Resize(3));
    ASSERT_TRUE(file.SeekToEnd());
    ASSERT_TRUE(file.Write(QByteArray("!")));
    ASSERT_TRUE(file.Sync());
    // A whole-second time, so sub-second precision plays no part in the comparison.
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1234567890);
    ASSERT_TRUE(file.SetLastWriteTime(stamp));
    QDateTime read;
    ASSERT_TRUE(file.GetLastWriteTime(read));
    EXPECT_EQ(read, stamp);
    file.Close();
    EXPECT_EQ(ReadBytes(path), QByteArray("012!"));

    SystemFile again;
    ASSERT_TRUE(again.Open(path, SystemFile::Mode::OpenOrCreate));
    EXPECT_EQ(again.Size(), 4) << "OpenOrCreate keeps the contents";
    again.Close();
    // CreateTruncate empties an existing file.
    ASSERT_TRUE(again.Open(path, SystemFile::Mode::CreateTruncate));
    EXPECT_EQ(again.Size(), 0);
}

TEST(SystemFile, CopyFromCopiesEverythingFromTheCurrentPosition)
{
    TempFolder temp;
    // 3145745 bytes of seeded random data: 49 full 64000-byte chunks and a partial one of 9745, so
    // the copy loop must handle a short last chunk.
    QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &c : data)
        c = char(generator.bounded(256));
    WriteBytes(temp.File("source.bin"), data);

    for (const qint64 offset : {qint64(0), qint64(1000)}) {
        SystemFile source;
        SystemFile target;
        ASSERT_TRUE(source.Open(temp.File("source.bin"), SystemFile::Mode::Read));
        ASSERT_TRUE(target.Open(temp.File("target.bin"), SystemFile::Mode::CreateTruncate));
        ASSERT_TRUE(source.Seek(offset));
        bool readFailed = true;
        // CopyFrom starts at the source's current position. After Seek(1000), 3144745 bytes remain
        // (49 chunks and 8745 more), and the target must equal data.mid(1000).
        ASSERT_TRUE(target.CopyFrom(source, 64000, &readFailed));
        target.Close();
        EXPECT_EQ(ReadBytes(temp.File("target.bin")), data.mid(offset)) << "offset " << offset;
    }

    SystemFile closed;
    SystemFile target;
    ASSERT_TRUE(target.Open(temp.File("target.bin"), SystemFile::Mode::CreateTruncate));
    bool readFailed = false;
    // A source that was never opened makes CopyFrom fail. readFailed started false, so seeing it
    // true shows the read side was blamed.
    EXPECT_FALSE(target.CopyFrom(closed, 64000, &readFailed));
    EXPECT_TRUE(readFailed);
}
