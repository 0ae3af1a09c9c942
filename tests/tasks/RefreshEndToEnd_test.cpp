// The configuration refresh through the real updater, unattended (as root): the update
// record, the plugin registrations and the seal in the host's real document, and the
// outcomes that must leave the document alone.
#include "app/EndToEndFixture.h"
#include "config/TZavConfigExe.h"
#include "tasks/PluginTestSupport.h"
#include "text/translation/Translation.h"

#include <QDate>

using namespace plugintest;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// Runs the real updater as root on staged files and a job file, then checks the host's
// configuration document: the merged update list, the date, plugin IDs and versions, the seal
// verified by qxconfig, the saved copy and the run log. Each test writes the document, stages
// files, writes the job with WriteRefreshJob and calls RunUpdater. A test that runs it again calls
// StageUpdater first. Outcomes that fail or roll back must leave the document unchanged byte for
// byte.
class RefreshEndToEnd : public EndToEndFixture
{
protected:
    QString document = host + QStringLiteral("/Zav.hvk");
    QString temp = root.File(QStringLiteral("tmp"));
    // TMPDIR points into the test's root, so the updater's temporary files land in temp, which a
    // successful run must leave empty.
    testsupport::EnvGuard tmpdir{"TMPDIR", QFile::encodeName(root.File(QStringLiteral("tmp")))};

    void SetUp() override
    {
        if (!testsupport::RunningAsRoot())
            GTEST_SKIP() << "the unattended mode needs the updater to run as root";
        EndToEndFixture::SetUp();
        QDir().mkpath(temp);
    }

    // A job for the host program with no process to wait for (process 1 is no host).
    void WriteRefreshJob(const QString &updateNumber)
    {
        // USEHVK names the document to refresh and UPDATENR the update number to merge into its
        // list.
        const QString job = QStringLiteral("[COMMON]\r\nORGEXECAPTION=Testkatalog\r\nORGEXE=%1\r\nORGPARAM=\r\n"
                                           "USEHVK=%2\r\nLANGUAGE=DE\r\nPROGID=1\r\nUPDATENR=%3\r\n")
                                .arg(hostProgram, document, updateNumber);
        WriteBytes(stage + QStringLiteral("/qx_update.ini"), job.toUtf8());
    }

    // Every run deletes the staged updater with the other staged files (and the emptied
    // staging folder).
    void StageUpdater()
    {
        QDir().mkpath(stage);
        if (!QFile::exists(updater)) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(QX_BIN_DIR "/qxupdater"), updater));
            // The copy takes over the source's permissions, so the staged updater stays
            // executable.
            QFile::setPermissions(updater, QFile::permissions(QStringLiteral(QX_BIN_DIR "/qxupdater")));
        }
    }

    static int QxConfig(const QStringList &arguments)
    {
        QProcess tool;
        tool.start(QStringLiteral(QX_BIN_DIR "/qxconfig"), arguments);
        // A tool still running after 60 seconds, or one that crashed, yields -1, which no check
        // accepts.
        if (!tool.waitForFinished(60000))
            return -1;
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    QStringList UpdateList() const
    {
        TZavConfigExe config;
        config.LoadFromFile(document, true);
        QStringList list;
        config.ReadStringList(QStringLiteral("TARVIK\\Update\\UpdateList"), list);
        return list;
    }
};

TEST_F(RefreshEndToEnd, ASuccessfulUpdateRecordsItselfRenewsThePluginsAndSealsTheDocument)
{
    WriteBytes(document, HostDocument({"Viewer3D", "search"}));
    const QByteArray before = ReadBytes(document);
    QMap<QString, QString> unchanged = KeySnapshot(document);
    Install("search.so", "search plugin 1");
    Stage("search.so", "search plugin 2");
    Stage("lib/catalog.so", "catalogue 2");
    WriteZip(stage + QStringLiteral("/halvren_plugin_viewer3d.jar"),
             {{kInfoEntry, InfoDocument(QStringLiteral("Viewer3D"), true, {{"Version", "s3.0"}})}});
    WriteRefreshJob(QStringLiteral("11;9"));

    ASSERT_EQ(RunUpdater(), 0);

    EXPECT_EQ(UpdateList(), (QStringList{"10", "11", "9"}));
    QMap<QString, QString> keys = KeySnapshot(document);
    EXPECT_EQ(keys.take(QStringLiteral("Security\\CatalogLastUpdateDate")),
              QStringLiteral("0:") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    // The search plugin's ID is Crc of the staged content, not of the installed one.
    EXPECT_EQ(keys.take(QStringLiteral("Security\\Plugin\\Plug2\\PluginID")), QStringLiteral("0:") + Crc("search plugin 2"));
    // The Viewer3D version is taken from the info document inside the staged jar.
    EXPECT_EQ(keys.take(QStringLiteral("Security\\Plugin\\Plug1\\JavaViewerPlugin\\Version")), QStringLiteral("0:3.0"));
    EXPECT_EQ(QxConfig({"verify", document, "Security"}), 0);
    EXPECT_TRUE(SealsFit(document));
    // These three keys change with the refresh; every other key present before must keep its
    // value. keys.value returns an empty text for a key that is gone, so a vanished key also
    // fails.
    for (const QString &changed : QStringList{"TARVIK\\Update\\UpdateList", "Security", "Security\\Plugin\\Plug2\\PluginID"})
        unchanged.remove(changed);
    for (auto it = unchanged.cbegin(); it != unchanged.cend(); ++it)
        EXPECT_EQ(keys.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_TRUE(ReadBytes(document).contains("<!-- settings of the catalogue -->"));
    EXPECT_TRUE(QFile::exists(host + QStringLiteral("/Zav.~hvk")));
    EXPECT_NE(ReadBytes(host + QStringLiteral("/Zav.~hvk")), before) << "the second refresh saved the first one's result";
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(RunLogLines().count(TranslateText("!!Konfiguration wird aktualisiert")), 2)
        << "once before the installers, once to record the update";
}

TEST_F(RefreshEndToEnd, UpdateNumbersOfTheJobAreMergedIntoTheList)
{
    // Each case starts from the default document, which stores 10 and 9. Order is ordinal: in b;B,
    // B (66) sorts before b (98), both after the digits; a leading separator adds an empty entry
    // that sorts first.
    const struct
    {
        const char *updateNumber;
        QStringList expected;
    } cases[] = {
        {"11;9", {"10", "11", "9"}},
        {"12;", {"10", "12", "9"}},
        {"12,", {"10", "12", "9"}},
        {";12", {"", "10", "12", "9"}},
        {" 12", {" 12", "10", "9"}},
        {"b;B", {"10", "9", "B", "b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.updateNumber);
        WriteBytes(document, HostDocument({}));
        StageUpdater();
        WriteRefreshJob(QString::fromUtf8(c.updateNumber));

        ASSERT_EQ(RunUpdater(), 0);

        EXPECT_EQ(UpdateList(), c.expected);
        EXPECT_EQ(QxConfig({"verify", document, "Security"}), 0);
    }
}

TEST_F(RefreshEndToEnd, AMissingDocumentIsCreatedAndACompressedOneIsWrittenBackPlain)
{
    WriteRefreshJob(QStringLiteral("3"));
    ASSERT_EQ(RunUpdater(), 0);
    EXPECT_EQ(UpdateList(), QStringList{"3"});
    EXPECT_EQ(QxConfig({"verify", document, "Security"}), 0);

    // The second run starts from a gzip-compressed document, which comes back as plain XML; 4
    // merges with the stored 10 and 9.
    WriteBytes(document, Gzip(HostDocument({})));
    StageUpdater();
    WriteRefreshJob(QStringLiteral("4"));

    ASSERT_EQ(RunUpdater(), 0);

    EXPECT_TRUE(ReadBytes(document).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_EQ(UpdateList(), (QStringList{"10", "4", "9"}));
}

TEST_F(RefreshEndToEnd, ARolledBackUpdateIsNotRecorded)
{
    WriteBytes(document, HostDocument({"search"}));
    const QByteArray before = ReadBytes(document);
    // A folder at the place of the staged b.dll makes the installation fail, so the updater rolls
    // back and exits with 1.
    Install("b.dll/inner.txt", "a folder where the file belongs");
    Stage("search.so", "search plugin 2");
    Stage("b.dll", "new b");
    WriteRefreshJob(QStringLiteral("11"));

    ASSERT_EQ(RunUpdater(), 1);

    // Nothing was recorded: the document is unchanged, no saved copy exists and the refresh
    // message never reached the log.
    EXPECT_EQ(ReadBytes(document), before);
    EXPECT_FALSE(QFile::exists(host + QStringLiteral("/Zav.~hvk")));
    EXPECT_FALSE(RunLogLines().contains(TranslateText("!!Konfiguration wird aktualisiert")));
}

TEST_F(RefreshEndToEnd, ADocumentThatCannotBeParsedEndsInTheErrorOutcomeAndStaysByteForByte)
{
    // The Security element is never closed, so the document cannot be parsed.
    const QByteArray broken = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN Version=\"1.1\">\r\n<Security>\r\n";
    WriteBytes(document, broken);
    Stage("lib/catalog.so", "catalogue 2");
    WriteRefreshJob(QStringLiteral("11"));

    EXPECT_EQ(RunUpdater(), 1);

    EXPECT_EQ(ReadBytes(document), broken);
    EXPECT_FALSE(QFile::exists(host + QStringLiteral("/Zav.~hvk")));
    const QStringList log = RunLogLines();
    // filter keeps lines that contain the text, so a prefix such as [E] does not stop the match.
    EXPECT_TRUE(log.filter(TranslateText("!!Fehler in Datei:") + QStringLiteral(" Zav.hvk")).size() >= 1)
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("[E] " + TranslateText("!!Update mit Fehler beendet")));
}

} // namespace
