// Reading the information document out of viewer plugin archives, sound and broken.
#include "common/HVException.h"
#include "platform/files/TempNames.h"
#include "tasks/PluginInfo.h"
#include "tasks/PluginTestSupport.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <sys/stat.h>

using namespace plugintest;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// Each test reads archive into the shared output lists. HostFolderTest gives the test a private
// TMPDIR, so TempContent shows whatever ReadPluginInfo left behind.
class PluginInfoTest : public HostFolderTest
{
protected:
    QString archive = root.File(QStringLiteral("halvren_plugin_viewer.jar"));
    QStringList names;
    QStringList values;
    TIntList types;

    // securityOnly defaults to true, and the read then needs a SecurityPlugin element, as the
    // second test shows.
    bool Read(bool securityOnly = true) { return ReadPluginInfo(archive, names, values, securityOnly, types); }
};

TEST_F(PluginInfoTest, ReadsTheTypedChildrenInDocumentOrderAndLeavesNothingInTheTemporaryFolder)
{
    WriteZip(archive, {{QStringLiteral("classes/Main.class"), "\xCA\xFE\xBA\xBE"},
                       {kInfoEntry, InfoDocument(QStringLiteral("Viewer3D"), true,
                                                 {{"Version", "s2.1 <beta> & \"more\""},
                                                  {"Width", "i640"},
                                                  {"Formats", "lsstep|sigs"},
                                                  {"Empty", ""},
                                                  {"Strange", "x1"},
                                                  {"Resizable", "bFalse"}})}});
    // A stale name shows that Read replaces the lists rather than appending to them.
    names = {QStringLiteral("left over from an earlier call")};

    ASSERT_TRUE(Read());

    EXPECT_EQ(names, (QStringList{"SecurityPlugin", "ClassicPluginName", "Version", "Width", "Formats", "Resizable"}))
        << "children without text or with an unknown type letter are passed over";
    // Values come back with the leading type letter removed and the XML escapes undone. For the
    // list only the leading l goes, so its items keep their own letters.
    EXPECT_EQ(values, (QStringList{"True", "Viewer3D", "2.1 <beta> & \"more\"", "640", "sstep|sigs", "False"}))
        << "a list keeps its encoded items";
    ASSERT_EQ(types.Count(), 6);
    // The type codes follow the leading letters: b gives 2, s gives 0, i gives 1 and l gives 3,
    // for the six children kept.
    EXPECT_EQ((QList<int>{types.Get(0), types.Get(1), types.Get(2), types.Get(3), types.Get(4), types.Get(5)}),
              (QList<int>{2, 0, 0, 1, 3, 2}));
    EXPECT_EQ(TempContent(), QStringList());
}

TEST_F(PluginInfoTest, WithoutSecurityPluginOnlyTheUnfilteredReadSucceeds)
{
    WriteZip(archive, {{kInfoEntry, InfoDocument(QStringLiteral("Viewer3D"), false)}});

    // With no SecurityPlugin element the filtered read fails, while the unfiltered one returns the
    // single ClassicPluginName child.
    EXPECT_FALSE(Read(true));
    EXPECT_TRUE(Read(false));
    EXPECT_EQ(names, QStringList{"ClassicPluginName"});
}

TEST_F(PluginInfoTest, AnEntryStoredWithBackslashesIsFoundToo)
{
    WriteZip(archive, {{QStringLiteral("META-INF\\halvren_plugin_info.xml"), InfoDocument(QStringLiteral("A"), true)}});

    EXPECT_TRUE(Read());
    EXPECT_EQ(values.value(1), QStringLiteral("A"));
}

// Every archive here counts as one without an information document: false, nothing
// left behind, no hang, no exhausted memory.
TEST_F(PluginInfoTest, BrokenAndHostileArchivesCountAsArchivesWithoutTheDocument)
{
    const QByteArray info = InfoDocument(QStringLiteral("Viewer3D"), true);
    // A valid document of exactly n bytes: a comment takes up the rest.
    const auto documentOfSize = [&info](qint64 n) {
        const QByteArray end = "</HALVREN>\r\n";
        QByteArray head = info.left(info.size() - end.size()) + "<!--";
        return head + QByteArray(n - head.size() - 3 - end.size(), 'x') + "-->" + end;
    };
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
        bool read;
    };
    // Each case builds one archive, and read says whether ReadPluginInfo must succeed on it.
    const QList<Case> cases = {
        {"a document of exactly the size limit is read",
         [&](const QString &p) { WriteZip(p, {{kInfoEntry, documentOfSize(kMaxPluginInfoBytes)}}); }, true},
        {"one byte more is too much",
         [&](const QString &p) { WriteZip(p, {{kInfoEntry, documentOfSize(kMaxPluginInfoBytes + 1)}}); }, false},
        {"a zip bomb: 64 MB of blanks in a few kilobytes",
         [&](const QString &p) { WriteZip(p, {{kInfoEntry, info + QByteArray(64 << 20, ' ')}}); }, false},
        {"no information document",
         [&](const QString &p) { WriteZip(p, {{QStringLiteral("META-INF/MANIFEST.MF"), "Manifest-Version: 1.0\n"}}); }, false},
        {"the entry name in other letter case",
         [&](const QString &p) { WriteZip(p, {{QStringLiteral("META-INF/HALVREN_PLUGIN_INFO.XML"), info}}); }, false},
        {"no zip archive at all", [&](const QString &p) { WriteBytes(p, info); }, false},
        {"an empty file", [&](const QString &p) { WriteBytes(p, QByteArray()); }, false},
        {"truncated",
         [&](const QString &p) {
             WriteZip(p, {{kInfoEntry, info}});
             const QByteArray bytes = ReadBytes(p);
             // Keeping half of the bytes cuts off the central directory, which zip places at the
             // end of the archive.
             WriteBytes(p, bytes.left(bytes.size() / 2));
         },
         false},
        {"damaged data whose document would still parse (only the checksum tells)",
         [&](const QString &p) {
             // The entry is stored uncompressed, so Viewer3D appears as plain bytes. After the
             // swap the document still parses, but its data no longer fits the stored CRC-32.
             WriteZip(p, {{kInfoEntry, info, true}});
             QByteArray bytes = ReadBytes(p);
             bytes.replace("Viewer3D", "Viewer4D");
             WriteBytes(p, bytes);
         },
         false},
        {"a central directory that claims 4 GB for the entry",
         [&](const QString &p) {
             WriteZip(p, {{kInfoEntry, info, true}});
             QByteArray bytes = ReadBytes(p);
             // With a single entry, the last central directory signature is that entry's record.
             const qsizetype central = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
             ASSERT_GT(central, 0);
             // The uncompressed size field of the central directory record.
             bytes.replace(central + 24, 4, QByteArray(4, '\xFF'));
             WriteBytes(p, bytes);
         },
         false},
        {"a document that does not parse",
         [&](const QString &p) { WriteZip(p, {{kInfoEntry, "<?xml version=\"1.0\"?>\r\n<HALVREN><SecurityPlugin>bTrue"}}); },
         false},
        {"a missing archive", [](const QString &) {}, false},
        {"a folder", [](const QString &p) { QDir().mkpath(p); }, false},
        {"a pipe: never opened for reading, so never waited on",
         [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, false},
    };
    // The counter gives each case a fresh archive name, so what earlier cases created, such as the
    // fifo or the folder, stays out of the way.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        archive = root.File(QStringLiteral("halvren_plugin_%1.jar").arg(++n));
        c.make(archive);
        EXPECT_EQ(Read(), c.read);
        // A failed read leaves names and types empty, and the temporary folder must stay empty
        // whatever the outcome.
        if (!c.read) {
            EXPECT_TRUE(names.isEmpty());
            EXPECT_EQ(types.Count(), 0);
        }
        EXPECT_EQ(TempContent(), QStringList());
    }
}

TEST_F(PluginInfoTest, AnEncryptedEntryIsNeverDecrypted)
{
    // AES-256 is preferred and traditional PKWARE encryption is the fallback; the test skips only
    // when neither can be written.
    const zip_uint16_t method = zip_encryption_method_supported(ZIP_EM_AES_256, 1) ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;
    if (!zip_encryption_method_supported(method, 1))
        GTEST_SKIP() << "this libzip cannot write encrypted entries";
    WriteZip(archive, {{kInfoEntry, InfoDocument(QStringLiteral("Viewer3D"), true)}}, method);

    EXPECT_FALSE(Read());
    EXPECT_EQ(TempContent(), QStringList());
}

TEST_F(PluginInfoTest, ALinkPlantedAtTheWellKnownHelperNameIsNeverUsed)
{
    const QString victim = root.File(QStringLiteral("victim"));
    QDir().mkpath(victim);
    // A link named like the helper points at a folder outside TMP before the read.
    ASSERT_TRUE(QFile::link(victim, temp + QStringLiteral("/__ZavJavaViewerPluginHelper")));
    WriteZip(archive, {{kInfoEntry, InfoDocument(QStringLiteral("Viewer3D"), true)}});

    EXPECT_TRUE(Read());

    // The read still succeeds, writes nothing through the link, and leaves the link as the only
    // entry in TMP.
    EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(TempContent(), QStringList{"__ZavJavaViewerPluginHelper"}) << "the planted link stays, nothing else remains";
}

TEST_F(PluginInfoTest, AMissingTemporaryFolderRaisesTheTemporaryFolderError)
{
    WriteZip(archive, {{kInfoEntry, InfoDocument(QStringLiteral("Viewer3D"), true)}});
    // TMPDIR names a folder that does not exist, and ForgetTempFolder follows the change in the
    // same order the fixture's SetUp uses.
    const testsupport::EnvGuard missing("TMPDIR", QFile::encodeName(root.File(QStringLiteral("missing"))));
    ForgetTempFolder();

    try {
        Read();
        FAIL() << "no error raised";
    } catch (const HVException &e) {
        EXPECT_EQ(e.WideMessage(), QStringLiteral("Cannot write to temp-directory: ") + root.File(QStringLiteral("missing")));
    }
}

} // namespace
