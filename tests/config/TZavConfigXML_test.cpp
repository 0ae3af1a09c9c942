/*
 * Tests TZavConfigXMLFast, which keeps one XML document in memory, maps backslash-separated keys
 * to nested elements, and rewrites the whole file after each change made outside a
 * BeginUpdate/EndUpdate bracket. The tests pin the exact bytes saved: CRLF line ends, the "s" and
 * "l" value markers, attribute order and escapes. They also cover when a bracket must read the
 * file again, the backup kept for .hvk files, and how links, owners and permissions survive a
 * save. Failure paths are covered too: unknown encodings, malformed XML, missing declarations and
 * vanished folders. Each fixture works in its own temporary folder, reading errors through Message
 * and hook output through HookRecorder.
 */
#include "config/ConfigTestSupport.h"
#include "config/ConfigHooks.h"
#include "config/TZavConfigXMLFast.h"
#include "platform/files/FileReadMark.h"
#include "platform/system/SystemFile.h"
#include "platform/system/SystemFileStamp.h"
#include "common/HVException.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace testsupport;
using namespace configtest;

namespace {

// The file an empty document gets: the declaration, then a root element with Version 1.1, each
// line ending in CRLF.
const QByteArray kSkeleton = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN Version=\"1.1\">\r\n</HALVREN>\r\n";

// Returns the text of the HVException the action raises, or "<no error>" when it raises none.
// Other exception types pass through to gtest.
QString Message(const std::function<void()> &action)
{
    try {
        action();
    } catch (const HVException &e) {
        return e.WideMessage();
    }
    return QStringLiteral("<no error>");
}

class ConfigXmlTest : public ::testing::Test
{
protected:
    TempFolder folder;
    QString path = folder.File(QStringLiteral("Zav.hvk"));

    // Uses xmllint as an outside check that the saved bytes are well-formed XML.
    void ExpectLintClean(const QString &file)
    {
        QString output;
        EXPECT_TRUE(XmllintAccepts(file, &output)) << output.toStdString();
    }
};

TEST_F(ConfigXmlTest, WritesTheExactFileForm)
{
    {
        TZavConfigXMLFast doc;
        // Loading a file that does not exist creates it with the skeleton straight away, before
        // any write.
        doc.LoadFromFile(path);
        EXPECT_EQ(ReadBytes(path), kSkeleton);
        doc.WriteStringList(QStringLiteral("TARVIK\\Update\\UpdateList"), {QStringLiteral("a.exe"), QStringLiteral("b.dll")});
        doc.WriteValue(QStringLiteral("Security\\Plugin"), QStringLiteral("Count"), QStringLiteral("1"));
    }
    // Each key part becomes one nested element. A string value is written with "s" in front. A
    // list is written with "l" in front and its items joined by "|", each item carrying its own
    // "s". An element with no content is written as an empty pair on one line.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                "<HALVREN Version=\"1.1\">\r\n"
                                "<TARVIK>\r\n"
                                "<Update>\r\n"
                                "<UpdateList>lsa.exe|sb.dll</UpdateList>\r\n"
                                "</Update>\r\n"
                                "</TARVIK>\r\n"
                                "<Security>\r\n"
                                "<Plugin Count=\"1\"></Plugin>\r\n"
                                "</Security>\r\n"
                                "</HALVREN>\r\n";
    EXPECT_EQ(ReadBytes(path), expected);
    ExpectLintClean(path);
}

TEST_F(ConfigXmlTest, AttributesAreWrittenInOrdinalOrderWithTheirEscapes)
{
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    // All writes share one bracket and reach the file together at EndUpdate.
    doc.BeginUpdate();
    doc.WriteValue(QStringLiteral("K"), QStringLiteral("b"), QStringLiteral("2"));
    doc.WriteValue(QStringLiteral("K"), QStringLiteral("Ab"), QStringLiteral("3"));
    doc.WriteValue(QStringLiteral("K"), QStringLiteral("A"), QStringLiteral("1"));
    doc.WriteValue(QStringLiteral("K"), QStringLiteral("a"), QString::fromUtf8("\t\n\r\"&'<>\x07x") + QChar(0xFFFF));
    doc.WriteString(QStringLiteral("T"), QStringLiteral("a&b<c>d\re"));
    doc.EndUpdate();
    const QByteArray bytes = ReadBytes(path);
    // Attributes are sorted by ordinal code point, so A, Ab, a, b: upper case before lower, and a
    // prefix before its longer forms. Tab, LF and CR become character references and the five
    // markup characters become named entities. Byte 0x07 is dropped, and U+FFFF is written as the
    // two bytes C2 BF.
    EXPECT_TRUE(bytes.contains("<K A=\"1\" Ab=\"3\" a=\"&#x09;&#x0A;&#x0D;&quot;&amp;&apos;&lt;&gt;x\xC2\xBF\" b=\"2\"></K>\r\n")) << bytes.toStdString();
    // In element text only CR becomes a reference ("&#xD;"), while &, < and > become named
    // entities.
    EXPECT_TRUE(bytes.contains("<T>sa&amp;b&lt;c&gt;d&#xD;e</T>\r\n")) << bytes.toStdString();
    ExpectLintClean(path);

    TZavConfigXMLFast reread;
    reread.LoadFromFile(path);
    // The value read back holds the same characters, except 0x07, which was never written.
    EXPECT_EQ(reread.ReadValue(QStringLiteral("K"), QStringLiteral("a")), QString::fromUtf8("\t\n\r\"&'<>x\xC2\xBF"));
    QStringList values;
    reread.ReadValues(QStringLiteral("K"), values);
    // ReadValues gives "name|value" pairs in the order the attributes are stored.
    EXPECT_EQ(values.mid(0, 2), (QStringList{QStringLiteral("A|1"), QStringLiteral("Ab|3")}));
}

TEST_F(ConfigXmlTest, ValuesRoundTripThroughTheFile)
{
    {
        TZavConfigXMLFast doc;
        doc.LoadFromFile(path);
        doc.BeginUpdate();
        // The same text " x " goes into an element and into an attribute. The element's
        // surrounding spaces are lost on reading, while the attribute keeps them.
        doc.WriteString(QStringLiteral("A\\B\\C"), QStringLiteral(" x "));
        doc.WriteValue(QStringLiteral("A\\B\\C"), QStringLiteral("n"), QStringLiteral(" x "));
        doc.WriteKeyInteger(QStringLiteral("Num"), -42);
        doc.WriteBool(QStringLiteral("Flag"), false);
        doc.WriteRawData(QStringLiteral("LowerFalse"), 2, QStringLiteral("false"));
        doc.WriteString(QStringLiteral("S1"), QStringLiteral("1"));
        doc.WriteStringList(QStringLiteral("Empty"), {});
        doc.WriteStringList(QStringLiteral("OneEmpty"), {QString()});
        doc.WriteStringList(QStringLiteral("Special"), {QStringLiteral("a|b"), QStringLiteral("#c#"), QString::fromUtf8("ü")});
        doc.WriteString(QStringLiteral("Amp"), QStringLiteral("&amp;"));
        doc.WriteString(QStringLiteral("Lines"), QStringLiteral("one\ntwo"));
        doc.EndUpdate();
    }
    ExpectLintClean(path);
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    // Keys with forward slashes, or with doubled and trailing backslashes, reach the same element.
    // Element names are case-sensitive, so "a\\b\\c" finds nothing and gives the default.
    EXPECT_EQ(doc.ReadString(QStringLiteral("A/B/C"), QStringLiteral("d")), QStringLiteral("x"));
    EXPECT_EQ(doc.ReadString(QStringLiteral("A\\\\B\\C\\"), QStringLiteral("d")), QStringLiteral("x"));
    EXPECT_EQ(doc.ReadString(QStringLiteral("a\\b\\c"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(doc.ReadValue(QStringLiteral("A\\B\\C"), QStringLiteral("n")), QStringLiteral(" x "));
    EXPECT_EQ(doc.ReadKeyInteger(QStringLiteral("Num"), 0), -42);
    // Flag holds a boolean, so ReadKeyInteger does not take it as a number and returns the default
    // 7.
    EXPECT_EQ(doc.ReadKeyInteger(QStringLiteral("Flag"), 7), 7);
    EXPECT_FALSE(doc.ReadBool(QStringLiteral("Flag"), true));
    EXPECT_TRUE(doc.ReadBool(QStringLiteral("LowerFalse"), false));
    // "1" stored as a string is not read as a boolean: ReadBool returns whichever default it is
    // given.
    EXPECT_TRUE(doc.ReadBool(QStringLiteral("S1"), true));
    EXPECT_FALSE(doc.ReadBool(QStringLiteral("S1"), false));
    EXPECT_EQ(doc.ReadString(QStringLiteral("Amp"), QString()), QStringLiteral("&"));
    EXPECT_EQ(doc.ReadString(QStringLiteral("Lines"), QString()), QStringLiteral("one\ntwo"));

    QStringList list{QStringLiteral("stale")};
    // ReadStringList clears the output list before filling it and returns "OK" for a stored list.
    // An empty list ("l") and a list of one empty string ("ls") stay distinct in the file.
    EXPECT_EQ(doc.ReadStringList(QStringLiteral("Empty"), list), QStringLiteral("OK"));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(doc.ReadStringList(QStringLiteral("OneEmpty"), list), QStringLiteral("OK"));
    EXPECT_EQ(list, QStringList{QString()});
    doc.ReadStringList(QStringLiteral("Special"), list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("a|b"), QStringLiteral("#c#"), QString::fromUtf8("ü")}));
    // A key that holds no list gives an empty result string and an empty list.
    EXPECT_EQ(doc.ReadStringList(QStringLiteral("Num"), list), QString());
    EXPECT_TRUE(list.isEmpty());

    const QByteArray bytes = ReadBytes(path);
    EXPECT_TRUE(bytes.contains("<Empty>l</Empty>"));
    EXPECT_TRUE(bytes.contains("<OneEmpty>ls</OneEmpty>"));
    // Inside an item, "|" and "#" are written as "#" plus four hex digits of the code point.
    // Non-ASCII text such as ü stays plain UTF-8.
    EXPECT_TRUE(bytes.contains("<Special>lsa#007Cb|s#0023c#0023|s\xC3\xBC</Special>"));
}

TEST_F(ConfigXmlTest, ListDecodingFollowsTheItemRules)
{
    // Hand-written content tests the reader's rules. A leading "x" marker is dropped from the
    // item, an empty item stays empty, and a "#" sequence without four hex digits stays as
    // written. The trailing "|" adds no item, and spaces around element text are trimmed before
    // the marker is read.
    WriteBytes(path, "<?xml version=\"1.0\"?>\r\n<HALVREN><A>lxa||sb|s#41#zz#00|</A><B>  sx  </B></HALVREN>");
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    QStringList list;
    doc.ReadStringList(QStringLiteral("A"), list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QStringLiteral("#41#zz#00")}));
    EXPECT_EQ(doc.ReadString(QStringLiteral("B"), QString()), QStringLiteral("x"));
}

TEST_F(ConfigXmlTest, InvalidKeysRaiseOnWriteAndReadAsDefault)
{
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    // Each forbidden character in a key, including a part that starts with a digit, raises on
    // write with its own message. A read with the same key quietly returns the default.
    const struct { const char *key; const char *message; } cases[] = {
        {"A\\1B", "TZavConfigXML: Key darf kein 1 Zeichen enthalten: A\\1B"},
        {"A\\B C", "TZavConfigXML: Key darf keine Leerzeichen enthalten: A\\B C"},
        {"A>B", "TZavConfigXML: Key darf kein > Zeichen enthalten: A>B"},
        {"A<B", "TZavConfigXML: Key darf kein < Zeichen enthalten: A<B"},
        {"A\\B&C", "TZavConfigXML: Key darf kein & Zeichen enthalten: A\\B&C"},
        {"A\\B\"C", "TZavConfigXML: Key darf kein \" Zeichen enthalten: A\\B\"C"},
    };
    for (const auto &c : cases) {
        const QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(Message([&] { doc.WriteString(key, QStringLiteral("v")); }), QString::fromUtf8(c.message)) << c.key;
        EXPECT_EQ(doc.ReadString(key, QStringLiteral("def")), QStringLiteral("def")) << c.key;
    }
    // 4 is not a type WriteRawData knows, so it raises.
    EXPECT_EQ(Message([&] { doc.WriteRawData(QStringLiteral("X"), 4, QString()); }),
              QStringLiteral("Unbekannter Typ in TZavConfigXML.WriteRawData"));
    // None of the refused writes reached the file.
    EXPECT_EQ(ReadBytes(path), kSkeleton);
}

TEST_F(ConfigXmlTest, SubKeysDeleteAndClear)
{
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    doc.BeginUpdate();
    for (const char *key : {"S\\A\\X", "S\\A\\Y\\Z", "S\\B", "S\\C"})
        doc.WriteString(QString::fromUtf8(key), QStringLiteral("v"));
    doc.EndUpdate();
    QStringList list;
    // ReadAllSubKeys lists every descendant depth-first, each as a path relative to S. ReadSubKeys
    // gives only the direct children.
    doc.ReadAllSubKeys(QStringLiteral("S"), list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("A"), QStringLiteral("A\\X"), QStringLiteral("A\\Y"), QStringLiteral("A\\Y\\Z"),
                                 QStringLiteral("B"), QStringLiteral("C")}));
    doc.ReadSubKeys(QStringLiteral("S"), list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    // WriteSubKeys makes the children exactly the given names: A and C are removed, B is kept and
    // D is added.
    doc.WriteSubKeys(QStringLiteral("S"), {QStringLiteral("B"), QStringLiteral("D")});
    doc.ReadSubKeys(QStringLiteral("S"), list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("B"), QStringLiteral("D")}));

    doc.DeleteKey(QStringLiteral("S\\B"));
    EXPECT_FALSE(doc.KeyExists(QStringLiteral("S\\B")));
    // The delete is saved at once, leaving only D under S.
    EXPECT_TRUE(ReadBytes(path).contains("<S>\r\n<D></D>\r\n</S>\r\n")) << ReadBytes(path).toStdString();

    HookRecorder hooks;
    // Clearing a key that does not exist changes nothing and only reports through the hooks.
    doc.ClearValue(QStringLiteral("Missing"));
    EXPECT_EQ(HookRecorder::messages, QStringList{QStringLiteral("Nothing to delete")});
    doc.WriteString(QStringLiteral("S\\D"), QStringLiteral("text"));
    // ClearValue removes the element's text, so the read falls back to its default.
    doc.ClearValue(QStringLiteral("S\\D"));
    EXPECT_EQ(doc.ReadString(QStringLiteral("S\\D"), QStringLiteral("gone")), QStringLiteral("gone"));

    doc.WriteValue(QStringLiteral("P\\Q"), QStringLiteral("Flag"), QStringLiteral("on"));
    // HasValueOnPath also checks the ancestors of the key. P\Q\R does not exist, but P\Q has the
    // attribute. The value comparison is case-sensitive, so "On" does not match.
    EXPECT_TRUE(doc.HasValueOnPath(QStringLiteral("P\\Q\\R"), QStringLiteral("Flag"), QStringLiteral("on")));
    EXPECT_FALSE(doc.HasValueOnPath(QStringLiteral("P\\Q\\R"), QStringLiteral("Flag"), QStringLiteral("On")));
    doc.DeleteValue(QStringLiteral("P\\Q"), QStringLiteral("Flag"));
    EXPECT_EQ(doc.ReadValue(QStringLiteral("P\\Q"), QStringLiteral("Flag")), QString());
    ExpectLintClean(path);
}

TEST_F(ConfigXmlTest, CopyKeyFromCopiesTheSubtree)
{
    TZavConfigXMLFast source;
    source.LoadFromFile(folder.File(QStringLiteral("src.xml")));
    source.BeginUpdate();
    source.WriteString(QStringLiteral("K"), QStringLiteral("top"));
    source.WriteValue(QStringLiteral("K\\A"), QStringLiteral("n"), QStringLiteral("1"));
    source.WriteKeyInteger(QStringLiteral("K\\A\\B"), 5);
    source.WriteString(QStringLiteral("K\\C"), QStringLiteral("c"));
    source.EndUpdate();

    TZavConfigXMLFast target;
    target.LoadFromFile(path);
    target.WriteString(QStringLiteral("K\\Old"), QStringLiteral("old"));
    // The copy replaces the target's K subtree with the source's, so K\Old is gone and only the
    // source's descendants remain.
    target.CopyKeyFrom(source, QStringLiteral("K"));
    QStringList keys;
    target.ReadAllSubKeys(QStringLiteral("K"), keys);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("A"), QStringLiteral("A\\B"), QStringLiteral("C")}));
    EXPECT_EQ(target.ReadString(QStringLiteral("K"), QString()), QStringLiteral("top"));
    EXPECT_EQ(target.ReadKeyInteger(QStringLiteral("K\\A\\B"), 0), 5);
    EXPECT_EQ(target.ReadValue(QStringLiteral("K\\A"), QStringLiteral("n")), QStringLiteral("1"));
    ExpectLintClean(path);
}

TEST_F(ConfigXmlTest, BracketsSaveOnceAndDestructionClosesThem)
{
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    // Brackets nest by count. Only the EndUpdate that closes the outermost one saves.
    doc.BeginUpdate();
    doc.BeginUpdate();
    doc.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    doc.EndUpdate();
    EXPECT_EQ(ReadBytes(path), kSkeleton) << "inner EndUpdate must not save";
    doc.EndUpdate();
    EXPECT_TRUE(ReadBytes(path).contains("<A>s1</A>"));

    // A change made by someone else between two writes is picked up by the bracket's reload.
    QByteArray other = ReadBytes(path);
    other.replace("<A>s1</A>", "<A>s2</A>");
    WriteBytes(path, other);
    {
        // This object reads the file as the other writer left it. Its destructor ends the bracket
        // left open below.
        TZavConfigXMLFast scoped;
        scoped.LoadFromFile(path);
        scoped.BeginUpdate();
        scoped.WriteString(QStringLiteral("B"), QStringLiteral("b"));
    }
    EXPECT_TRUE(ReadBytes(path).contains("<B>sb</B>")) << "destruction closes the open bracket and saves";

    // EndUpdate without BeginUpdate saves, and the next BeginUpdate opens no bracket.
    doc.EndUpdate();
    // An EndUpdate with no bracket open saves and leaves the depth at -1. The next BeginUpdate
    // only brings it back to 0 and so opens no bracket.
    EXPECT_EQ(doc.BracketDepth(), -1);
    doc.BeginUpdate();
    EXPECT_FALSE(doc.BracketOpen());
}

// The bracket reads the file again unless it provably still holds what the object read:
// the same file, size and change time, read more than a clock step after its last
// change. No way of changing the file may slip through; an unchanged file is not read.
TEST_F(ConfigXmlTest, BracketReadsTheFileAgainUnlessItProvablyStillHoldsWhatWasRead)
{
    // Both contents cut off the skeleton's last 12 bytes, "</HALVREN>" and its CRLF, and add A
    // with a different one-character value. The file size therefore cannot tell them apart.
    const QByteArray one = kSkeleton.left(kSkeleton.size() - 12) + "<A>s1</A>\r\n</HALVREN>\r\n";
    const QByteArray two = kSkeleton.left(kSkeleton.size() - 12) + "<A>s2</A>\r\n</HALVREN>\r\n";
    ASSERT_EQ(one.size(), two.size());
    const QString a = QStringLiteral("A");

    // Whether this file system's change times can prove anything (a local disk).
    WriteBytes(path, one);
    SystemFile probe;
    ASSERT_TRUE(probe.Open(path, SystemFile::Mode::Read));
    // Only change times taken from the same clock as "now" can be compared with it, so other file
    // systems skip the test.
    if (!SystemFileStampedByThisClock(probe))
        GTEST_SKIP() << "the temporary folder is on a file system stamped by another clock";
    probe.Close();

    // Waits (by the clock, not a fixed time) until a reading counts as distinct from the
    // file's last change.
    const auto waitPastLastChange = [this] {
        SystemFileStamp stamp;
        ASSERT_TRUE(SystemStampOfPath(path, stamp));
        // The change time in nanoseconds, for example 5 s and 250 ns gives 5000000250.
        const qint64 changed = stamp.changeSeconds * 1000000000 + stamp.changeNanoseconds;
        // Waits until "now" is more than one time-stamp step past the change, so that any later
        // change must carry a later stamp.
        while (SystemFileClockNowNs() - changed <= FileChangeTimeStepNs(stamp.changeNanoseconds))
            QThread::usleep(500);
    };
    const auto rewriteInPlace = [this](const QByteArray &bytes) {
        QFile file(path);
        // ReadWrite without truncation keeps the same file and size. Only the content and the
        // change time differ.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)); // no truncation: same size, same file
        ASSERT_EQ(file.write(bytes), bytes.size());
    };

    const struct
    {
        const char *name;
        // When false, the load may fall into the same time-stamp step as the preceding write.
        bool waitBeforeLoading;
        std::function<void(TZavConfigXMLFast &)> change;
        // Whether BeginUpdate must read the file again. "touched" must, because its change time
        // moved even though its bytes did not. "changed in memory only" must as well, so the
        // unsaved edit is dropped.
        bool readAgain;
        const char *value; // of A inside the bracket
    } cases[] = {
        {"unchanged", true, [](TZavConfigXMLFast &) {}, false, "1"},
        {"rewritten in place, same size", true, [&](TZavConfigXMLFast &) { rewriteInPlace(two); }, true, "2"},
        {"replaced by a rename, same size", true,
         [&](TZavConfigXMLFast &) {
             // The new file is a different file of the same size, put in place under the old name.
             WriteBytes(path + QStringLiteral(".new"), two);
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(path + QStringLiteral(".new"), path));
         },
         true, "2"},
        {"touched", true,
         [&](TZavConfigXMLFast &) { ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0), 0); },
         true, "1"},
        // Loaded within the tick of the last write, and written again in that tick: the
        // change time may well be the same, so only reading tells.
        {"rewritten in the tick it was read in", false, [&](TZavConfigXMLFast &) { rewriteInPlace(two); }, true, "2"},
        // An unsaved change in memory is dropped by the bracket's reading, as it always was.
        {"changed in memory only", true,
         [&](TZavConfigXMLFast &doc) { doc.DeleteValue(QString(), QStringLiteral("Version")); }, true, "1"},
    };
    for (const auto &c : cases) {
        // Each case starts from content "one", on a file written just before.
        WriteBytes(path, one);
        if (c.waitBeforeLoading)
            waitPastLastChange();
        TZavConfigXMLFast doc;
        doc.LoadFromFile(path);
        ASSERT_EQ(doc.ReadString(a, QString()), QStringLiteral("1")) << c.name;
        // FileReads counts how often the object read the file, so the difference shows whether
        // BeginUpdate read it again.
        const int reads = doc.FileReads();
        c.change(doc);
        doc.BeginUpdate();
        EXPECT_EQ(doc.FileReads() - reads, c.readAgain ? 1 : 0) << c.name;
        EXPECT_EQ(doc.ReadString(a, QString()), QString::fromLatin1(c.value)) << c.name;
        // The root's Version is 1.1 in every case, including the one whose in-memory delete was
        // dropped by the reading.
        EXPECT_EQ(doc.ReadValue(QString(), QStringLiteral("Version")), QStringLiteral("1.1")) << c.name;
        doc.EndUpdate();
    }
}

TEST_F(ConfigXmlTest, EqualValueStillSavesOutsideABracket)
{
    // The second write stores the value the object already holds. It must still save, because the
    // file was replaced by the skeleton in between.
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    doc.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    QFile::remove(path);
    WriteBytes(path, kSkeleton);
    doc.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_TRUE(ReadBytes(path).contains("<A>s1</A>"));
}

TEST_F(ConfigXmlTest, RefreshAfter599SecondsOfTimeOfDay)
{
    // ClockGuard makes ConfigClockNow settable through Set and restores it at scope end. Times are
    // in milliseconds.
    ClockGuard clock;
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    doc.WriteString(QStringLiteral("A"), QStringLiteral("old"));
    QByteArray changed = ReadBytes(path);
    changed.replace("sold", "snew");
    WriteBytes(path, changed);

    const qint64 loaded = ConfigClockNow();
    // Only the time of day counts. 86400 + 599 seconds is a whole day plus 599 s, which counts as
    // 599 s and so causes no reload. At 600 s the file is read again and shows the outside change.
    const struct { const char *name; qint64 secondsAfterLoad; const char *expected; } steps[] = {
        {"599 s after the load: no reload", 599, "old"},
        {"a whole day and 599 s: the day counts as none", 86400 + 599, "old"},
        {"600 s after the load: reload", 600, "new"},
    };
    for (const auto &step : steps) {
        ClockGuard::Set(loaded + step.secondsAfterLoad * 1000);
        EXPECT_EQ(doc.ReadString(QStringLiteral("A"), QString()), QString::fromUtf8(step.expected)) << step.name;
    }
}

TEST_F(ConfigXmlTest, BackupCopyOnlyForHvkFiles)
{
    TZavConfigXMLFast doc;
    // The extension is matched regardless of case: Upper.HVK gets the backup Upper.~hvk.
    doc.LoadFromFile(folder.File(QStringLiteral("Upper.HVK")));
    doc.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    // The backup holds the file as it was before each save: first the skeleton, then the content
    // with A equal to 1.
    EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("Upper.~hvk"))), kSkeleton);
    doc.WriteString(QStringLiteral("A"), QStringLiteral("2"));
    EXPECT_TRUE(ReadBytes(folder.File(QStringLiteral("Upper.~hvk"))).contains("<A>s1</A>"));

    TZavConfigXMLFast other;
    other.LoadFromFile(folder.File(QStringLiteral("plain.xml")));
    other.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    // A file that does not end in .hvk gets no backup under either name.
    EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("plain.~hvk"))));
    EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("plain.xml.~hvk"))));
}

TEST_F(ConfigXmlTest, ManyChildrenOfOneParentAreFoundInAnyOrderAndTheFirstOfANameWins)
{
    // Enough children for the lookup by name, and one name given twice: the first
    // element of a name is the key's, whatever was read before it.
    QByteArray content = "<?xml version=\"1.0\"?>\r\n<HALVREN>\r\n<S>\r\n";
    // Forty children K0 to K39, each holding its own number as text.
    for (int i = 0; i < 40; ++i)
        content += "<K" + QByteArray::number(i) + ">s" + QByteArray::number(i) + "</K" + QByteArray::number(i) + ">\r\n";
    const QByteArray unique = content + "</S>\r\n</HALVREN>\r\n";
    // Adds a second K20 after all the others. The first K20, with value "20", must still be the
    // one found.
    const QByteArray repeated = content + "<K20>ssecond</K20>\r\n</S>\r\n</HALVREN>\r\n";
    for (const QByteArray &file : {unique, repeated}) {
        WriteBytes(path, file);
        TZavConfigXMLFast doc;
        doc.LoadFromFile(path);
        // Up, down, jumps, and the neighbour of the last element.
        for (int i : {0, 1, 2, 39, 38, 37, 20, 21, 19, 20, 5, 39, 20, 40}) {
            const QString expected = i < 40 ? QString::number(i) : QStringLiteral("none");
            EXPECT_EQ(doc.ReadString(QStringLiteral("S\\K%1").arg(i), QStringLiteral("none")), expected) << i;
        }
        // A change drops what the lookups remembered.
        doc.WriteString(QStringLiteral("S\\K21"), QStringLiteral("new"));
        EXPECT_EQ(doc.ReadString(QStringLiteral("S\\K21"), QString()), QStringLiteral("new"));
        // A neighbouring key is still found after the change.
        EXPECT_EQ(doc.ReadString(QStringLiteral("S\\K22"), QString()), QStringLiteral("22"));
    }
}

TEST_F(ConfigXmlTest, ADocumentThatIsItsBackupsSecondNameGetsABackupOfItsOwn)
{
    // A save stopped after its backup step can leave the document and its backup as
    // one file with two names; the next save must part them and leave nothing else.
    const QString backup = folder.File(QStringLiteral("Zav.~hvk"));
    WriteBytes(path, kSkeleton);
    // The hard link makes the backup name and the document one file.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()), 0);
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    doc.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    // After two saves the backup holds the content of the first save and the document that of the
    // second. This shows the two names were parted into two files.
    doc.WriteString(QStringLiteral("A"), QStringLiteral("2"));
    EXPECT_TRUE(ReadBytes(path).contains("<A>s2</A>"));
    EXPECT_TRUE(ReadBytes(backup).contains("<A>s1</A>"));
    // Only the two names remain. No temporary or extra file is left in the folder.
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({QStringLiteral("Zav.hvk"), QStringLiteral("Zav.~hvk")}));
}

TEST_F(ConfigXmlTest, ADocumentReachedThroughALinkIsSavedInTheFileItLeadsTo)
{
    // The link stays a link; the real file gets the new content, and its backup and
    // temporary file sit beside it, not beside the link.
    const QString real = folder.File(QStringLiteral("data/real.hvk"));
    const QString linked = folder.File(QStringLiteral("app/Zav.hvk"));
    TZavConfigXMLFast init;
    init.LoadFromFile(real);
    init.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    QDir().mkpath(folder.File(QStringLiteral("app")));
    ASSERT_TRUE(QFile::link(real, linked));
    const QByteArray before = ReadBytes(real);

    TZavConfigXMLFast doc;
    doc.LoadFromFile(linked);
    doc.WriteString(QStringLiteral("A"), QStringLiteral("2"));
    // The link still leads to the real file, which holds the new content.
    EXPECT_EQ(QFileInfo(linked).symLinkTarget(), real);
    EXPECT_TRUE(ReadBytes(real).contains("<A>s2</A>"));
    // The backup beside the real file holds the content from before this save.
    EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("data/real.~hvk"))), before);
    // Nothing but the link itself appears in the link's folder.
    EXPECT_EQ(QDir(folder.File(QStringLiteral("app"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Zav.hvk")});
}

TEST_F(ConfigXmlTest, DeclaredEncodingsAreDecodedAndSavedAsUtf8WithoutLoss)
{
    const struct {
        const char *name;
        QByteArray declaration;
        QByteArray value;
        const char *expected; // UTF-8
    } cases[] = {
        {"windows-1252", "encoding=\"windows-1252\"", "\x80 \xE4\x9F", "€ äŸ"},
        {"ISO-8859-15", "encoding='ISO-8859-15'", "\xA4\xBD", "€œ"},
        {"ISO-8859-1", "encoding=\"iso-8859-1\"", "\xE4\xA4", "ä¤"},
        {"KOI8-R", "encoding=\"KOI8-R\"", "\xC1\xC2", "аб"},
        {"UTF-8 with a stray 8-bit byte", "encoding=\"UTF-8\"", "\xC3\xA4 \xE4", "ä ä"},
        {"no encoding named, stray byte", "", "\x80", "€"},
        {"UTF-16 named in an 8-bit file", "encoding=\"UTF-16\"", "\xC3\xA4", "ä"},
    };
    // Each case writes its own file with the value bytes after the "s" marker. The expected column
    // is the value's text once decoded.
    for (const auto &c : cases) {
        const QString file = folder.File(QString::fromUtf8(c.name) + QStringLiteral(".xml"));
        WriteBytes(file, "<?xml version=\"1.0\" " + c.declaration + "?>\r\n<HALVREN><A>s" + c.value + "</A></HALVREN>\r\n");
        TZavConfigXMLFast doc;
        doc.LoadFromFile(file);
        EXPECT_EQ(doc.ReadString(QStringLiteral("A"), QString()), QString::fromUtf8(c.expected)) << c.name;
        doc.WriteString(QStringLiteral("B"), QStringLiteral("x"));
        const QByteArray saved = ReadBytes(file);
        // Whatever the file declared, the save writes the declaration as UTF-8.
        EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << c.name;
        EXPECT_TRUE(saved.contains("<A>s" + QByteArray(c.expected) + "</A>")) << c.name << ": " << saved.toStdString();
        // No U+FFFD replacement character may appear, so no byte was lost in decoding.
        EXPECT_FALSE(saved.contains("\xEF\xBF\xBD")) << c.name;
    }
}

TEST_F(ConfigXmlTest, AnEncodingThatCannotBeDecodedFailsTheLoadAndKeepsTheFile)
{
    const struct {
        const char *name;
        QByteArray content;
        const char *error;
    } cases[] = {
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-no-such\"?><HALVREN><A>s\xE4</A></HALVREN>",
         "Unbekannte Zeichenkodierung \"x-no-such\""},
        {"bytes invalid in it", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><HALVREN><A>s\x81\x20</A></HALVREN>",
         "Die Datei enthält Bytes, die in der Zeichenkodierung \"Shift_JIS\" ungültig sind"},
        {"a sequence cut off at the end", "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><HALVREN><A>sa</A></HALVREN>\xA4",
         "Die Datei enthält Bytes, die in der Zeichenkodierung \"EUC-JP\" ungültig sind"},
    };
    for (const auto &c : cases) {
        WriteBytes(path, c.content);
        HookRecorder hooks;
        TZavConfigXMLFast doc;
        // The load raises a short message naming only the file. The details go to the hooks: the
        // reason first, then the full path.
        EXPECT_EQ(Message([&] { doc.LoadFromFile(path); }), QStringLiteral("Fehler in Datei: Zav.hvk")) << c.name;
        EXPECT_EQ(HookRecorder::errorLines, QStringList({QString::fromUtf8(c.error), path})) << c.name;
        // After a failed load there is no tree. The following EndUpdate therefore writes nothing
        // and the file keeps its bytes.
        EXPECT_FALSE(doc.HasTree()) << c.name;
        doc.EndUpdate();
        EXPECT_EQ(ReadBytes(path), c.content) << c.name;
    }
}

TEST_F(ConfigXmlTest, ANulCharacterInAValueIsDroppedAloneNotWhatFollowsIt)
{
    const QString nul(QChar(0));
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    // Each NUL character is removed on its own, and the text after it is kept.
    doc.WriteString(QStringLiteral("S"), QStringLiteral("ab") + nul + QStringLiteral("cd"));
    doc.WriteStringList(QStringLiteral("L"), {QStringLiteral("a") + nul + QStringLiteral("b"), QStringLiteral("c")});
    doc.WriteValue(QStringLiteral("V"), QStringLiteral("N"), QStringLiteral("x") + nul + QStringLiteral("y"));
    // Checked first in memory, then after Reload has read the saved file.
    for (const char *when : {"in memory", "after a reload"}) {
        EXPECT_EQ(doc.ReadString(QStringLiteral("S"), QString()), QStringLiteral("abcd")) << when;
        QStringList list;
        doc.ReadStringList(QStringLiteral("L"), list);
        EXPECT_EQ(list, QStringList({QStringLiteral("ab"), QStringLiteral("c")})) << when;
        EXPECT_EQ(doc.ReadValue(QStringLiteral("V"), QStringLiteral("N")), QStringLiteral("xy")) << when;
        // An attribute name containing a NUL finds nothing.
        EXPECT_EQ(doc.ReadValue(QStringLiteral("V"), QStringLiteral("N") + nul + QStringLiteral("x")), QString()) << when;
        doc.Reload();
    }
    ExpectLintClean(path);
}

TEST_F(ConfigXmlTest, ASaveThatCannotReachTheDiskRaisesWithTheFileName)
{
    const struct {
        const char *name;
        const char *file;
        bool removeFolder;
        const char *error; // %1: the file; empty: the save recreates the file
    } cases[] = {
        {"document with backup vanished", "a/Zav.hvk", false, "Datei %1 kann nicht geöffnet werden"},
        {"document without backup vanished", "b/Zav.xml", false, ""},
        {"folder of a document without backup vanished", "c/Zav.xml", true, "%1"},
        {"folder of a document with backup vanished", "d/Zav.hvk", true, "Datei %1 kann nicht geöffnet werden"},
    };
    // For a .hvk document the backup step opens the document first, so a vanished document raises.
    // A .xml document is written anew. If its folder vanished, the error text is just the path.
    for (const auto &c : cases) {
        const QString file = folder.File(QString::fromUtf8(c.file));
        TZavConfigXMLFast doc;
        doc.LoadFromFile(file);
        if (c.removeFolder)
            QDir(QFileInfo(file).path()).removeRecursively();
        else
            QFile::remove(file);
        const QString error = Message([&] { doc.WriteString(QStringLiteral("A"), QStringLiteral("kept")); });
        if (*c.error) {
            EXPECT_EQ(error, QString::fromUtf8(c.error).arg(file)) << c.name;
        } else {
            EXPECT_EQ(error, QStringLiteral("<no error>")) << c.name;
            EXPECT_TRUE(ReadBytes(file).contains("<A>skept</A>")) << c.name;
        }
    }
}

TEST_F(ConfigXmlTest, ReadOnlyDocumentIsLeftAlone)
{
    WriteBytes(path, kSkeleton);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    // A read-only document still takes changes in memory, but the file and its backup are never
    // written.
    EXPECT_TRUE(doc.IsReadOnly());
    doc.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_EQ(doc.ReadString(QStringLiteral("A"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ReadBytes(path), kSkeleton);
    EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("Zav.~hvk"))));
}

TEST_F(ConfigXmlTest, FileWithoutDeclarationIsNotParsedAndNeverEmptied)
{
    // Has no XML declaration, so it is not parsed.
    const QByteArray text = "just some text that is not xml at all <HALVREN/>";
    WriteBytes(path, text);
    HookRecorder hooks;
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    EXPECT_FALSE(doc.HasTree());
    EXPECT_EQ(doc.ReadString(QStringLiteral("A"), QStringLiteral("d")), QStringLiteral("d"));
    doc.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    // The write only reports through the hooks. The empty bracket after it does not write the file
    // either.
    EXPECT_EQ(HookRecorder::messages, QStringList{QStringLiteral("Entry cannot be added.")});
    doc.BeginUpdate();
    doc.EndUpdate();
    EXPECT_EQ(ReadBytes(path), text);
}

TEST_F(ConfigXmlTest, MalformedXmlReportsTheErrorListAndTheFileName)
{
    WriteBytes(path, "<?xml version=\"1.0\"?>\r\n<HALVREN><A>text</B></HALVREN>");
    HookRecorder hooks;
    TZavConfigXMLFast doc;
    EXPECT_EQ(Message([&] { doc.LoadFromFile(path); }), QStringLiteral("Fehler in Datei: Zav.hvk"));
    // The parser's description comes first and the full path last.
    ASSERT_EQ(HookRecorder::errorLines.size(), 2);
    EXPECT_EQ(HookRecorder::errorLines.last(), path);
    EXPECT_FALSE(doc.HasTree());
    doc.EndUpdate();
    EXPECT_EQ(ReadBytes(path), "<?xml version=\"1.0\"?>\r\n<HALVREN><A>text</B></HALVREN>");
}

TEST_F(ConfigXmlTest, CompressedAndForeignEncodedFilesLoad)
{
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN><A>sz</A></HALVREN>";
    const QByteArray zlibBytes = qCompress(xml).mid(4); // qCompress prefixes the length
    // A raw zlib stream with no length prefix must load like plain XML.
    WriteBytes(path, zlibBytes);
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    EXPECT_EQ(doc.ReadString(QStringLiteral("A"), QString()), QStringLiteral("z"));

    // gzip through zlib's own writer
    const QString gzPath = folder.File(QStringLiteral("g.hvk"));
    // A gzip file written through zlib's own gz functions.
    gzFile gz = gzopen(QFile::encodeName(gzPath).constData(), "wb");
    gzwrite(gz, xml.constData(), unsigned(xml.size()));
    gzclose(gz);
    TZavConfigXMLFast gzDoc;
    gzDoc.LoadFromFile(gzPath);
    EXPECT_EQ(gzDoc.ReadString(QStringLiteral("A"), QString()), QStringLiteral("z"));

    const QString bomPath = folder.File(QStringLiteral("bom.hvk"));
    // A UTF-8 byte order mark in front of the declaration.
    WriteBytes(bomPath, "\xEF\xBB\xBF" + xml);
    TZavConfigXMLFast bomDoc;
    bomDoc.LoadFromFile(bomPath);
    EXPECT_EQ(bomDoc.ReadString(QStringLiteral("A"), QString()), QStringLiteral("z"));

    const QString latinPath = folder.File(QStringLiteral("latin.hvk"));
    WriteBytes(latinPath, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><HALVREN><A>s\xE4</A></HALVREN>");
    TZavConfigXMLFast latinDoc;
    latinDoc.LoadFromFile(latinPath);
    EXPECT_EQ(latinDoc.ReadString(QStringLiteral("A"), QString()), QString::fromUtf8("ä"));

    const QString brokenGz = folder.File(QStringLiteral("broken.hvk"));
    // Half of a zlib stream cannot be inflated, so the load raises with the file's name.
    WriteBytes(brokenGz, zlibBytes.left(zlibBytes.size() / 2));
    HookRecorder hooks;
    TZavConfigXMLFast brokenDoc;
    EXPECT_EQ(Message([&] { brokenDoc.LoadFromFile(brokenGz); }), QStringLiteral("Fehler in Datei: broken.hvk"));
}

TEST_F(ConfigXmlTest, CommentsAndCdataSurviveAndAreNoValue)
{
    // The comment before the root and the CDATA and comment inside A are kept as they stand. They
    // add nothing to A's value, and LF line ends become CRLF when the file is saved.
    WriteBytes(path, "<?xml version=\"1.0\"?>\n<!-- head -->\n<HALVREN Version=\"1.1\">\n<A>sx<![CDATA[ignored]]><!-- c --></A>\n</HALVREN>\n");
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    EXPECT_EQ(doc.ReadString(QStringLiteral("A"), QString()), QStringLiteral("x"));
    doc.WriteString(QStringLiteral("B"), QStringLiteral("y"));
    const QByteArray bytes = ReadBytes(path);
    EXPECT_TRUE(bytes.contains("<!-- head -->\r\n<HALVREN")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("<A>sx<![CDATA[ignored]]><!-- c --></A>\r\n<B>sy</B>\r\n</HALVREN>")) << bytes.toStdString();
    ExpectLintClean(path);
}

TEST_F(ConfigXmlTest, VersionAttributes)
{
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    // The skeleton's root has Version 1.1. The two writes that follow set root attributes, stored
    // with ProgVersion first in ordinal order.
    EXPECT_DOUBLE_EQ(doc.ReadVersion(), 1.1);
    doc.WriteVersion(2.5);
    doc.WriteProgVersion(QStringLiteral("7.0.1"));
    EXPECT_TRUE(ReadBytes(path).contains("<HALVREN ProgVersion=\"7.0.1\" Version=\"2.5\">"));
    WriteBytes(path, "<?xml version=\"1.0\"?><HALVREN Version=\"3,5\"/>");
    doc.Reload();
    // A comma is accepted as the decimal separator, and a root without Version reads as 1.0.
    EXPECT_DOUBLE_EQ(doc.ReadVersion(), 3.5);
    WriteBytes(path, "<?xml version=\"1.0\"?><HALVREN/>");
    doc.Reload();
    EXPECT_DOUBLE_EQ(doc.ReadVersion(), 1.0);
}

TEST_F(ConfigXmlTest, MissingFolderIsCreatedForANewFile)
{
    const QString deep = folder.File(QStringLiteral("a/b/c.hvk"));
    TZavConfigXMLFast doc;
    // The missing folders a and b are created together with the new file.
    doc.LoadFromFile(deep);
    EXPECT_EQ(ReadBytes(deep), kSkeleton);
}

} // namespace

namespace {

TEST(ConfigXmlSave, KeepsOwnerAndPermissionsOfTheDocument)
{
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("Zav.hvk"));
    WriteBytes(path, kSkeleton);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    doc.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_TRUE(ReadBytes(path).contains("<A>s1</A>"));
    // Under 0x7077, Qt's owner, group and other permission bits remain, without the bits it
    // reports for the current user. Only the bits set before the save may be left.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

TEST(ConfigXmlSave, ADocumentRewrittenByTheAdministratorStaysItsUsers)
{
    // Skips the test unless it runs as the administrator.
    QX_REQUIRE_ROOT("needs root to save a document that another user owns");
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("Zav.hvk"));
    WriteBytes(path, kSkeleton);
    // Gives the file to user and group 65534, so the saving process is not its owner.
    ASSERT_EQ(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("65534:65534"), path}), 0);
    TZavConfigXMLFast doc;
    doc.LoadFromFile(path);
    doc.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_TRUE(ReadBytes(path).contains("<A>s1</A>"));
    // The owner is the same after the save, even if the save put a new file in place.
    EXPECT_EQ(QFileInfo(path).ownerId(), 65534u);
}

} // namespace
