/*
 * Tests TUnicodeFileWriter on the bytes written for a new file in each encoding setting and on
 * appending, which follows the mark already at the start of the file. It also covers parent-folder
 * creation, error messages, file sharing with TUnicodeFileReader, and refusal to write through a
 * link at the file name. Each writer lives in its own scope, so its destructor closes the file
 * before the bytes are read back. In the five-argument constructor the last argument chooses
 * appending, as the link cases show.
 */
#include "common/HVException.h"
#include "platform/files/TextFileReader.h"
#include "platform/files/TextFileWriter.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

// Mixes a Latin-1 letter, ASCII and a character outside Latin-1, so each encoding shows its one-,
// two- and multi-byte forms.
const QString kLine = QString::fromUtf16(u"äx€");

TEST(TUnicodeFileWriter, NewFileInEveryEncoding)
{
    struct Case { const char *name; bool unicode, utf8, bom, bigEndian; QByteArray bytes; } cases[] = {
        {"UTF-8 with mark", true, true, true, false, "\xEF\xBB\xBF\xC3\xA4x\xE2\x82\xAC\r\n"},
        {"UTF-8 without mark", true, true, false, false, "\xC3\xA4x\xE2\x82\xAC\r\n"},
        {"UTF-16 LE", true, false, true, false, QByteArrayLiteral("\xFF\xFE\xE4\0x\0\xAC\x20\r\0\n\0")},
        {"UTF-16 BE", true, false, true, true, QByteArrayLiteral("\xFE\xFF\0\xE4\0x\x20\xAC\0\r\0\n")},
        {"8-bit text is UTF-8 without mark", false, false, true, false, "\xC3\xA4x\xE2\x82\xAC\r\n"},
    };
    for (const Case &c : cases) {
        TempFolder folder;
        const QString path = folder.File("new.txt");
        // Old content is present so the case shows that Open with false replaces the file rather
        // than appending.
        WriteBytes(path, "old content that is replaced");
        {
            TUnicodeFileWriter writer;
            writer.SetUnicode(c.unicode);
            writer.SetUtf8(c.utf8);
            writer.SetByteOrderMark(c.bom);
            writer.SetBigEndian(c.bigEndian);
            writer.Open(path, false);
            writer.WriteLine(kLine);
        }
        // Lines end with CR LF unless SetLineBreak changes it.
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
        // Reading back must give the same text and end of file, so the reader recognises and skips
        // each mark.
        TUnicodeFileReader reader(path);
        QString line;
        reader.ReadLine(line);
        EXPECT_EQ(line, kLine) << c.name;
        EXPECT_TRUE(reader.Eof()) << c.name;
    }
}

TEST(TUnicodeFileWriter, AppendingKeepsTheEncodingOfTheFile)
{
    struct Case { const char *name; QByteArray existing; QByteArray expected; } cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBFold\r\n", "\xEF\xBB\xBFold\r\n\xC3\xA4x\xE2\x82\xAC\r\n"},
        {"only FF FE", "\xFF\xFE", QByteArrayLiteral("\xFF\xFE\xE4\0x\0\xAC\x20\r\0\n\0")},
        {"UTF-16 BE", QByteArrayLiteral("\xFE\xFF\0a\0\n"), QByteArrayLiteral("\xFE\xFF\0a\0\n\0\xE4\0x\x20\xAC\0\r\0\n")},
        {"no mark", "old\n", "old\n\xC3\xA4x\xE2\x82\xAC\r\n"},
        {"empty file", "", "\xC3\xA4x\xE2\x82\xAC\r\n"},
    };
    for (const Case &c : cases) {
        TempFolder folder;
        const QString path = folder.File("log.txt");
        WriteBytes(path, c.existing);
        {
            // the run log's settings for a new file: they must not matter here
            TUnicodeFileWriter writer(path, true, true, false, true);
            writer.WriteLine(kLine);
        }
        EXPECT_EQ(ReadBytes(path), c.expected) << c.name;
    }
}

TEST(TUnicodeFileWriter, RunLogSettingsStartANewFileWithTheUtf8Mark)
{
    TempFolder folder;
    const QString path = folder.File("Log/sub/run.log");
    {
        TUnicodeFileWriter writer(path, true, true, false, true);
        writer.WriteLine(QStringLiteral("one"));
    }
    {
        TUnicodeFileWriter writer(path, true, true, false, true);
        // The line break changes only for lines written after the call; the second writer appends
        // with no second mark.
        writer.SetLineBreak(QStringLiteral("\n"));
        writer.WriteLine(QStringLiteral("two"));
    }
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBFone\r\ntwo\n"));
}

TEST(TUnicodeFileWriter, FailuresRaiseTheirMessages)
{
    TempFolder folder;
    WriteBytes(folder.File("plain"), "x");
    const QString underFile = folder.File("plain/x.txt");
    try {
        // A path beneath a regular file cannot be created, which gives "Cannot create file";
        // appending to a folder gives "Cannot open file" instead.
        TUnicodeFileWriter writer(underFile, true, true, false, false);
        ADD_FAILURE() << "no exception";
    } catch (const HVException &e) {
        EXPECT_EQ(e.WideMessage(), QStringLiteral("Cannot create file ") + underFile);
    }
    try {
        TUnicodeFileWriter writer(folder.Path(), true, true, false, true);
        ADD_FAILURE() << "no exception";
    } catch (const HVException &e) {
        EXPECT_EQ(e.WideMessage(), QStringLiteral("Cannot open file ") + folder.Path());
    }
    TUnicodeFileWriter closed;
    // Writing without an open file throws rather than doing nothing.
    EXPECT_THROW(closed.WriteLine(QStringLiteral("x")), HVException);
}

} // namespace

namespace {

TEST(TUnicodeFileWriter, AppendingDoesNotShareTheFileReadingSharesWithReaders)
{
    TempFolder folder;
    const QString path = folder.File("log.txt");
    WriteBytes(path, "line\n");
    {
        TUnicodeFileWriter writer(path, true, true, false, true);
        // While a writer holds the file for appending, opening a reader throws.
        EXPECT_THROW(TUnicodeFileReader reader(path), HVException);
    }
    TUnicodeFileReader first(path);
    TUnicodeFileReader second(path); // readers share
    try {
        // Appending is refused while any reader has the file open, and succeeds once both are
        // closed.
        TUnicodeFileWriter writer(path, true, true, false, true);
        ADD_FAILURE() << "appending while a reader has the file open";
    } catch (const HVException &e) {
        EXPECT_EQ(e.WideMessage(), QStringLiteral("Cannot open file ") + path);
    }
    first.Close();
    second.Close();
    TUnicodeFileWriter writer(path, true, true, false, true);
    writer.WriteLine("more");
    writer.Close();
    // The file had no mark, so the appended line is plain UTF-8 with CR LF after the old bytes.
    EXPECT_EQ(ReadBytes(path), QByteArray("line\nmore\r\n"));
}

} // namespace

namespace {

TEST(TUnicodeFileWriter, CreatesTheFoldersTheOpenUsesAndNoOthers)
{
    // The folders come from the path as the open reads it: "/" separates, "\\" is a
    // character of a Linux file name (paths written on Windows are converted where
    // they are read).
    TempFolder folder;
    {
        // Missing parent folders sub and deeper are created for the new file.
        TUnicodeFileWriter writer(folder.File("sub/deeper/log.txt"), true, true, false, false);
        writer.WriteLine(QStringLiteral("x"));
    }
    EXPECT_EQ(ReadBytes(folder.File("sub/deeper/log.txt")), "\xEF\xBB\xBFx\r\n");
    {
        TUnicodeFileWriter writer(folder.File("a\\b.txt"), true, true, false, false);
        writer.WriteLine(QStringLiteral("y"));
    }
    EXPECT_EQ(ReadBytes(folder.File("a\\b.txt")), "\xEF\xBB\xBFy\r\n");
    EXPECT_FALSE(QFile::exists(folder.File("a"))) << "no folder the open does not use";
}

TEST(TUnicodeFileWriter, NeverWritesThroughALinkAtTheName)
{
    TempFolder folder;
    const QString victim = folder.File("victim.txt");
    WriteBytes(victim, "precious");
    const QString missing = folder.File("missing.txt");
    ASSERT_TRUE(QFile::link(victim, folder.File("to-victim.txt")));
    ASSERT_TRUE(QFile::link(missing, folder.File("dangling.txt")));
    const struct {
        const char *name;
        const char *path;
        bool append;
    } cases[] = {
        {"append to a link", "to-victim.txt", true},
        {"replace through a link", "to-victim.txt", false},
        {"append creating through a dangling link", "dangling.txt", true},
        {"create through a dangling link", "dangling.txt", false},
    };
    for (const auto &c : cases) {
        // The temporary writer must throw in every case; victim keeps its bytes, and no file
        // appears at the dangling link's target.
        EXPECT_THROW(TUnicodeFileWriter(folder.File(c.path), true, true, false, c.append), HVException) << c.name;
        EXPECT_EQ(ReadBytes(victim), "precious") << c.name;
        EXPECT_FALSE(QFile::exists(missing)) << c.name;
    }
}

} // namespace
