/*
 * Exercises the file-changing helpers against a real temporary folder: creating folders, deleting,
 * removing and renaming, switching the current folder, rounding times to DOS precision, copying
 * files and appending to log files. CopyOutcome turns the HVException that CopyFileContents raises
 * into its message, so each copy expectation compares a single string, either "ok" or the German
 * error text, which names the source when opening fails and the target when creating fails. The
 * failure cases put the lock holder or the running program in a separate process through
 * OtherProcess, or run the copy in an unprivileged helper. After every failed copy the target's
 * bytes are read back to show that it was left as it was.
 */
#include "common/HVException.h"
#include "platform/TestProcesses.h"
#include "platform/files/FileChanges.h"
#include "platform/files/FileQueries.h"
#include "support/OtherProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::OtherProcess;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

// The message CopyFileContents raises, or "ok".
QString CopyOutcome(const QString &source, const QString &target)
{
    // Only HVException is caught; an exception of any other type propagates and ends the test.
    try {
        CopyFileContents(source, target);
        return QStringLiteral("ok");
    } catch (const HVException &e) {
        return e.WideMessage();
    }
}

// Returns the time as a QDateTime so it can be compared exactly with a rounded DOS time.
QDateTime ModificationTime(const QString &path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

// QFile::setFileTime works only on an open file, hence the open. The ASSERTs here end only this
// helper on failure; the calling test goes on.
void SetModificationTime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

TEST(FileChanges, ForceFolders)
{
    TempFolder temp;
    // Every missing level (a, b and c) is created in one call. The second call on the same path
    // shows that an existing folder also counts as success.
    EXPECT_TRUE(ForceFolders(temp.File("a/b/c")));
    EXPECT_TRUE(QFileInfo(temp.File("a/b/c")).isDir());
    EXPECT_TRUE(ForceFolders(temp.File("a/b/c")));
    // A backslash is no separator on this platform, so exactly one folder named "x\y" is made and
    // no "x" appears.
    EXPECT_TRUE(ForceFolders(temp.File("x\\y")));
    EXPECT_TRUE(QFileInfo(temp.File("x\\y")).isDir()) << "one folder: a backslash is part of its name";
    EXPECT_FALSE(QFileInfo::exists(temp.File("x")));
    WriteBytes(temp.File("file"), "f");
    // A regular file where a folder is needed makes the call return false rather than raise.
    EXPECT_FALSE(ForceFolders(temp.File("file/sub"))) << "a file in the way";
    EXPECT_FALSE(ForceFolders(temp.File("bad") + QChar(0) + QStringLiteral("name")));
    // An empty path is the one input here that raises instead of returning false.
    try {
        ForceFolders(QString());
        FAIL() << "an empty path must raise";
    } catch (const HVException &e) {
        EXPECT_EQ(e.WideMessage(), QStringLiteral("Verzeichnis kann nicht erstellt werden"));
    }
}

TEST(FileChanges, DeleteRemoveRename)
{
    TempFolder temp;
    WriteBytes(temp.File("a"), "a");
    WriteBytes(temp.File("b"), "b");
    QDir().mkpath(temp.File("folder/inner"));
    // RenameFile refuses an existing target, and the next line shows that "b" keeps its content.
    EXPECT_FALSE(RenameFile(temp.File("a"), temp.File("b"))) << "never replaces";
    EXPECT_EQ(ReadBytes(temp.File("b")), QByteArray("b"));
    // A rename may also move the file into another folder under a new name.
    EXPECT_TRUE(RenameFile(temp.File("a"), temp.File("folder/moved")));
    EXPECT_EQ(ReadBytes(temp.File("folder/moved")), QByteArray("a"));
    // DeleteFile works on files only, and RemoveFolder works on empty folders only, so both fail
    // here until the contents are gone.
    EXPECT_FALSE(DeleteFile(temp.File("folder"))) << "a folder is no file";
    EXPECT_FALSE(RemoveFolder(temp.File("folder"))) << "not empty";
    EXPECT_TRUE(RemoveFolder(temp.File("folder/inner")));
    EXPECT_TRUE(DeleteFile(temp.File("folder/moved")));
    // Deleting a file that is already gone reports false.
    EXPECT_FALSE(DeleteFile(temp.File("folder/moved")));
    EXPECT_TRUE(RemoveFolder(temp.File("folder")));
}

TEST(FileChanges, CurrentFolder)
{
    TempFolder temp;
    const QString before = GetCurrentFolder();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_TRUE(SetCurrentFolder(temp.Path()));
    // GetCurrentFolder reports the resolved path, which may be spelled differently from
    // temp.Path(), so it is compared with the canonical form.
    EXPECT_EQ(GetCurrentFolder(), QFileInfo(temp.Path()).canonicalFilePath());
    EXPECT_FALSE(SetCurrentFolder(temp.File("missing")));
    // Restores the original folder so that later tests run where they began.
    EXPECT_TRUE(SetCurrentFolder(before));
}

// DOS times count in two-second steps and round down to the even second: 7:08:10.999 becomes
// 7:08:10, and 7:08:11.500 also becomes 7:08:10.
TEST(FileChanges, RoundToDosTime)
{
    const QDateTime even = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10, 999));
    const QDateTime odd = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 11, 500));
    EXPECT_EQ(RoundToDosTime(even), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)));
    EXPECT_EQ(RoundToDosTime(odd), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)));
    // 1970 lies before the DOS years, so only the milliseconds go and the odd second stays:
    // 0:00:01.250 becomes 0:00:01.
    const QDateTime early = QDateTime(QDate(1970, 1, 2), QTime(0, 0, 1, 250));
    EXPECT_EQ(RoundToDosTime(early), QDateTime(QDate(1970, 1, 2), QTime(0, 0, 1))) << "outside the DOS years";
}

TEST(FileChanges, CopyIntoAnExistingFolderWithTheRoundedTime)
{
    TempFolder temp;
    const QString source = temp.File("src/program.bin");
    WriteBytes(source, "program bytes");
    QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetModificationTime(source, QDateTime(QDate(2023, 3, 4), QTime(5, 6, 7, 800)));
    QDir().mkpath(temp.File("target"));

    // The target is an existing folder, so the copy lands in it under the source's name,
    // target/program.bin.
    EXPECT_EQ(CopyOutcome(source, temp.File("target")), QStringLiteral("ok"));
    const QString copied = temp.File("target/program.bin");
    EXPECT_EQ(ReadBytes(copied), QByteArray("program bytes"));
    // The source time 5:06:07.800 has an odd second, 7, which rounds down to 5:06:06.
    EXPECT_EQ(ModificationTime(copied), QDateTime(QDate(2023, 3, 4), QTime(5, 6, 6)));
    EXPECT_TRUE(QFileInfo(copied).permissions() & QFileDevice::ExeOwner) << "a program stays executable";

    // All three missing folders on the way to the target are created by the copy.
    EXPECT_EQ(CopyOutcome(source, temp.File("new/deep/folders/copy.bin")), QStringLiteral("ok"));
    EXPECT_EQ(ReadBytes(temp.File("new/deep/folders/copy.bin")), QByteArray("program bytes"));

    // The old target holds 5000 bytes and the source only 13, so a copy that did not truncate
    // would leave a tail of 'L's.
    WriteBytes(temp.File("target/longer.bin"), QByteArray(5000, 'L'));
    EXPECT_EQ(CopyOutcome(source, temp.File("target/longer.bin")), QStringLiteral("ok"));
    EXPECT_EQ(ReadBytes(temp.File("target/longer.bin")), QByteArray("program bytes")) << "replaced, not overlaid";
}

TEST(FileChanges, CopyLargeAndEmptyFiles)
{
    TempFolder temp;
    QByteArray big(2500000, Qt::Uninitialized);
    // The pattern (i * 7919) >> 3 varies from byte to byte, so any block that is dropped or
    // written at the wrong offset changes the comparison.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 3);
    WriteBytes(temp.File("big"), big);
    WriteBytes(temp.File("empty"), QByteArray());
    EXPECT_EQ(CopyOutcome(temp.File("big"), temp.File("big.copy")), QStringLiteral("ok"));
    EXPECT_EQ(ReadBytes(temp.File("big.copy")), big);
    // An empty source still produces a target, with a size of zero.
    EXPECT_EQ(CopyOutcome(temp.File("empty"), temp.File("empty.copy")), QStringLiteral("ok"));
    EXPECT_TRUE(QFileInfo::exists(temp.File("empty.copy")));
    EXPECT_EQ(QFileInfo(temp.File("empty.copy")).size(), 0);
}

TEST(FileChanges, CopyFailuresRaiseAndKeepTheTarget)
{
    TempFolder temp;
    const QString source = temp.File("source.txt");
    WriteBytes(source, "new");
    const QString target = temp.File("target.txt");
    WriteBytes(target, "old");

    EXPECT_EQ(CopyOutcome(temp.File("missing.txt"), target),
              QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(temp.File("missing.txt")));
    // Copying a file onto itself fails at the create step and leaves the source's bytes intact.
    EXPECT_EQ(CopyOutcome(source, source), QStringLiteral("Datei %1 kann nicht erstellt werden").arg(source))
        << "copying a file onto itself must not empty it";
    EXPECT_EQ(ReadBytes(source), QByteArray("new"));
    {
        // The holder releases its lock when this block ends, before the next case begins.
        auto holder = OtherProcess::HoldingLock(target, OtherProcess::Shared);
        EXPECT_EQ(CopyOutcome(source, target), QStringLiteral("Datei %1 kann nicht erstellt werden").arg(target));
    }
    EXPECT_EQ(ReadBytes(target), QByteArray("old"));
    {
        auto holder = OtherProcess::HoldingLock(source, OtherProcess::Exclusive);
        EXPECT_EQ(CopyOutcome(source, target), QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(source));
    }
    const QString program = temp.File("running");
    // Another process is executing this file, so replacing its content fails with the create
    // message.
    auto running = OtherProcess::RunningProgramFrom(program);
    EXPECT_EQ(CopyOutcome(source, program), QStringLiteral("Datei %1 kann nicht erstellt werden").arg(program));

    // An empty source name leaves two spaces in the message, where the path would go.
    EXPECT_EQ(CopyOutcome(QString(), target), QStringLiteral("Datei  kann nicht geöffnet werden"));
    EXPECT_NE(CopyOutcome(source, QString()), QStringLiteral("ok"));
    // A folder as the source must fail, whatever the message is; the target stays "old" across all
    // these failures.
    EXPECT_NE(CopyOutcome(temp.Path(), target), QStringLiteral("ok")) << "a folder as source";
    EXPECT_EQ(ReadBytes(target), QByteArray("old"));
}

TEST(FileChanges, CopyOntoATargetThatCannotBeWritten)
{
    TempFolder temp;
    // The flags 0x7777 grant read, write and execute to every class, so the unprivileged helper
    // can reach both files.
    QFile::setPermissions(temp.Path(), QFileDevice::Permissions(0x7777)); // rwx for everyone
    const QString source = temp.File("source.txt");
    WriteBytes(source, "new");
    const QString target = temp.File("read-only.txt");
    WriteBytes(target, "old");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    // The helper prints the error text, and the test compares it in UTF-8. A read-only target
    // refuses a writer that is not root.
    EXPECT_EQ(testprocesses::RunUnprivileged({QStringLiteral("copy"), source, target}),
              QStringLiteral("Datei %1 kann nicht erstellt werden").arg(target).toUtf8());
    EXPECT_EQ(ReadBytes(target), QByteArray("old"));
}

TEST(FileChanges, ARootCopyLeavesReadOnlyTargetsAlone)
{
    // The kernel lets root write any file: read-only must be decided by the file's mode.
    QX_REQUIRE_ROOT("root's permissions never stop a write");
    TempFolder temp;
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QString source = temp.File("source.txt");
    WriteBytes(source, "new");
    QFile::setPermissions(source, readOnly);
    const struct {
        const char *name;
        QString target;
        // An empty value means that no target file exists before the copy.
        QFileDevice::Permissions permissions; // of an existing target; 0: none there
        bool copied;
    } cases[] = {
        {"read-only target", temp.File("read-only.txt"), readOnly, false},
        {"read-only for its owner only", temp.File("owner-read-only.txt"),
         QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup, false},
        {"writable target", temp.File("writable.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner, true},
        {"new target from a read-only source", temp.File("new.txt"), {}, true},
    };
    for (const auto &c : cases) {
        // Only cases with permissions write an old target; the new-target case leaves creating the
        // file to the copy.
        if (c.permissions) {
            WriteBytes(c.target, "old");
            QFile::setPermissions(c.target, c.permissions);
        }
        // The second case lets the group write but not the owner, and the copy is still refused,
        // so the owner's write bit decides.
        EXPECT_EQ(CopyOutcome(source, c.target),
                  c.copied ? QStringLiteral("ok") : QStringLiteral("Datei %1 kann nicht erstellt werden").arg(c.target))
            << c.name;
        EXPECT_EQ(ReadBytes(c.target), QByteArray(c.copied ? "new" : "old")) << c.name;
    }
    // The mask 0x7077 keeps the owner, group and other bits and drops Qt's User bits (0x0700),
    // which describe the current user rather than the file's mode.
    EXPECT_EQ(QFile::permissions(temp.File("new.txt")) & QFileDevice::Permissions(0x7077), readOnly) << "a new target takes the source's mode";
}

TEST(FileChanges, AppendTextToFile)
{
    TempFolder temp;
    const QString log = temp.File("fail.log");
    // The file is UTF-16LE with one FF FE mark at its start, and every text ends in CRLF.
    // Splitting on CRLF therefore gives six parts, the last one empty after the final CRLF, with a
    // timestamp line and a line of forty dashes before "second".
    ASSERT_TRUE(AppendTextToFile(log, QStringLiteral("erste Zeile äß"), false, true, 0));
    ASSERT_TRUE(AppendTextToFile(log, QStringLiteral("second"), true, false, 0));
    const QByteArray bytes = ReadBytes(log);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(bytes.count("\xFF\xFE"), 1) << "one mark, at the start";
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("erste Zeile äß"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_TRUE(QDateTime::fromString(lines[2], QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid()) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QString(40, QLatin1Char('-')));
    EXPECT_EQ(lines[4], QStringLiteral("second"));
    EXPECT_EQ(lines[5], QString());

    // Beyond the size limit the file moves to its older generation, replacing that.
    WriteBytes(temp.File("fail_2.log"), "older generation");
    // With a limit of 10 bytes the existing log is too large, so its whole old content moves to
    // fail_2.log, replacing "older generation". The new log is just the mark and "third\r\n": 2 +
    // 7 × 2 = 16 bytes.
    ASSERT_TRUE(AppendTextToFile(log, QStringLiteral("third"), false, false, 10));
    EXPECT_EQ(ReadBytes(temp.File("fail_2.log")), bytes);
    EXPECT_EQ(ReadBytes(log), QByteArray("\xFF\xFEt\0h\0i\0r\0d\0\r\0\n\0", 16));

    // A missing folder is not created, and an empty path fails without raising.
    EXPECT_FALSE(AppendTextToFile(temp.File("missing-folder/x.log"), QStringLiteral("x"), false, false, 0));
    EXPECT_FALSE(AppendTextToFile(QString(), QStringLiteral("x"), true, true, 100));

    // An existing empty file gets the mark as well; a link at the name is not written
    // through, nor is a file created where a dangling one points.
    WriteBytes(temp.File("empty.log"), QByteArray());
    // A file that exists but is empty still gets the mark first: 2 bytes plus "x\r\n" in UTF-16
    // gives 8.
    ASSERT_TRUE(AppendTextToFile(temp.File("empty.log"), QStringLiteral("x"), false, false, 0));
    EXPECT_EQ(ReadBytes(temp.File("empty.log")), QByteArray("\xFF\xFEx\0\r\0\n\0", 8));
    ASSERT_TRUE(QFile::link(temp.File("empty.log"), temp.File("to-empty.log")));
    ASSERT_TRUE(QFile::link(temp.File("nowhere.log"), temp.File("dangling.log")));
    // A symbolic link at the log's name is refused, whether it points to a file or to nothing, so
    // empty.log stays at 8 bytes and nowhere.log is never created.
    EXPECT_FALSE(AppendTextToFile(temp.File("to-empty.log"), QStringLiteral("y"), false, false, 0));
    EXPECT_FALSE(AppendTextToFile(temp.File("dangling.log"), QStringLiteral("y"), false, false, 0));
    EXPECT_EQ(ReadBytes(temp.File("empty.log")), QByteArray("\xFF\xFEx\0\r\0\n\0", 8));
    EXPECT_FALSE(QFile::exists(temp.File("nowhere.log")));
}
