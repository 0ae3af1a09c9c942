// The configuration refresh in-process, against real documents: the update record, the
// plugin registration it drives, and documents it must leave alone.
#include "update/RecordingReporter.h"
#include "config/TZavConfigExe.h"
#include "tasks/PluginTestSupport.h"
#include "tasks/RefreshConfiguration.h"
#include "text/translation/Translation.h"

#include <QDate>
#include <QDir>

using namespace plugintest;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// Runs RefreshConfiguration in-process against configuration documents the tests write, then reads
// them back through TZavConfigExe and key snapshots. SetUp fills RefreshSettings from the
// HostFolderTest folders. Each test writes a document, calls Refresh with the staged files and a
// step, and checks the stored update list, date, plugin ID, seals, the saved copy Zav.~hvk and the
// reporter's messages. A document the refresh cannot handle must raise and stay unchanged, with no
// saved copy.
const QString kUpdateList = QStringLiteral("TARVIK\\Update\\UpdateList");
const QString kDate = QStringLiteral("Security\\CatalogLastUpdateDate");

// Loads the document from disk into a new TZavConfigExe and returns the list under kUpdateList, so
// each check sees what the refresh wrote and not any state it kept.
QStringList StoredUpdateList(const QString &document)
{
    TZavConfigExe config;
    config.LoadFromFile(document, true);
    QStringList list;
    config.ReadStringList(kUpdateList, list);
    return list;
}

class RefreshConfigurationTest : public HostFolderTest
{
protected:
    RefreshSettings settings;
    RecordingReporter reporter;

    void SetUp() override
    {
        HostFolderTest::SetUp();
        settings.hostProgram = host + QStringLiteral("/catalog");
        settings.stagingFolder = stage;
        settings.configurationFile = document;
    }

    // Each test passes only the staged files, named relative to the staging folder, and the step;
    // the settings and reporter are the fixture's.
    void Refresh(const QStringList &staged, RefreshStep step) { RefreshConfiguration(settings, reporter, staged, step); }
};

TEST_F(RefreshConfigurationTest, UpdateNumbersAreMergedInOrdinalOrderWithoutDuplicates)
{
    // Each case rewrites the document, so no case sees another's list. The merge is ordinal: with
    // 10 and 9 stored and 11;9 given, the second 9 is dropped and 10, 11, 9 sort as text, so 10
    // comes before 9 and 11.
    const struct
    {
        const char *name;
        QString stored;      // list text of the document, "l" first; null: no list stored
        QString updateNumber;
        QStringList expected;
    } cases[] = {
        {"a number already recorded is not repeated", "ls10|s9", "11;9", {"10", "11", "9"}},
        {"commas separate like semicolons", "ls10|s9", "9,12", {"10", "12", "9"}},
        {"a trailing semicolon adds nothing", "ls10", "12;", {"10", "12"}},
        {"a trailing comma adds nothing", "ls10", "12,", {"10", "12"}},
        {"a leading separator adds an empty entry", "ls10", ";12", {"", "10", "12"}},
        {"a leading blank is kept", "ls10", " 12", {" 12", "10"}},
        {"letter case makes a difference", "lsA1", "a1;A1", {"A1", "a1"}},
        {"no update number rewrites the stored list sorted and without duplicates", "ls9|s10|s9", "", {"10", "9"}},
        {"no list stored yet", QString(), "7", {"7"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A case without a list writes sNoList, which does not start with l, so the document holds
        // no update list and the result is only the new number.
        WriteBytes(document, HostDocument({}, QStringLiteral("0"), c.stored.isNull() ? QStringLiteral("sNoList") : c.stored));
        settings.updateNumber = c.updateNumber;

        Refresh({}, RefreshStep::RenewPluginsAndRecordUpdate);

        EXPECT_EQ(StoredUpdateList(document), c.expected);
        EXPECT_TRUE(SealsFit(document));
    }
}

TEST_F(RefreshConfigurationTest, RecordingTheUpdateKeepsEveryOtherKeyAndCommentAndSealsTheSection)
{
    WriteBytes(document, HostDocument({"Foo", "Bar"}));
    // The saved copy Zav.~hvk is later compared with these bytes, the document as it was before
    // this refresh.
    const QByteArray before = ReadBytes(document);
    const QMap<QString, QString> keysBefore = KeySnapshot(document);
    WriteBytes(stage + QStringLiteral("/Bar.so"), "bar 2");
    WriteBytes(host + QStringLiteral("/Bar.so"), "bar 2");
    settings.updateNumber = QStringLiteral("11;9");

    Refresh({QStringLiteral("Bar.so")}, RefreshStep::RenewPluginsAndRecordUpdate);

    EXPECT_EQ(reporter.Texts(), QStringList{TranslateText("!!Konfiguration wird aktualisiert")});
    EXPECT_EQ(settings.updateNumber, QStringLiteral("11;9")) << "the job's number is read, never changed";
    QMap<QString, QString> keys = KeySnapshot(document);
    // 11;9 merges with the stored 10 and 9 into the ordinal order 10, 11, 9.
    EXPECT_EQ(keys.take(kUpdateList), QStringLiteral("3:s10|s11|s9"));
    // The date key holds today as yyyyMMdd, so this check fails if the clock passes midnight
    // during the test.
    EXPECT_EQ(keys.take(kDate), S(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    EXPECT_NE(keys.take(QStringLiteral("Security\\Plugin\\Plug2\\PluginID")), S("OLD"));
    EXPECT_FALSE(keys.take(QStringLiteral("Security\\Pruefsumme")).isEmpty());
    // take removes each checked key, so what is left can be compared as a whole.
    EXPECT_TRUE(keys.take(QStringLiteral("Security")).startsWith(QStringLiteral(" [PruefsummeINET|")));
    // Only these three keys are expected to change; every other key must keep its value, and none
    // may appear or vanish.
    QMap<QString, QString> unchanged = keysBefore;
    unchanged.remove(kUpdateList);
    unchanged.remove(QStringLiteral("Security\\Plugin\\Plug2\\PluginID"));
    unchanged.remove(QStringLiteral("Security"));
    EXPECT_EQ(keys, unchanged) << "every other key keeps its value and named values";
    EXPECT_TRUE(ReadBytes(document).contains("<!-- settings of the catalogue -->"));
    EXPECT_EQ(ReadBytes(host + QStringLiteral("/Zav.~hvk")), before);
    EXPECT_TRUE(SealsFit(document));
    EXPECT_EQ(TempContent(), QStringList());
}

TEST_F(RefreshConfigurationTest, WithoutTheRecordOnlyThePluginsAreRenewed)
{
    WriteBytes(document, HostDocument({"Foo"}));
    settings.updateNumber = QStringLiteral("11");

    Refresh({}, RefreshStep::RenewPlugins);

    const QMap<QString, QString> keys = KeySnapshot(document);
    // The document's keys equal those of the saved copy, so RenewPlugins wrote no key, although an
    // update number is set.
    EXPECT_EQ(keys, KeySnapshot(host + QStringLiteral("/Zav.~hvk"))) << "nothing changed";
    EXPECT_FALSE(keys.contains(kDate));
    EXPECT_FALSE(keys.contains(QStringLiteral("Security\\Pruefsumme")));
}

TEST_F(RefreshConfigurationTest, WithoutAConfigurationDocumentNothingHappens)
{
    settings.configurationFile.clear();
    settings.updateNumber = QStringLiteral("1;2");

    Refresh({}, RefreshStep::RenewPluginsAndRecordUpdate);

    EXPECT_TRUE(reporter.lines.isEmpty());
    EXPECT_EQ(QDir(host).entryList(QDir::Files), QStringList());
}

TEST_F(RefreshConfigurationTest, AMissingDocumentIsCreatedAndACompressedOneWrittenBackPlain)
{
    settings.updateNumber = QStringLiteral("5");
    Refresh({}, RefreshStep::RenewPluginsAndRecordUpdate);
    EXPECT_EQ(StoredUpdateList(document), QStringList{"5"});
    EXPECT_TRUE(SealsFit(document));

    const QByteArray plain = HostDocument({"Foo"});
    WriteBytes(document, Gzip(plain));
    Refresh({}, RefreshStep::RenewPluginsAndRecordUpdate);
    const QByteArray written = ReadBytes(document);
    EXPECT_TRUE(written.startsWith("<?xml")) << written.left(20).toHex().toStdString();
    // The document holding 5 was overwritten, so the stored 10 and 9 merge with 5 alone, giving
    // 10, 5, 9.
    EXPECT_EQ(StoredUpdateList(document), (QStringList{"10", "5", "9"}));
}

TEST_F(RefreshConfigurationTest, ADocumentItCannotWriteToRaisesAndStaysByteForByte)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"malformed XML", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN Version=\"1.1\">\r\n<Security>\r\n"},
        {"no XML declaration", "HALVREN configuration, but not as XML\r\n"},
        {"an empty file", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(document, c.bytes);
        // The saved copy is removed before each case, so the final check cannot see one left by an
        // earlier case.
        QFile::remove(host + QStringLiteral("/Zav.~hvk"));
        settings.updateNumber = QStringLiteral("11");

        QString error;
        // The exception is caught rather than checked with EXPECT_THROW so its message can be
        // compared; an empty error means nothing was raised.
        try {
            Refresh({}, RefreshStep::RenewPluginsAndRecordUpdate);
        } catch (const HVException &e) {
            error = e.WideMessage();
        }

        EXPECT_EQ(error, TranslateText("!!Fehler in Datei:") + QStringLiteral(" Zav.hvk"));
        EXPECT_EQ(ReadBytes(document), c.bytes);
        EXPECT_FALSE(QFile::exists(host + QStringLiteral("/Zav.~hvk")));
    }
}

TEST_F(RefreshConfigurationTest, TenThousandUpdateNumbersAreRecordedInOrder)
{
    QStringList stored;
    // 7919 and 10007 are prime and i stays below 10007, so i * 7919 % 10007 gives 10000 distinct
    // numbers from 0 to 10006 in scrambled order; for i = 2 it is 15838 - 10007 = 5831.
    for (int i = 0; i < 10000; ++i)
        stored.append(QString::number(i * 7919 % 10007));
    QString listText = QStringLiteral("l");
    // Builds the list text as l, then s before the first entry and |s before each further one:
    // ls0|s7919|s5831 and so on.
    for (const QString &entry : stored)
        listText += (listText.size() > 1 ? QStringLiteral("|s") : QStringLiteral("s")) + entry;
    WriteBytes(document, HostDocument({}, QStringLiteral("0"), listText));
    // 0 is already stored from i = 0 and x is new. 10006 may or may not be stored already;
    // expected is built with sort and unique, so it appears once either way.
    settings.updateNumber = QStringLiteral("0;10006;x");

    Refresh({}, RefreshStep::RenewPluginsAndRecordUpdate);

    QStringList expected = stored + QStringList{"10006", "x"};
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(StoredUpdateList(document), expected);
}

} // namespace
