// Broken, hostile and oversized documents: a clear error or a normal load, and the
// document on disk never damaged.
#include "config/ConfigTestSupport.h"
#include "config/TZavConfigXMLFast.h"
#include "common/HVException.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace configtest;

namespace {

// Each test gets its own temporary folder with Zav.hvk as the default path; the hooks member lives
// for the whole test, so parse errors of the store land in HookRecorder::errorLines, which its
// constructor clears.
class HostileInputTest : public ::testing::Test
{
protected:
    TempFolder folder;
    QString path = folder.File(QStringLiteral("Zav.hvk"));
    HookRecorder hooks;
};

TEST_F(HostileInputTest, NestedEntityDefinitionsExpandNothing)
{
    // The DTD defines lol1 to lol9, each as ten references to the level below, so fully expanded
    // lol9 would be 10^9 copies of lol, about 3 GB.
    QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE HALVREN [\n<!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        doc += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            doc += "&lol" + (i > 1 ? QByteArray::number(i - 1) : QByteArray()) + ";";
        doc += "\">\n";
    }
    doc += "]>\n<HALVREN Version=\"1.1\">\n<A>s&lol9;</A>\n<B v=\"&lol9;\">s&amp;&lt;</B>\n</HALVREN>\n";
    WriteBytes(path, doc);
    TZavConfigXMLFast config;
    config.LoadFromFile(path);
    // References to declared entities must stay literal text while &amp; and &lt; still decode;
    // the leading s of the stored text is not part of what a read returns.
    EXPECT_EQ(config.ReadString(QStringLiteral("A"), QString()), QStringLiteral("&lol9;"));
    EXPECT_EQ(config.ReadValue(QStringLiteral("B"), QStringLiteral("v")), QStringLiteral("&lol9;"));
    EXPECT_EQ(config.ReadString(QStringLiteral("B"), QString()), QStringLiteral("&<"));
    // Saving after a write must not expand anything either: the file stays under 1000 bytes and
    // xmllint must still accept it.
    config.WriteString(QStringLiteral("C"), QStringLiteral("c"));
    EXPECT_LT(ReadBytes(path).size(), 1000);
    QString lint;
    EXPECT_TRUE(XmllintAccepts(path, &lint)) << lint.toStdString();
}

TEST_F(HostileInputTest, DeepNestingFailsClearlyAndDeepKeysAreRefused)
{
    // 100000 open A elements, far beyond kMaxNestingDepth; the load must raise the short file
    // message, the detailed reason comes only through the parse error hook, and the file on disk
    // stays byte-identical.
    QByteArray deep = "<?xml version=\"1.0\"?><HALVREN>";
    for (int i = 0; i < 100000; ++i)
        deep += "<A>";
    for (int i = 0; i < 100000; ++i)
        deep += "</A>";
    deep += "</HALVREN>";
    WriteBytes(path, deep);
    TZavConfigXMLFast config;
    EXPECT_EQ(ErrorOf([&] { config.LoadFromFile(path); }), QStringLiteral("Fehler in Datei: Zav.hvk"));
    ASSERT_FALSE(HookRecorder::errorLines.isEmpty());
    EXPECT_TRUE(HookRecorder::errorLines.first().contains(QStringLiteral("verschachtelt"))) << HookRecorder::errorLines.first().toStdString();
    EXPECT_TRUE(ReadBytes(path) == deep);

    // Cleared so that the second half starts without the lines of the failed load.
    HookRecorder::errorLines.clear();
    // At the limit everything works: reads, walks, copies and saves.
    const QString shallowPath = folder.File(QStringLiteral("limit.hvk"));
    // limit.hvk is never created beforehand, so this load starts from an empty document that the
    // first write saves.
    TZavConfigXMLFast limit;
    limit.LoadFromFile(shallowPath);
    // kMaxNestingDepth - 1 segments joined by backslashes, for example A\A\A for a limit of 4; the
    // test treats this as the deepest key the store accepts.
    const QString deepestKey = QStringList(TZavConfigXML::kMaxNestingDepth - 1, QStringLiteral("A")).join(QLatin1Char('\\'));
    limit.WriteString(deepestKey, QStringLiteral("bottom"));
    limit.Reload();
    EXPECT_EQ(limit.ReadString(deepestKey, QString()), QStringLiteral("bottom"));
    QStringList keys;
    // Listing from the root yields one key per level, kMaxNestingDepth - 1 in all, so the walk
    // must reach the deepest level without tripping the limit.
    limit.ReadAllSubKeys(QString(), keys);
    EXPECT_EQ(keys.size(), TZavConfigXML::kMaxNestingDepth - 1);
    TZavConfigXMLFast copy;
    copy.LoadFromFile(folder.File(QStringLiteral("copy.hvk")));
    // Copying the subtree below A into a second document must carry the deepest value across as
    // well.
    copy.CopyKeyFrom(limit, QStringLiteral("A"));
    EXPECT_EQ(copy.ReadString(deepestKey, QString()), QStringLiteral("bottom"));

    // One segment more goes past the limit: the write raises an error naming the key instead of
    // saving.
    EXPECT_TRUE(ErrorOf([&] { limit.WriteString(deepestKey + QStringLiteral("\\B"), QStringLiteral("x")); })
                    .startsWith(QStringLiteral("TZavConfigXML: Key zu tief verschachtelt: ")));
}

TEST_F(HostileInputTest, HundredMegabyteDocumentLoads)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN Version=\"1.1\">\r\n<Big>\r\n");
    const QByteArray filler(100, 'x');
    QByteArray block;
    // Each line is about 117 bytes, so a block of 8300 lines is about 0.97 MB and 105 blocks make
    // about 102 MB, enough for the size check below.
    for (int i = 0; i < 8300; ++i)
        block += "<K" + QByteArray::number(i) + ">s" + filler + "</K" + QByteArray::number(i) + ">\r\n";
    for (int i = 0; i < 105; ++i)
        file.write(block);
    file.write("<Last>send</Last>\r\n</Big>\r\n</HALVREN>\r\n");
    file.close();
    ASSERT_GT(QFileInfo(path).size(), 100LL * 1000 * 1000);
    TZavConfigXMLFast config;
    config.LoadFromFile(path);
    EXPECT_EQ(config.ReadString(QStringLiteral("Big\\Last"), QString()), QStringLiteral("end"));
    // K0 to K8299 repeat in every block with the same text, so whichever one the read finds, it
    // must give the filler.
    EXPECT_EQ(config.ReadString(QStringLiteral("Big\\K8299"), QString()), QString(filler));
}

TEST_F(HostileInputTest, FailedSavesLeaveTheDocumentByteIdentical)
{
    // A document without backup copy, so that the write of the document itself fails.
    const QString xmlPath = folder.File(QStringLiteral("Zav.xml"));
    TZavConfigXMLFast config;
    config.LoadFromFile(xmlPath);
    // The 4000-character value makes the document larger than the child's file size limit lets it
    // write.
    config.WriteString(QStringLiteral("Filler"), QString(4000, QLatin1Char('f')));
    const QByteArray before = ReadBytes(xmlPath);

    // A full disk while the new content is written: the file size limit of a child process.
    QProcess child;
    // $0 is the qxconfig path and $1 the document; ignoring SIGXFSZ makes a write past ulimit -f 2
    // fail with an error instead of ending the process, and the test expects exit code 2.
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 2; exec \"$0\" write \"$1\" Other text"),
                                            QStringLiteral(QX_BIN_DIR "/qxconfig"), xmlPath});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 2) << child.readAllStandardError().toStdString();
    EXPECT_TRUE(ReadBytes(xmlPath) == before);
    // Hidden files are listed too, so a leftover dot-named temporary file would also fail the
    // check.
    const QStringList left = QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QStringLiteral("Zav.xml")}) << "no temporary file may stay behind";

    // A folder in which no temporary file can be created (as an ordinary user).
    QX_REQUIRE_ROOT("needs root to run the writer as an ordinary user");
    // Qt permission flags: 0x6666 lets everyone read and write the document, 0x7755 lets only the
    // owner create entries in the folder, so as nobody the document is writable but no temporary
    // file can be made beside it.
    QFile::setPermissions(xmlPath, QFile::Permissions(0x6666));
    QFile::setPermissions(folder.Path(), QFile::Permissions(0x7755));
    QByteArray output;
    EXPECT_EQ(RunAsNobody(QStringLiteral(QX_BIN_DIR "/qxconfig"), {QStringLiteral("write"), xmlPath, QStringLiteral("Other"), QStringLiteral("x")},
                          30000, &output),
              2)
        << output.toStdString();
    // The failed save must not have fallen back to writing the document in place.
    EXPECT_TRUE(ReadBytes(xmlPath) == before);
}

TEST_F(HostileInputTest, KilledSavesLeaveNothingTheNextSaveDoesNotClear)
{
    // A document of about 5 MB, so that a save takes long enough to be killed in its
    // middle: while loading, writing the new file, making the backup or renaming.
    QByteArray content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN Version=\"1.1\">\r\n";
    const QByteArray filler(100, 'v');
    // 40000 entries of about 120 bytes give the roughly 5 MB document.
    for (int i = 0; i < 40000; ++i)
        content += "<K" + QByteArray::number(i) + ">s" + filler + "</K" + QByteArray::number(i) + ">\r\n";
    content += "</HALVREN>\r\n";
    WriteBytes(path, content);

    // The moments of the kills spread over a save; wherever they land, the next save
    // must clear what they left.
    for (int kill = 0; kill < 12; ++kill) {
        QProcess save;
        save.start(QStringLiteral(QX_BIN_DIR "/qxconfig"), {QStringLiteral("write"), path, QStringLiteral("Killed"), QString::number(kill)});
        ASSERT_TRUE(save.waitForStarted(10000));
        // Kill moments run 0, 40, ..., 440 ms after start, so across the twelve runs they land in
        // different phases of a save.
        QThread::msleep(40 * kill);
        save.kill();
        save.waitForFinished(10000);
    }
    TZavConfigXMLFast config;
    config.LoadFromFile(path);
    // One complete save must clear whatever the killed runs left: afterwards the folder holds only
    // the document and its Zav.~hvk backup.
    config.WriteString(QStringLiteral("After"), QStringLiteral("saved"));
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({QStringLiteral("Zav.hvk"), QStringLiteral("Zav.~hvk")}));
    TZavConfigXMLFast reread;
    reread.LoadFromFile(path);
    EXPECT_EQ(reread.ReadString(QStringLiteral("After"), QString()), QStringLiteral("saved"));
    // The last original entry must survive all the killed saves.
    EXPECT_EQ(reread.ReadString(QStringLiteral("K39999"), QString()), QString::fromLatin1(filler));
}

} // namespace
