// Viewer plugin registration against real documents, staged files and plugin archives.
#include "common/HVException.h"
#include "support/OtherProcess.h"
#include "config/TZavConfigExe.h"
#include "tasks/ConfigUpdateBracket.h"
#include "tasks/PluginTestSupport.h"
#include "tasks/ViewerPlugins.h"

#include <QDir>

using namespace plugintest;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// Builds a registration key path; for example, PluginKey(2, "PluginID") gives
// "Security\\Plugin\\Plug2\\PluginID".
QString PluginKey(int n, const char *child)
{
    return QStringLiteral("Security\\Plugin\\Plug%1\\%2").arg(n).arg(QLatin1String(child));
}

class ViewerPluginsTest : public HostFolderTest
{
protected:
    // A staged file as it is after the copy step: in the staging and in the host folder.
    void StageFile(const QString &relative, const QByteArray &bytes)
    {
        WriteBytes(stage + '/' + relative, bytes);
        // Registration reads the host folder copy. Writing only the staging copy, as one case
        // does, leaves a file uninstalled.
        WriteBytes(host + '/' + relative, bytes);
    }
    // Builds the archive in the staging folder, copies its exact bytes to the host folder, and
    // returns them so a test can compare an identifier with their Crc.
    QByteArray StageArchive(const QString &relative, const QByteArray &info)
    {
        WriteZip(stage + '/' + relative, {{kInfoEntry, info}});
        const QByteArray bytes = ReadBytes(stage + '/' + relative);
        WriteBytes(host + '/' + relative, bytes);
        return bytes;
    }

    void Register(const QStringList &staged)
    {
        TZavConfigExe config;
        config.LoadFromFile(document, true);
        // Registration runs inside the update bracket. It gets the host folder with a trailing
        // separator and the staged files as paths relative to the staging folder.
        InUpdateBracket(config, [&] { RegisterViewerPlugins(config, host + '/', stage, staged); });
    }
};

TEST(PluginArchiveNames, OnlyTopLevelJarsWithThePrefixAreArchives)
{
    // Prefix and extension match in any letter case, and the name after the prefix may be empty. A
    // name ending in _translations, another extension, a subfolder or a missing .jar is not an
    // archive.
    const struct
    {
        const char *path;
        bool archive;
    } cases[] = {
        {"halvren_plugin_viewer.jar", true},
        {"HALVREN_PLUGIN_Foo.JAR", true},
        {"halvren_plugin_.jar", true},
        {"halvren_plugin_foo_translations.jar", false},
        {"HALVREN_PLUGIN_FOO_TRANSLATIONS.JAR", false},
        {"halvren_plugin_foo.jar.bak", false},
        {"halvren_plugin_foo.zip", false},
        {"plugins/halvren_plugin_foo.jar", false},
        {"halvren_plugin", false},
        {"viewer.jar", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsPluginArchive(QString::fromUtf8(c.path)), c.archive) << c.path;
}

TEST_F(ViewerPluginsTest, WhichStagedFilesRenewWhichRegistration)
{
    struct Staged
    {
        QString path;
        QByteArray bytes = {}; // a plain file's content
        QByteArray info = {};  // an archive's information document (empty: a plain file)
        bool installed = true;
    };
    struct Case
    {
        const char *name;
        QStringList registered;
        QList<Staged> staged;
        // Key -> expected snapshot text; empty text: the key must not exist.
        QList<QPair<QString, QString>> expected;
    };
    // The stored Version drops the leading letter and becomes 2.0.
    const QByteArray namingFoo = InfoDocument(QStringLiteral("Foo"), true, {{"Version", "s2.0"}});
    // A plain file renews the entry named by its base name, without folder and extension, in exact
    // letter case; the last of several wins. An archive naming a registered plugin writes only its
    // values under JavaViewerPlugin and leaves PluginID alone, and one naming an unregistered
    // plugin writes nothing. Other archives count as plain files named by their file name. The
    // nine bytes "123456789" give the CRC-32 check value CBF43926, padded with zeros to 32 hex
    // digits.
    const QList<Case> cases = {
        {"the last of several files of one plugin wins",
         {"Foo"},
         {{"Foo.dll", "library"}, {"help/Foo.chm", "help pages"}},
         {{PluginKey(1, "PluginID"), S(Crc("help pages"))}}},
        {"the nine check bytes give the standard check value",
         {"Foo"},
         {{"Foo.dll", "123456789"}},
         {{PluginKey(1, "PluginID"), S("000000000000000000000000CBF43926")}}},
        {"names match in their exact letter case",
         {"Foo"},
         {{"foo.dll", "library"}},
         {{PluginKey(1, "PluginID"), S("OLD")}, {"Security\\Pruefsumme", ""}}},
        {"an archive of a registered plugin brings its values",
         {"Bar", "Foo"},
         {{"HALVREN_PLUGIN_Foo.JAR", {}, namingFoo}},
         {{PluginKey(2, "PluginID"), S("OLD")},
          {PluginKey(2, "JavaViewerPlugin\\Version"), S("2.0")},
          {PluginKey(2, "JavaViewerPlugin\\ClassicPluginName"), S("Foo")},
          {PluginKey(2, "JavaViewerPlugin\\SecurityPlugin"), "2:True"},
          {PluginKey(1, "JavaViewerPlugin"), ""}}},
        {"an archive naming an unregistered plugin writes nothing, not even for its own name",
         {"halvren_plugin_bar"},
         {{"halvren_plugin_bar.jar", {}, InfoDocument(QStringLiteral("Unknown"), true)}},
         {{PluginKey(1, "PluginID"), S("OLD")}, {PluginKey(1, "JavaViewerPlugin"), ""}, {"Security\\Pruefsumme", ""}}},
        {"an archive without SecurityPlugin is registered by its file name",
         {"halvren_plugin_nosec"},
         {{"halvren_plugin_nosec.jar", {}, InfoDocument(QStringLiteral("Foo"), false)}},
         {{PluginKey(1, "PluginID"), "archive"}, {PluginKey(1, "JavaViewerPlugin"), ""}}},
        {"an archive in a subfolder is an ordinary file",
         {"Foo", "halvren_plugin_sub"},
         {{"plugins/halvren_plugin_sub.jar", {}, namingFoo}},
         {{PluginKey(1, "JavaViewerPlugin"), ""}, {PluginKey(2, "PluginID"), "archive"}}},
        {"a translations archive is an ordinary file",
         {"halvren_plugin_foo_translations"},
         {{"halvren_plugin_foo_translations.jar", {}, namingFoo}},
         {{PluginKey(1, "PluginID"), "archive"}}},
        {"a plugin whose file is not installed keeps its registration",
         {"Foo"},
         {{"Foo.dll", "library", {}, false}},
         {{PluginKey(1, "PluginID"), S("OLD")}, {"Security\\Pruefsumme", ""}}},
        {"a file name that is only an extension matches no unnamed entry",
         {"Foo", ""},
         {{".dll", "library"}},
         {{PluginKey(2, "PluginID"), S("OLD")}, {"Security\\Pruefsumme", ""}}},
    };
    // Both folders are emptied for each case so no file from an earlier case is found, and the
    // document is rewritten with that case's registrations.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(stage).removeRecursively();
        QDir(host).removeRecursively();
        WriteBytes(document, HostDocument(c.registered));
        // Holds the bytes of the case's archive, which the "archive" marker in the expectations
        // stands for.
        QByteArray archive;
        QStringList staged;
        for (const Staged &file : c.staged) {
            staged.append(file.path);
            // An information document makes an archive. Otherwise the file goes to both folders,
            // or only to staging when it is not installed.
            if (!file.info.isEmpty())
                archive = StageArchive(file.path, file.info);
            else if (file.installed)
                StageFile(file.path, file.bytes);
            else
                WriteBytes(stage + '/' + file.path, file.bytes);
        }

        Register(staged);

        const QMap<QString, QString> keys = KeySnapshot(document);
        for (const auto &[key, text] : c.expected) {
            if (text.isEmpty())
                EXPECT_FALSE(keys.contains(key)) << key.toStdString();
            else
                EXPECT_EQ(keys.value(key), text == QLatin1String("archive") ? S(Crc(archive)) : text) << key.toStdString();
        }
        // Seals are checked only where a checksum was written. Cases that change nothing expect no
        // Pruefsumme key at all.
        if (keys.contains(QStringLiteral("Security\\Pruefsumme"))) {
            EXPECT_TRUE(SealsFit(document));
        }
    }
}

TEST_F(ViewerPluginsTest, ASecondUpdateWithFewerValuesDropsTheStaleOnes)
{
    WriteBytes(document, HostDocument({"Foo"}));
    StageArchive(QStringLiteral("halvren_plugin_foo.jar"),
                 InfoDocument(QStringLiteral("Foo"), true, {{"Version", "s1.0"}, {"Width", "i640"}}));
    Register({QStringLiteral("halvren_plugin_foo.jar")});
    // The first archive stores Width as an integer value, shown as 1:640.
    ASSERT_EQ(KeySnapshot(document).value(PluginKey(1, "JavaViewerPlugin\\Width")), QStringLiteral("1:640"));

    StageArchive(QStringLiteral("halvren_plugin_foo.jar"), InfoDocument(QStringLiteral("Foo"), true, {{"Version", "s2.0"}}));
    Register({QStringLiteral("halvren_plugin_foo.jar")});

    QStringList javaKeys;
    for (const QString &key : KeySnapshot(document).keys())
        if (key.startsWith(PluginKey(1, "JavaViewerPlugin\\")))
            javaKeys.append(key.mid(PluginKey(1, "JavaViewerPlugin\\").size()));
    // KeySnapshot is a QMap, so the names come out sorted, and the Width from the first update is
    // gone.
    EXPECT_EQ(javaKeys, (QStringList{"ClassicPluginName", "SecurityPlugin", "Version"}));
    EXPECT_EQ(KeySnapshot(document).value(PluginKey(1, "JavaViewerPlugin\\Version")), S("2.0"));
    EXPECT_TRUE(SealsFit(document));
}

TEST_F(ViewerPluginsTest, ValueNamesTheDocumentCannotTakeAreLeftOutAndTheRestIsStored)
{
    WriteBytes(document, HostDocument({"Foo"}));
    StageArchive(QStringLiteral("halvren_plugin_foo.jar"),
                 InfoDocument(QStringLiteral("Foo"), true,
                              {{"ns:Extra", "s1"}, {"Ärger", "s2"}, {"Title", "sR&D <\"3D\"> 'viewer'"}}));

    Register({QStringLiteral("halvren_plugin_foo.jar")});

    const QMap<QString, QString> keys = KeySnapshot(document);
    // Ampersand, angle brackets and quotes survive unchanged in a value.
    EXPECT_EQ(keys.value(PluginKey(1, "JavaViewerPlugin\\Title")), S("R&D <\"3D\"> 'viewer'"));
    // A name with a colon is left out while the other values are stored.
    EXPECT_FALSE(keys.contains(PluginKey(1, "JavaViewerPlugin\\ns:Extra")));
    EXPECT_TRUE(SealsFit(document));
}

TEST_F(ViewerPluginsTest, PluginCountsThatDisagreeWithTheEntries)
{
    const struct
    {
        const char *name;
        QStringList entries;
        QString count;
        int renewed; // the entry whose PluginID is renewed by staging Foo.dll and Bar.dll; 0: none
    } cases[] = {
        {"Count larger than the entries", {"Foo"}, "2", 1},
        {"Count far larger than the entries", {"Foo"}, "2000000000", 1},
        {"an entry beyond Count is not registered", {"Baz", "Bar"}, "1", 0},
        {"a negative Count", {"Foo"}, "-3", 0},
        {"a Count that is no number", {"Foo"}, "many", 0},
    };
    // Both files are staged once for all cases. Bar.dll never adds a registration, as the
    // unchanged Count shows.
    StageFile(QStringLiteral("Foo.dll"), "foo library");
    StageFile(QStringLiteral("Bar.dll"), "bar library");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Count is written as text, so non-numbers and negative numbers can be tried.
        WriteBytes(document, HostDocument(c.entries, c.count));

        Register({QStringLiteral("Foo.dll"), QStringLiteral("Bar.dll")});

        const QMap<QString, QString> keys = KeySnapshot(document);
        // A Count larger than the entries reads those that exist. An entry numbered beyond Count,
        // a negative Count or a Count that is not a number renews nothing.
        for (int n = 1; n <= c.entries.size(); ++n)
            EXPECT_EQ(keys.value(PluginKey(n, "PluginID")), n == c.renewed ? S(Crc("foo library")) : S("OLD")) << n;
        // Count stays exactly as written, even when it is not a number.
        EXPECT_EQ(keys.value(QStringLiteral("Security\\Plugin")), QStringLiteral(" [Count|%1]").arg(c.count));
    }
}

TEST_F(ViewerPluginsTest, TheHighestCountAndEntryNumberCostOnlyTheEntriesThatExist)
{
    // Reading a name for every number up to Plug2147483647 would take minutes and more
    // memory than the machine has.
    QByteArray xml = HostDocument({"Foo"}, QStringLiteral("2147483647"));
    // Adds a second entry at the highest int number, far from Plug1, with no entries between them.
    xml.replace("</Plugin>", "<Plug2147483647>\r\n<PluginName>sBar</PluginName>\r\n<PluginID>sOLD</PluginID>\r\n"
                             "</Plug2147483647>\r\n</Plugin>");
    WriteBytes(document, xml);
    StageFile(QStringLiteral("Foo.dll"), "foo library");
    StageFile(QStringLiteral("Bar.dll"), "bar library");

    Register({QStringLiteral("Foo.dll"), QStringLiteral("Bar.dll")});

    const QMap<QString, QString> keys = KeySnapshot(document);
    EXPECT_EQ(keys.value(PluginKey(1, "PluginID")), S(Crc("foo library")));
    EXPECT_EQ(keys.value(PluginKey(2147483647, "PluginID")), S(Crc("bar library")));
    EXPECT_TRUE(SealsFit(document));

    TZavConfigExe config;
    config.LoadFromFile(document, true);
    // Searching by name finds the entry at the highest number.
    EXPECT_EQ(FindPluginKey(config, QStringLiteral("Bar"), false), QStringLiteral("Security\\Plugin\\Plug2147483647"));
    EXPECT_EQ(FindPluginKey(config, QString(), false), QStringLiteral("Security\\Plugin\\Plug2"))
        << "the first number without its entry is a registration without a name";
    // Without creating, a new name gets the number after the highest entry, 2147483648, which lies
    // beyond int.
    EXPECT_EQ(FindPluginKey(config, QStringLiteral("New"), false), QStringLiteral("Security\\Plugin\\Plug2147483648"));
    // Creating would need Count to go past the largest int, so it throws.
    EXPECT_THROW(FindPluginKey(config, QStringLiteral("New"), true), HVException) << "Count cannot grow any more";
}

TEST_F(ViewerPluginsTest, RegisterPluginFileWritesTheCrcAndRegistersANewPluginAfterTheLastEntry)
{
    // Count 1, but an entry Plug2 left over from an earlier registration.
    WriteBytes(document, HostDocument({"Foo", "Gone"}, QStringLiteral("1")));
    WriteBytes(host + QStringLiteral("/New.so"), "123456789");
    TZavConfigExe config;
    config.LoadFromFile(document, true);

    // A missing file returns false and registers nothing.
    EXPECT_FALSE(RegisterPluginFile(config, QStringLiteral("New"), host + QStringLiteral("/missing.so")));
    EXPECT_EQ(config.ReadPluginCount(), 1) << "nothing registered for a missing file";
    // A new name gets Plug2, right after the counted entry, even though a leftover Plug2 exists.
    EXPECT_EQ(FindPluginKey(config, QStringLiteral("New"), false), QStringLiteral("Security\\Plugin\\Plug2"));
    EXPECT_EQ(config.ReadPluginCount(), 1);

    // After registering, Plug2 carries the new name and the Crc of "123456789", padded as in the
    // check-value case.
    EXPECT_TRUE(RegisterPluginFile(config, QStringLiteral("New"), host + QStringLiteral("/New.so")));

    const QMap<QString, QString> keys = KeySnapshot(document);
    EXPECT_EQ(keys.value(QStringLiteral("Security\\Plugin")), QStringLiteral(" [Count|2]"));
    EXPECT_EQ(keys.value(PluginKey(2, "PluginName")), S("New"));
    EXPECT_EQ(keys.value(PluginKey(2, "PluginID")), S("000000000000000000000000CBF43926"))
        << "the leftover's identifier is not inherited";
    EXPECT_TRUE(SealsFit(document)) << "a single registration reseals at once";
    EXPECT_EQ(FindPluginKey(config, QStringLiteral("Foo"), false), QStringLiteral("Security\\Plugin\\Plug1"));
}

TEST_F(ViewerPluginsTest, StoreJavaViewerPluginInfoReplacesTheValuesAndReseals)
{
    // A name with XML special characters checks that lookup and storage keep it as written.
    WriteBytes(document, HostDocument({"A&B <\"C\">", "Foo"}));
    TZavConfigExe config;
    config.LoadFromFile(document, true);
    // There is one type per value, in the same order as the names and values: Title gets 0 and
    // Formats 3, which the snapshot shows as "3:".
    TIntList types;
    types.Add(0);
    types.Add(3);

    StoreJavaViewerPluginInfo(config, QStringLiteral("A&B <\"C\">"), {"Title", "Formats"}, {"x & <y>", "sa|sb"}, types);

    const QMap<QString, QString> keys = KeySnapshot(document);
    EXPECT_EQ(keys.value(PluginKey(1, "PluginName")), S("A&B <\"C\">"));
    EXPECT_EQ(keys.value(PluginKey(1, "JavaViewerPlugin\\Title")), S("x & <y>"));
    EXPECT_EQ(keys.value(PluginKey(1, "JavaViewerPlugin\\Formats")), QStringLiteral("3:sa|sb"));
    EXPECT_TRUE(SealsFit(document));
}

TEST_F(ViewerPluginsTest, APluginFileThatCannotBeReadRaisesAndTheEarlierChangesStaySealed)
{
    WriteBytes(document, HostDocument({"A", "B"}));
    StageFile(QStringLiteral("A.dll"), "library a");
    StageFile(QStringLiteral("B.dll"), "library b");
    QString error;
    {
        // Another process holds an exclusive lock on B's host copy until the end of this block, so
        // the lock is gone before the document is read.
        const auto holder = testsupport::OtherProcess::HoldingLock(host + QStringLiteral("/B.dll"),
                                                                   testsupport::OtherProcess::Exclusive);
        ASSERT_TRUE(holder->Ready());
        // A is registered before B fails. The exception leaves Register and is caught here so the
        // results can be checked.
        try {
            Register({QStringLiteral("A.dll"), QStringLiteral("B.dll")});
        } catch (const HVException &e) {
            error = e.WideMessage();
        }
    }

    EXPECT_EQ(error, QStringLiteral("Datei %1/B.dll kann nicht geöffnet werden").arg(host));
    const QMap<QString, QString> keys = KeySnapshot(document);
    // A's renewed identifier and the seals stay in the document, while B keeps OLD.
    EXPECT_EQ(keys.value(PluginKey(1, "PluginID")), S(Crc("library a")));
    EXPECT_EQ(keys.value(PluginKey(2, "PluginID")), S("OLD"));
    EXPECT_TRUE(SealsFit(document));
}

} // namespace
