// The one whole-file read and the one crash-safe save, with real other processes for
// locks and for saves that the file size limit stops half-way.
#include "platform/files/FileContents.h"
#include "platform/system/SystemError.h"
#include "support/OtherProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

QStringList FolderEntries(const QString &folder)
{
    // Hidden entries are included so that dot-named temporary files left beside a document show
    // up; the list is sorted by name for stable comparisons.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// lstat reports the link itself rather than its target. A result of 0 means the path is missing;
// comparing inodes tells whether a save wrote a new file or reused the old one.
ino_t InodeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

int ModeOf(const QString &path)
{
    struct stat info {};
    // Keeps only the permission, setuid, setgid and sticky bits (07777); -1 means the path is
    // missing.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QString Save(const QString &path, const QByteArray &bytes, const FileSaveOptions &options = FileSaveOptions())
{
    QString error;
    // Collapses the call to "ok" or the error text, so a test can check both with one comparison.
    return SaveFileContents(path, bytes, options, &error) ? QStringLiteral("ok") : error;
}

TEST(ReadFileContents, ReadsWholeFilesAndTellsWhyItCannot)
{
    TempFolder temp;
    WriteBytes(temp.File("empty"), QByteArray());
    QByteArray big(300000, 'a');
    big[299999] = 'z';
    WriteBytes(temp.File("big"), big);
    ::mkfifo(QFile::encodeName(temp.File("pipe")).constData(), 0600);
    const struct {
        const char *name;
        QString path;
        int code;
        QByteArray content;
    } cases[] = {
        {"a file", temp.File("big"), SystemErrorCode::Success, big},
        {"an empty file", temp.File("empty"), SystemErrorCode::Success, QByteArray()},
        {"a missing file", temp.File("absent"), SystemErrorCode::FileNotFound, QByteArray()},
        {"a missing folder", temp.File("no/absent"), SystemErrorCode::PathNotFound, QByteArray()},
        {"a folder", temp.Path(), SystemErrorCode::AccessDenied, QByteArray()},
        {"a pipe, without hanging", temp.File("pipe"), SystemErrorCode::AccessDenied, QByteArray()},
    };
    for (const auto &c : cases) {
        // Each case starts with a non-empty buffer and a code of -1, showing that failures clear
        // the buffer and that success also sets the code.
        QByteArray bytes("stale");
        int code = -1;
        // The return value is true exactly when the reported code is Success.
        EXPECT_EQ(ReadFileContents(c.path, bytes, &code), c.code == SystemErrorCode::Success) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(bytes, c.content) << c.name;
    }

    // A writer holding the file keeps the reader out.
    auto writer = OtherProcess::HoldingLock(temp.File("big"), OtherProcess::Exclusive);
    QByteArray bytes;
    int code = 0;
    // An exclusive lock held by another process makes the read fail with SharingViolation rather
    // than return partial content.
    EXPECT_FALSE(ReadFileContents(temp.File("big"), bytes, &code));
    EXPECT_EQ(code, SystemErrorCode::SharingViolation);
}

TEST(SaveFileContents, ReplacesTheFileKeepingItsPermissionsAndLeavesNothingBeside)
{
    TempFolder temp;
    const QString path = temp.File("doc.ini");
    EXPECT_EQ(Save(path, "first"), "ok");
    EXPECT_EQ(ReadBytes(path), "first");

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const ino_t before = InodeOf(path);
    EXPECT_EQ(Save(path, "second"), "ok");
    EXPECT_EQ(ReadBytes(path), "second");
    // A changed inode shows that the save writes a new file and puts it in the old one's place,
    // yet the 0640 mode carries over and no temporary name stays behind.
    EXPECT_NE(InodeOf(path), before) << "a new file takes the old one's place";
    EXPECT_EQ(ModeOf(path), 0640);
    EXPECT_EQ(FolderEntries(temp.Path()), QStringList{"doc.ini"});

    // A save into a missing folder fails and does not create the folder.
    EXPECT_NE(Save(temp.File("missing/doc.ini"), "x"), "ok") << "the folder is not created";
}

TEST(SaveFileContents, AFileAnotherProcessHoldsIsLeftAloneAndTheCallerMayChooseTheLock)
{
    TempFolder temp;
    const QString path = temp.File("doc.ini");
    WriteBytes(path, "old");
    {
        auto reader = OtherProcess::HoldingLock(path, OtherProcess::Shared);
        const QString error = Save(path, "new");
        // A shared lock held by a reader makes the default save fail with an error that begins
        // "lock <path>", and the old content stays.
        EXPECT_TRUE(error.startsWith("lock " + path)) << error.toStdString();
        EXPECT_EQ(ReadBytes(path), "old");
    }
    // The lock of the caller's choice: it is asked for the file it will replace.
    QStringList asked;
    FileSaveOptions options;
    // The caller's callback replaces the default lock. It is called once, with the file about to
    // be replaced, and its returned SystemFile acts as the lock.
    options.lockExisting = [&](const QString &file) {
        asked << file;
        SystemFile lock;
        lock.Open(file, SystemFile::Mode::ReadWrite);
        return lock;
    };
    EXPECT_EQ(Save(path, "new", options), "ok");
    EXPECT_EQ(asked, QStringList{path});
    EXPECT_EQ(FolderEntries(temp.Path()), QStringList{"doc.ini"});
}

TEST(SaveFileContents, ALinkIsResolvedOnceAndItsTargetSavedBesideItself)
{
    TempFolder temp;
    const QString target = temp.File("data/Real.hvk");
    const QString link = temp.File("app/Zav.hvk");
    WriteBytes(target, "old");
    QDir().mkpath(temp.File("app"));
    ASSERT_TRUE(QFile::link(target, link));

    FileSaveOptions options;
    options.backupExtension = QStringLiteral(".~hvk");
    // The save goes through the link to data/Real.hvk; the backup is made beside the target, not
    // beside the link, and app keeps only the link.
    EXPECT_EQ(Save(link, "new", options), "ok");
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target) << "the link stays";
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(ReadBytes(temp.File("data/Real.~hvk")), "old");
    EXPECT_EQ(FolderEntries(temp.File("data")), QStringList({"Real.hvk", "Real.~hvk"}));
    EXPECT_EQ(FolderEntries(temp.File("app")), QStringList{"Zav.hvk"});

    // A link that leads nowhere: nothing is created where it points.
    const QString dangling = temp.File("app/Dangling.hvk");
    ASSERT_TRUE(QFile::link(temp.File("data/Nowhere.hvk"), dangling));
    // For a dangling link the save fails with an error naming the link, and it creates nothing at
    // the place the link points to.
    const QString error = Save(dangling, "x", options);
    EXPECT_TRUE(error.contains(dangling)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(temp.File("data/Nowhere.hvk")));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
}

TEST(SaveFileContents, AFolderSwappedForALinkDuringTheSaveChangesNothingWhereTheLinkLeads)
{
    // Once the save has begun, the document's folder is renamed away and a link to
    // another folder takes its name: the save stays with the folder it began in.
    TempFolder temp;
    const QString folder = temp.File("app");
    const QString outside = temp.File("outside");
    WriteBytes(folder + "/Zav.hvk", "old");
    QDir().mkpath(outside);
    FileSaveOptions options;
    options.backupExtension = QStringLiteral(".~hvk");
    // The callback serves as a hook in the middle of the save: it moves the folder away and puts a
    // link to outside under the old name. The save must still finish in the moved folder.
    options.lockExisting = [&](const QString &file) {
        SystemFile lock;
        lock.Open(file, SystemFile::Mode::ReadWrite);
        EXPECT_TRUE(QDir().rename(folder, temp.File("moved")));
        EXPECT_TRUE(QFile::link(outside, folder));
        return lock;
    };

    EXPECT_EQ(Save(folder + "/Zav.hvk", "new", options), "ok");

    EXPECT_EQ(FolderEntries(outside), QStringList());
    EXPECT_EQ(ReadBytes(temp.File("moved/Zav.hvk")), "new");
    EXPECT_EQ(ReadBytes(temp.File("moved/Zav.~hvk")), "old");
}

TEST(SaveFileContents, AsRootALinkLeadingBelowAFolderOthersMayChangeIsNotSaved)
{
    // As root, each folder on the way to a link's target is checked. shared at 0777 lets others
    // rename its entries, so the save is refused with an error giving the owner and the mode.
    QX_REQUIRE_ROOT("the folders on the way to a link's target are checked for root only");
    TempFolder temp;
    const QString shared = temp.File("shared");
    const QString target = shared + "/data/Real.hvk";
    WriteBytes(target, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    QDir().mkpath(temp.File("app"));
    ASSERT_TRUE(QFile::link(target, temp.File("app/Zav.hvk")));

    const QString error = Save(temp.File("app/Zav.hvk"), "new");
    EXPECT_TRUE(error.contains(shared + " (owner root, mode 0777)")) << error.toStdString();
    EXPECT_EQ(ReadBytes(target), "old");
    EXPECT_EQ(FolderEntries(shared + "/data"), QStringList{"Real.hvk"});

    // Sticky, as /tmp is: others may add entries but not rename root's.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    // With the sticky bit (01777), others cannot rename root's entries, so the same save succeeds.
    EXPECT_EQ(Save(temp.File("app/Zav.hvk"), "new"), "ok");
    EXPECT_EQ(ReadBytes(target), "new");
}

TEST(SaveFileContents, TheBackupIsTheOldFileAndNeverStaysItsSecondName)
{
    TempFolder temp;
    const QString path = temp.File("Zav.hvk");
    const QString backup = temp.File("Zav.~hvk");
    FileSaveOptions options;
    options.backupExtension = QStringLiteral(".~hvk");

    EXPECT_EQ(Save(path, "one", options), "ok");
    // The first save of a new file has no old content and so writes no backup.
    EXPECT_FALSE(QFileInfo::exists(backup)) << "a new file has no previous content";
    EXPECT_EQ(Save(path, "two", options), "ok");
    EXPECT_EQ(ReadBytes(backup), "one");

    // The document and its backup as one file with two names, as a save interrupted
    // after the backup step leaves them: the next save must not leave a stray name.
    QFile::remove(backup);
    // A hard link gives the document and its backup a single inode. After the save, the backup
    // holds the old "two", the document holds "three", and they are separate files with no third
    // name.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()), 0);
    ASSERT_EQ(InodeOf(path), InodeOf(backup));
    EXPECT_EQ(Save(path, "three", options), "ok");
    EXPECT_EQ(ReadBytes(path), "three");
    EXPECT_EQ(ReadBytes(backup), "two");
    EXPECT_NE(InodeOf(path), InodeOf(backup));
    EXPECT_EQ(FolderEntries(temp.Path()), QStringList({"Zav.hvk", "Zav.~hvk"}));
}

TEST(SaveFileContents, LeftoversOfKilledSavesGoWithTheNextSaveUnlessSomebodyHoldsThem)
{
    TempFolder temp;
    const QString path = temp.File("Zav.hvk");
    WriteBytes(path, "old");
    // Leftovers match "." + name + "." + eight lowercase hex digits + ".tmp" for either the
    // document's name or its backup's name, so both of these are removed.
    const QStringList leftovers{".Zav.hvk.0123abcd.tmp", ".Zav.~hvk.ffffffff.tmp"};
    // Names that only look alike, and a leftover that another process still holds.
    const QStringList kept{".Zav.hvk.0123abc.tmp", ".Zav.hvk.0123ABCD.tmp", "Zav.hvk.0123abcd.tmp",
                           ".Other.hvk.0123abcd.tmp", ".Zav.hvk.99999999.tmp"};
    for (const QString &name : leftovers + kept)
        WriteBytes(temp.File(name), "partial");
    auto holder = OtherProcess::HoldingLock(temp.File(".Zav.hvk.99999999.tmp"), OtherProcess::Exclusive);

    FileSaveOptions options;
    options.backupExtension = QStringLiteral(".~hvk");
    EXPECT_EQ(Save(path, "new", options), "ok");
    QStringList expected = kept + QStringList{"Zav.hvk", "Zav.~hvk"};
    expected.sort();
    EXPECT_EQ(FolderEntries(temp.Path()), expected);
}

// Saves through each user of the crash-safe save in a process whose file size limit
// stops the write half-way: each must report the failure and leave the old file (and
// the backup) byte for byte as they were, with nothing beside them.
TEST(SaveFileContents, ASaveStoppedHalfWayLeavesTheOldFileByteIdentical)
{
    TempFolder temp;
    const QByteArray ini = "[S]\r\nk=old value\r\n";
    const QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN Version=\"1.1\">\r\n<A>sx</A>\r\n</HALVREN>\r\n";
    // XDG_CONFIG_HOME points into the temporary folder, so the registry save writes to
    // xdg/Halvren/registry.ini there.
    EnvGuard xdg("XDG_CONFIG_HOME", QFile::encodeName(temp.File("xdg")));
    const struct {
        const char *kind;
        QString path;
        QByteArray old;
        QString backup; // with its content before the save
    } cases[] = {
        {"plain", temp.File("plain/file.txt"), "old content", QString()},
        {"ini", temp.File("ini/doc.ini"), ini, QString()},
        {"registry", temp.File("xdg/Halvren/registry.ini"), ini, QString()},
        {"config", temp.File("config/Zav.hvk"), document, temp.File("config/Zav.~hvk")},
    };
    for (const auto &c : cases) {
        WriteBytes(c.path, c.old);
        if (!c.backup.isEmpty())
            WriteBytes(c.backup, "previous backup");
        const QStringList before = FolderEntries(QFileInfo(c.path).path());
        QProcess run;
        // The helper saves with a 4096-byte file size limit for the given kind. It must print
        // "failed: ..." and exit with 1.
        run.start(HelperProgram("size_limited_save"), {"4096", c.kind, c.path});
        ASSERT_TRUE(run.waitForFinished(60000)) << c.kind;
        const QString answer = QString::fromUtf8(run.readAllStandardOutput()).trimmed();
        EXPECT_TRUE(answer.startsWith("failed: ")) << c.kind << ": " << answer.toStdString();
        EXPECT_EQ(run.exitCode(), 1) << c.kind;
        EXPECT_EQ(ReadBytes(c.path), c.old) << c.kind;
        if (!c.backup.isEmpty()) {
            EXPECT_EQ(ReadBytes(c.backup), "previous backup") << c.kind;
            EXPECT_NE(InodeOf(c.path), InodeOf(c.backup)) << c.kind;
        }
        // Comparing with the listing taken before the save shows that no temporary file or stray
        // backup name is left.
        EXPECT_EQ(FolderEntries(QFileInfo(c.path).path()), before) << c.kind;
    }
}

} // namespace
