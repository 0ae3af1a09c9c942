/*
 * Tests the unique temporary-name functions: their name form, and the empty placeholder each
 * creates with no access for others. It checks that names repeat after reseeding and that a link
 * or folder at a chosen name is passed over, never created through. It also covers the writability
 * probe, folder creation, and how the temporary folder is found from TMPDIR, TMP and TEMP and
 * cached until ForgetTempFolder. NamesAfterSeed learns which names a seed yields by creating and
 * deleting them. Tests can then occupy exactly those names before reseeding and calling the
 * function under test.
 */
#include "common/HVException.h"
#include "platform/files/PathText.h"
#include "platform/files/TempNames.h"
#include "platform/system/SystemFile.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testsupport::EnvGuard;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

// A fixed seed that every test reseeds with, so the name sequence can be reproduced.
constexpr quint32 kSeed = 20240611;

QStringList Entries(const QString &folder)
{
    // Hidden and system entries are included and the list is sorted, so comparisons do not depend
    // on directory order and a leftover dotfile shows up.
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    entries.sort();
    return entries;
}

// The next count names the generator gives after seeding, found by creating them.
QStringList NamesAfterSeed(const QString &folder, int count)
{
    SeedUniqueNameGenerator(kSeed);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = MakeUniqueFileName(folder, QStringLiteral("tmp"));
        names.append(ExtractFileName(name));
        // Each name is deleted at once so the folder is as before; otherwise a second run from the
        // same seed would skip names already taken and the sequences would differ.
        QFile::remove(name);
    }
    return names;
}

// Everything an attacker could have aimed the planted links at.
struct Targets
{
    // A separate folder whose only content is "victim"; ExpectUntouched fails if anything was
    // created in it or if victim's bytes changed.
    TempFolder outside;
    Targets() { WriteBytes(outside.File("victim"), "untouched"); }
    void ExpectUntouched() const
    {
        EXPECT_EQ(Entries(outside.Path()), QStringList{QStringLiteral("victim")});
        EXPECT_EQ(ReadBytes(outside.File("victim")), QByteArray("untouched"));
    }
};

} // namespace

TEST(TempNames, UniqueNamesHaveTheirFormAndAreCreated)
{
    TempFolder temp;
    const QString name = MakeUniqueFileName(temp.Path(), QStringLiteral("bat"));
    // The file name must be exactly twelve digits, a dot and the requested extension.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{12}\\.bat$")).match(ExtractFileName(name)).hasMatch()) << name.toStdString();
    EXPECT_EQ(ExtractFileDir(name), temp.Path());
    EXPECT_TRUE(QFileInfo(name).isFile()) << "an empty placeholder holds the name";
    EXPECT_EQ(QFileInfo(name).size(), 0);
    // Neither read nor write permission for others may be set on the placeholder.
    EXPECT_EQ(QFileInfo(name).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), 0);

    SystemFile file;
    // Returns the path and leaves the file open in file, so it can be written without reopening by
    // name.
    const QString open = CreateUniqueFile(temp.Path(), QStringLiteral("sh"), file);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.Write(QByteArray("written")));
    file.Close();
    EXPECT_EQ(ReadBytes(open), QByteArray("written"));

    // Guards the equality below: two failing runs returning empty names would otherwise compare
    // equal.
    EXPECT_NE(NamesAfterSeed(temp.Path(), 3)[0], QString());
    EXPECT_EQ(NamesAfterSeed(temp.Path(), 3), NamesAfterSeed(temp.Path(), 3)) << "seeding repeats the names";

    // A missing folder or an empty path yields an empty string instead of a created file or
    // folder.
    EXPECT_EQ(MakeUniqueFileName(temp.File("missing"), QStringLiteral("tmp")), QString());
    EXPECT_EQ(MakeUniqueFileName(QString(), QStringLiteral("tmp")), QString());
    EXPECT_EQ(CreateUniqueFolder(temp.File("missing"), QStringLiteral("tmp")), QString());
}

TEST(TempNames, PlantedLinksAtTheChosenNamesAreNeverFollowed)
{
    TempFolder temp;
    Targets targets;
    const QString folder = temp.File("names");
    QDir().mkpath(folder);
    // Names 0 to 3 are then occupied by two file links, a folder link and a real folder. After
    // reseeding, the function must pass over all four and return names[4].
    const QStringList names = NamesAfterSeed(folder, 6);
    // Links to an existing file, to a missing file and to a folder outside, and a folder.
    QFile::link(targets.outside.File("victim"), folder + QLatin1Char('/') + names[0]);
    QFile::link(targets.outside.File("created-through-link"), folder + QLatin1Char('/') + names[1]);
    QFile::link(targets.outside.Path(), folder + QLatin1Char('/') + names[2]);
    QDir().mkpath(folder + QLatin1Char('/') + names[3]);

    SeedUniqueNameGenerator(kSeed);
    const QString chosen = MakeUniqueFileName(folder, QStringLiteral("tmp"));
    EXPECT_EQ(ExtractFileName(chosen), names[4]);
    // The chosen name must be a regular file created fresh, not one of the links.
    EXPECT_TRUE(QFileInfo(chosen).isFile() && !QFileInfo(chosen).isSymLink());
    targets.ExpectUntouched();

    // The same in the temporary folder.
    EnvGuard tmpdir("TMPDIR", folder.toUtf8());
    // The cache is cleared so TMPDIR is read again, and chosen is deleted so names[4] is free
    // again; reseeding then repeats the same walk and must give the same full path.
    ForgetTempFolder();
    QFile::remove(chosen);
    SeedUniqueNameGenerator(kSeed);
    EXPECT_EQ(MakeUniqueTempFileName(QStringLiteral("tmp")), chosen);
    targets.ExpectUntouched();
    // Clearing the cache again keeps later tests from seeing this folder.
    ForgetTempFolder();
}

TEST(TempNames, FolderProbesNeverFollowPlantedLinks)
{
    TempFolder temp;
    Targets targets;
    const QString folder = temp.File("probed");
    QDir().mkpath(folder);
    const QStringList names = NamesAfterSeed(folder, 3);
    // The probe folder would be names[0]: a link to a folder outside sits there.
    QFile::link(targets.outside.Path(), folder + QLatin1Char('/') + names[0]);

    SeedUniqueNameGenerator(kSeed);
    // The probe picks names from the same generator, so after reseeding its first candidate is the
    // linked name and it must go on to another.
    EXPECT_TRUE(IsFolderWritable(folder));
    targets.ExpectUntouched();
    // Only the planted link remains: the probe deleted its own file.
    EXPECT_EQ(Entries(folder), QStringList{names[0]}) << "the probe leaves nothing of its own";
}

TEST(TempNames, IsFolderWritableAndCreateWritableFolder)
{
    TempFolder temp;
    // Missing folders along the path are created by the check itself.
    EXPECT_TRUE(IsFolderWritable(temp.File("created/on/the/way")));
    EXPECT_TRUE(QFileInfo(temp.File("created/on/the/way")).isDir());
    EXPECT_TRUE(Entries(temp.File("created/on/the/way")).isEmpty());
    // Trailing slashes are accepted, while a path of only slashes is rejected like an empty one.
    EXPECT_TRUE(IsFolderWritable(temp.Path() + QStringLiteral("///")));
    WriteBytes(temp.File("file"), "f");
    // An existing regular file is not a writable folder.
    EXPECT_FALSE(IsFolderWritable(temp.File("file")));
    EXPECT_FALSE(IsFolderWritable(QString()));
    EXPECT_FALSE(IsFolderWritable(QStringLiteral("///")));

    EXPECT_FALSE(CreateWritableFolder(QString()));
    EXPECT_TRUE(CreateWritableFolder(temp.File("new/")));
    EXPECT_TRUE(QFileInfo(temp.File("new")).isDir());
}

TEST(TempNames, AFolderOfAnotherUserIsNotWritable)
{
    QX_REQUIRE_ROOT("needs root to ask as an ordinary user about a folder of root's");
    TempFolder temp;
    QFile::setPermissions(temp.Path(), QFileDevice::Permissions(0x7777)); // rwx for everyone
    QDir().mkpath(temp.File("root-only"));
    // Owner rwx with read and enter for others: an ordinary user can list the folder but not write
    // in it.
    QFile::setPermissions(temp.File("root-only"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                    | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QByteArray output;
    // The helper runs as nobody with a 60-second limit and prints its answer; the probe must also
    // leave no file behind.
    testsupport::RunAsNobody(testsupport::HelperProgram(QStringLiteral("file_services_runner")),
                             {QStringLiteral("writable"), temp.File("root-only")}, 60000, &output);
    EXPECT_EQ(output.trimmed(), QByteArray("not writable"));
    EXPECT_TRUE(Entries(temp.File("root-only")).isEmpty());
}

TEST(TempNames, GetTempFolderChecksOnceAndCaches)
{
    TempFolder temp;
    ForgetTempFolder();
    {
        EnvGuard tmpdir("TMPDIR", (temp.Path() + QStringLiteral("//")).toUtf8());
        // The trailing slashes given in TMPDIR are dropped from the answer.
        EXPECT_EQ(GetTempFolder(), temp.Path());
        EXPECT_TRUE(Entries(temp.Path()).isEmpty()) << "the test file is gone";
    }
    {
        EnvGuard tmpdir("TMPDIR", temp.File("missing").toUtf8());
        // TMPDIR now names a missing folder, yet the cached answer comes back unchanged.
        EXPECT_EQ(GetTempFolder(), temp.Path()) << "cached";
        ForgetTempFolder();
        try {
            GetTempFolder();
            FAIL() << "a missing temporary folder must raise";
        } catch (const HVException &e) {
            EXPECT_EQ(e.WideMessage(), QStringLiteral("Cannot write to temp-directory: ") + temp.File("missing"));
        }
    }
    {
        EnvGuard tmpdir("TMPDIR", QByteArray(""));
        ForgetTempFolder();
        // An empty TMPDIR falls back to /tmp.
        EXPECT_EQ(GetTempFolder(), QStringLiteral("/tmp"));
    }
    ForgetTempFolder();
}

TEST(TempNames, GetWritableTempFolder)
{
    TempFolder temp;
    TempFolder other;
    // A null QByteArray stands for an unset variable and "" for an empty one, as the case names
    // show.
    struct Case
    {
        const char *name;
        QByteArray tmp;
        QByteArray temp;
        QString expected;
    } cases[] = {
        {"TMP", temp.Path().toUtf8(), other.Path().toUtf8(), temp.Path()},
        {"TMP trimmed", "  " + temp.Path().toUtf8() + "// ", QByteArray(), temp.Path()},
        {"TEMP when TMP is empty", "", other.Path().toUtf8(), other.Path()},
        {"TEMP when TMP is unset", QByteArray(), other.Path().toUtf8(), other.Path()},
        {"the system folder", QByteArray(), QByteArray(), temp.File("system")},
        {"fallback when not writable", temp.File("missing").toUtf8(), QByteArray(), QStringLiteral("/var/tmp")},
    };
    QDir().mkpath(temp.File("system"));
    // TMPDIR stays on temp/system for every case; it is the answer only when both TMP and TEMP are
    // unset.
    EnvGuard tmpdir("TMPDIR", temp.File("system").toUtf8());
    for (const Case &c : cases) {
        EnvGuard tmp("TMP", c.tmp);
        EnvGuard tempVariable("TEMP", c.temp);
        // TMP wins over TEMP, and an empty or unset TMP passes to TEMP. A TMP naming a missing
        // folder gives /var/tmp, not the TMPDIR folder.
        EXPECT_EQ(GetWritableTempFolder(), c.expected) << c.name;
    }
    // None of the lookups may create a folder or leave a probe file.
    EXPECT_TRUE(Entries(temp.Path()) == QStringList{QStringLiteral("system")});
    EXPECT_TRUE(Entries(temp.File("system")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(temp.File("missing"))) << "the answer creates no folder";
}
