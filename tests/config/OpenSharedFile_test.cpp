// Lock waiting with a second real process (support/OtherProcess.h).
#include "config/ConfigTestSupport.h"
#include "config/OpenSharedFile.h"
#include "config/TZavConfigXMLFast.h"
#include "common/HVException.h"
#include "support/OtherProcess.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace configtest;

namespace {

// The stored text sa is read back as a, which the tests below rely on.
const QByteArray kDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN Version=\"1.1\">\r\n<A>sa</A>\r\n</HALVREN>\r\n";

class SharedFileTest : public ::testing::Test
{
protected:
    TempFolder folder;
    QString path = folder.File(QStringLiteral("Zav.hvk"));
    // Every test starts from the same document, so byte comparisons against kDocument show whether
    // a failed save touched it.
    void SetUp() override { WriteBytes(path, kDocument); }
};

TEST_F(SharedFileTest, MissingFolderFailsAtOnceWithTheFileName)
{
    const QString missing = folder.File(QStringLiteral("no/such/folder/x.hvk"));
    // For each open mode the error message must be just the missing path, raised without any lock
    // wait.
    for (int mode : {sfmRead, sfmUpdate, sfmRewrite})
        EXPECT_EQ(ErrorOf([&] { OpenSharedFile(missing, mode); }), missing) << mode;
}

TEST_F(SharedFileTest, ReadersShareAndWritersWaitUntilTheOtherProcessLetsGo)
{
    {
        // Another reader does not keep a load waiting.
        auto reader = OtherProcess::HoldingLock(path, OtherProcess::Shared);
        // Ready confirms the other process holds its lock before the load starts; without it the
        // load could run before the lock exists.
        ASSERT_TRUE(reader->Ready());
        TZavConfigXMLFast doc;
        doc.LoadFromFile(path);
        EXPECT_EQ(doc.ReadString(QStringLiteral("A"), QString()), QStringLiteral("a"));
    }
    // A writer that lets go after a moment: the load waits for it and then succeeds.
    const QString released = folder.File(QStringLiteral("writer-released"));
    // The other process holds an exclusive lock for 700 ms and then creates the released file, so
    // that file existing after the load proves the load waited rather than read past the lock.
    auto writer = OtherProcess::HoldingLockFor(path, OtherProcess::Exclusive, 700, released);
    ASSERT_TRUE(writer->Ready());
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    EXPECT_TRUE(QFile::exists(released)) << "the load must have waited for the other process";
    EXPECT_EQ(doc.ReadString(QStringLiteral("A"), QString()), QStringLiteral("a"));

    // Likewise a save waits for a reader to finish, then replaces the document.
    const QString readerReleased = folder.File(QStringLiteral("reader-released"));
    // The shared lock from the other side blocks a save the same way an exclusive one blocks a
    // load.
    auto reader = OtherProcess::HoldingLockFor(path, OtherProcess::Shared, 700, readerReleased);
    ASSERT_TRUE(reader->Ready());
    doc.WriteString(QStringLiteral("A"), QStringLiteral("b"));
    EXPECT_TRUE(QFile::exists(readerReleased)) << "the save must have waited for the other process";
    // The new text is stored with the leading s, as in kDocument.
    EXPECT_TRUE(ReadBytes(path).contains("<A>sb</A>"));
}

TEST_F(SharedFileTest, SaveGivesUpAfterTwentySecondsWithTheWriteMessage)
{
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    // This reader never lets go, so the save runs into its wait limit and raises the write
    // message.
    auto reader = OtherProcess::HoldingLock(path, OtherProcess::Shared);
    ASSERT_TRUE(reader->Ready());
    EXPECT_EQ(ErrorOf([&] { doc.WriteString(QStringLiteral("A"), QStringLiteral("b")); }),
              QStringLiteral("Datei %1 wird von anderer Anwendung gesperrt und kann nicht geschrieben werden").arg(path));
    // The save that gave up must leave the document byte-identical.
    EXPECT_EQ(ReadBytes(path), kDocument);
}

TEST_F(SharedFileTest, LoadGivesUpAfterTwentySecondsWithTheReadMessage)
{
    // An exclusive lock held without end makes the load give up with the read message instead.
    auto writer = OtherProcess::HoldingLock(path, OtherProcess::Exclusive);
    ASSERT_TRUE(writer->Ready());
    TZavConfigXMLFast doc;
    EXPECT_EQ(ErrorOf([&] { doc.LoadFromFile(path); }),
              QStringLiteral("Datei %1 wird von anderer Anwendung gesperrt und kann nicht gelesen werden").arg(path));
}

} // namespace
