/*
 * Tests for listing, sorting and deleting folder contents, run against real trees built in
 * temporary folders. MakeTree builds a shared tree with files on two levels, a dot file, a dot
 * folder, a link to a folder outside the tree and a link to a file outside it. Listed wraps
 * ListFiles with the Recursive and FullPaths flags. Most checks sort the result because the order
 * among one folder's own files is not fixed, while ExpectOwnFilesFirst checks the top-level order
 * on its own. Tests that switch the current folder restore it before checking.
 */
#include "platform/files/FileListing.h"

#include "platform/files/FileQueries.h"
#include "platform/system/FileNameCodec.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::Native;
using testsupport::NativeEntryExists;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

// A tree with files on two levels, a hidden file and folder, and links.
void MakeTree(const TempFolder &temp, const QString &outside)
{
    WriteBytes(temp.File("tree/top.exe"), "t");
    WriteBytes(temp.File("tree/readme.TXT"), "r");
    WriteBytes(temp.File("tree/.hidden-file"), "h");
    WriteBytes(temp.File("tree/sub/a.dll"), "a");
    WriteBytes(temp.File("tree/sub/deeper/b.dll"), "b");
    WriteBytes(temp.File("tree/.hidden-folder/c.dll"), "c");
    // precious.dll sits in a second temporary folder outside the tree, so tests can check its
    // bytes are still "outside" after deletes inside the tree.
    WriteBytes(outside + QStringLiteral("/precious.dll"), "outside");
    // A link to a folder: the listing expects it not to be entered, so nothing under it appears.
    QFile::link(outside, temp.File("tree/link-to-outside"));
    // A link to a file inside sub; it is listed and deleted like a plain file while its target
    // stays.
    QFile::link(outside + QStringLiteral("/precious.dll"), temp.File("tree/sub/link-to-file.dll"));
}

// Builds a fresh list on each call, setting Recursive and FullPaths from the two flags and leaving
// every other option, such as ProcessMessages, off.
QStringList Listed(const QString &folder, const QString &mask, bool recursive, bool fullPaths)
{
    QStringList list;
    ListOptions options;
    options.setFlag(ListOption::Recursive, recursive);
    options.setFlag(ListOption::FullPaths, fullPaths);
    ListFiles(list, folder, mask, options);
    return list;
}

// Position of the last entry of a folder's own files must come before the first entry
// of any subfolder.
void ExpectOwnFilesFirst(const QStringList &relative)
{
    // Only the top level is judged: a path without '/' is one of the folder's own files. Once any
    // path with '/' has been seen, a later bare name fails; for example top.exe, sub/a.dll,
    // readme.TXT fails at readme.TXT.
    bool seenSubfolder = false;
    for (const QString &path : relative) {
        const bool inSubfolder = path.contains(QLatin1Char('/'));
        EXPECT_FALSE(seenSubfolder && !inSubfolder) << "own file after subfolder files: " << relative.join(QLatin1Char(' ')).toStdString();
        seenSubfolder = seenSubfolder || inSubfolder;
    }
}

} // namespace

TEST(FileListing, OwnFilesFirstAndRelativePaths)
{
    TempFolder temp;
    TempFolder outside;
    MakeTree(temp, outside.Path());
    const QString tree = temp.File("tree");

    // Relative, recursive listing of the whole tree; its raw order is kept for the order checks
    // and for comparing against the other spellings of the folder below.
    const QStringList relative = Listed(tree, QString(), true, false);
    ExpectOwnFilesFirst(relative);
    // Sorted only for the set comparison, since the order among one folder's own files is not
    // fixed by the test.
    QStringList sorted = relative;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{QStringLiteral(".hidden-file"), QStringLiteral("readme.TXT"), QStringLiteral("sub/a.dll"),
                                   QStringLiteral("sub/deeper/b.dll"), QStringLiteral("sub/link-to-file.dll"),
                                   QStringLiteral("top.exe")}))
        << "hidden files listed, hidden folders and folder links not entered";
    // The own-files-first rule also holds one level down: sub's own file comes before anything
    // from sub/deeper.
    EXPECT_LT(relative.indexOf(QStringLiteral("sub/a.dll")), relative.indexOf(QStringLiteral("sub/deeper/b.dll")));

    // Trailing slashes on the folder, one or two, yield the same entries in the same order.
    for (const QString &folder : {tree, tree + QStringLiteral("/"), tree + QStringLiteral("//")})
        EXPECT_EQ(Listed(folder, QString(), true, false), relative) << folder.toStdString();
    // A backslash stays part of the name, so this asks for a folder that does not exist, and the
    // result is simply empty.
    EXPECT_TRUE(Listed(tree + QStringLiteral("\\"), QString(), true, false).isEmpty()) << "a folder named \"tree\\\"";
    // With FullPaths each entry is the folder text, one '/', then the relative entry at the same
    // index, so the two listings line up one to one.
    const QStringList full = Listed(tree, QString(), true, true);
    ASSERT_EQ(full.size(), relative.size());
    for (qsizetype i = 0; i < full.size(); ++i)
        EXPECT_EQ(full[i], tree + QLatin1Char('/') + relative[i]);
}

TEST(FileListing, MasksKindsAndAppending)
{
    TempFolder temp;
    TempFolder outside;
    MakeTree(temp, outside.Path());
    const QString tree = temp.File("tree");

    struct Case
    {
        const char *mask;
        bool recursive;
        QStringList expected;
    } cases[] = {
        {"*.dll", true, {"sub/a.dll", "sub/deeper/b.dll", "sub/link-to-file.dll"}},
        {"*.DLL", false, {}},
        {"*.txt", false, {"readme.TXT"}},
        {"TOP.EXE", false, {"top.exe"}},
        {"t?p.*", false, {"top.exe"}},
        {"sub/*.dll", false, {"sub/a.dll", "sub/link-to-file.dll"}},
        {"sub\\a.dll", false, {}},
        {"*.none", true, {}},
    };
    // How to read the cases: matching ignores case ('*.txt' finds readme.TXT, 'TOP.EXE' finds
    // top.exe) and '?' stands for one character. A mask may carry a subfolder with '/', which
    // finds sub's files but not sub/deeper, and a backslash in a mask is no separator. '*.DLL' is
    // empty because no DLL lies at the top level when the listing is not recursive.
    for (const Case &c : cases) {
        QStringList listed = Listed(tree, QString::fromUtf8(c.mask), c.recursive, false);
        listed.sort();
        EXPECT_EQ(listed, c.expected) << c.mask;
    }

    // ListFilesByKind appends to what the list already holds rather than clearing it.
    QStringList list{QStringLiteral("kept")};
    ListFilesByKind(list, tree, QStringLiteral("*.exe"), 3);
    EXPECT_EQ(list, (QStringList{QStringLiteral("kept"), tree + QStringLiteral("/top.exe")})) << "appends";
    // ClearAndListFiles empties the list first, then lists with full paths.
    ClearAndListFiles(list, tree, QStringLiteral("*.exe"));
    EXPECT_EQ(list, QStringList{tree + QStringLiteral("/top.exe")});
    // Kinds as seen here: 0 and 1 recurse, since the three DLLs lie only in subfolders, while 2
    // and 3 do not. Kind 0 yields full paths, 1 relative ones, and kind 3 full paths, as checked
    // above.
    for (int kind : {0, 1, 2, 3}) {
        QStringList byKind;
        ListFilesByKind(byKind, tree, QStringLiteral("*.dll"), kind);
        EXPECT_EQ(byKind.size(), kind <= 1 ? 3 : 0) << kind;
        EXPECT_EQ(!byKind.isEmpty() && byKind[0].startsWith(QLatin1Char('/')), kind == 0) << kind;
    }
    // Failing input adds nothing and raises nothing: an unknown kind 4, a missing folder and a
    // folder text ending in a NUL character, even with every option set.
    QStringList none;
    ListFilesByKind(none, tree, QString(), 4);
    ListFiles(none, temp.File("missing"), QString(), ListOption::ProcessMessages | ListOption::Recursive | ListOption::FullPaths);
    ListFiles(none, tree + QChar(0), QString(), ListOption::ProcessMessages | ListOption::Recursive | ListOption::FullPaths);
    EXPECT_TRUE(none.isEmpty());
}

// Names are bytes on Linux: one that is no UTF-8 (written on a Latin-1 system) or that
// holds "\\" is listed as it is, and the listed path names the file again.
TEST(FileListing, NamesAreListedAsTheyStandOnDisk)
{
    TempFolder temp;
    const QString tree = temp.File("tree");
    // Native gives the folder as raw bytes, so files whose names are not valid UTF-8 can be
    // created with exactly those byte names.
    const QByteArray native = Native(tree);
    testsupport::WriteNativeFile(native + "/caf\xE9.txt", "latin-1 name");
    testsupport::WriteNativeFile(native + "/a\\b.txt", "backslash");
    // A backslash inside a folder name must not split it into two folders during the recursive
    // walk.
    testsupport::WriteNativeFile(native + "/x\\y/inner\xFC.dll", "in a folder with a backslash");
    // A folder name ending in a backslash, which must not be taken for a trailing separator.
    testsupport::WriteNativeFile(native + "/ends\\/t.txt", "in a folder whose name ends with a backslash");

    QStringList relative = Listed(tree, QString(), true, false);
    relative.sort();
    // FileNameFromBytes turns raw names into the same QString the listing produces, so the
    // comparison also covers the non-UTF-8 bytes.
    QStringList expected{FileNameFromBytes("a\\b.txt"), FileNameFromBytes("caf\xE9.txt"), FileNameFromBytes("ends\\/t.txt"),
                         FileNameFromBytes("x\\y/inner\xFC.dll")};
    expected.sort();
    EXPECT_EQ(relative, expected);
    // There are two top-level .txt files, a\b.txt and the Latin-1 one; ends\/t.txt lies in a
    // subfolder.
    EXPECT_EQ(Listed(tree, QStringLiteral("*.txt"), false, false).size(), 2);

    // Each full path must lead back to its file, so the conversion from bytes to text round-trips.
    for (const QString &path : Listed(tree, QString(), true, true))
        EXPECT_TRUE(FileExists(path)) << path.toStdString();
    // Every name here has a dot, so '*.*' matches them all; with RemoveFolders the emptied
    // folders, the tree root included, go as well.
    EXPECT_TRUE(DeleteFolderContents(tree, QStringLiteral("*.*"), DeleteOption::RemoveFolders | DeleteOption::Recursive));
    EXPECT_FALSE(NativeEntryExists(native)) << "every file deleted, the emptied folders removed";
}

TEST(FileListing, EmptyFolderMeansTheCurrentFolder)
{
    TempFolder temp;
    WriteBytes(temp.File("here.txt"), "h");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(temp.Path()));
    // An empty folder text lists the process's current folder, with names relative to it.
    const QStringList listed = Listed(QString(), QString(), false, false);
    // Restored before the check so that later tests do not run inside a temporary folder that gets
    // removed.
    QDir::setCurrent(before);
    EXPECT_EQ(listed, QStringList{QStringLiteral("here.txt")});
}

TEST(FileListing, ProcessesMessagesWhenAsked)
{
    TempFolder temp;
    WriteBytes(temp.File("one"), "1");
    bool fired = false;
    // A zero-delay timer fires only when the event loop runs, which shows whether the listing
    // pumped events.
    QTimer::singleShot(0, [&fired] { fired = true; });
    QStringList list;
    // Without ProcessMessages the event queue is left alone.
    ListFiles(list, temp.Path(), QString(), ListOption::FullPaths);
    EXPECT_FALSE(fired);
    ListFiles(list, temp.Path(), QString(), ListOption::FullPaths | ListOption::ProcessMessages);
    EXPECT_TRUE(fired);
}

TEST(FileListing, SortFilesByDate)
{
    TempFolder temp;
    const QDateTime base(QDate(2022, 1, 1), QTime(12, 0));
    // Modification times are a few minutes after base. b and a share the same time to show how
    // ties are ordered, and D is uppercase so that name order and time order differ.
    const struct
    {
        const char *name;
        int minutes;
    } files[] = {{"b", 2}, {"a", 2}, {"c", 1}, {"D", 3}};
    QStringList list;
    for (const auto &f : files) {
        const QString path = temp.File(QString::fromUtf8(f.name));
        WriteBytes(path, "x");
        QFile file(path);
        // The file is opened because setFileTime works on an open device.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(base.addSecs(60 * f.minutes), QFileDevice::FileModificationTime);
        list.append(path);
    }
    // A missing file has no time to read and still takes part in the sort.
    list.append(temp.File("missing"));
    // Ascending: the missing file comes first, then the files by time, with the tie between b and
    // a settled as a before b.
    SortFilesByDate(list, false);
    EXPECT_EQ(list, (QStringList{temp.File("missing"), temp.File("c"), temp.File("a"), temp.File("b"), temp.File("D")}));
    // Descending reverses the whole order, the tie and the missing file included.
    SortFilesByDate(list, true);
    EXPECT_EQ(list, (QStringList{temp.File("D"), temp.File("b"), temp.File("a"), temp.File("c"), temp.File("missing")}));
}

TEST(FileListing, DeleteFolderContents)
{
    TempFolder temp;
    TempFolder outside;
    MakeTree(temp, outside.Path());
    const QString tree = temp.File("tree");

    // Only DLLs, recursively; folders stay because RemoveFolders is not set.
    EXPECT_TRUE(DeleteFolderContents(tree, QStringLiteral("*.dll"), DeleteOption::Recursive));
    EXPECT_FALSE(QFile::exists(temp.File("tree/sub/a.dll")));
    // The link in sub matched '*.dll' and was itself removed, while its target outside the tree
    // keeps its bytes.
    EXPECT_FALSE(QFileInfo(temp.File("tree/sub/link-to-file.dll")).isSymLink());
    EXPECT_EQ(ReadBytes(outside.File("precious.dll")), QByteArray("outside")) << "a link goes, not its target";
    EXPECT_TRUE(QFile::exists(temp.File("tree/top.exe")));
    EXPECT_TRUE(QFileInfo(temp.File("tree/sub/deeper")).isDir()) << "folders stay without removeFolders";

    // An empty mask deletes every file the walk reaches, dot files included. The dot folder is not
    // entered, though, so its DLL survives and keeps the tree from being emptied.
    EXPECT_TRUE(DeleteFolderContents(tree, QString(), DeleteOption::RemoveFolders | DeleteOption::Recursive));
    EXPECT_FALSE(QFile::exists(temp.File("tree/top.exe")));
    EXPECT_FALSE(QFile::exists(temp.File("tree/.hidden-file")));
    EXPECT_TRUE(QFile::exists(temp.File("tree/.hidden-folder/c.dll"))) << "hidden folders are not entered";
    EXPECT_TRUE(QFileInfo(temp.File("tree")).isDir()) << "not empty, so it stays";

    TempFolder flat;
    WriteBytes(flat.File("f/x"), "x");
    WriteBytes(flat.File("f/sub/y"), "y");
    // With nothing hidden, the whole tree empties and the root folder f is removed as well.
    EXPECT_TRUE(DeleteFolderContents(flat.File("f"), QString(), DeleteOption::RemoveFolders | DeleteOption::Recursive));
    EXPECT_FALSE(QFileInfo::exists(flat.File("f"))) << "emptied folders are removed";

    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(flat.Path()));
    WriteBytes(flat.File("in-current-folder"), "c");
    // Unlike ListFiles, an empty folder text returns false and deletes nothing, even though the
    // current folder holds a file.
    EXPECT_FALSE(DeleteFolderContents(QString(), QString(), DeleteOption::RemoveFolders | DeleteOption::Recursive));
    QDir::setCurrent(before);
    EXPECT_TRUE(QFile::exists(flat.File("in-current-folder"))) << "an empty folder text deletes nothing";
}

TEST(FileListing, DeleteFolderTreeLeavesHiddenEntriesAndLinkTargets)
{
    TempFolder temp;
    TempFolder outside;
    MakeTree(temp, outside.Path());
    WriteBytes(outside.File("inside-linked-folder.txt"), "keep");
    const QString tree = temp.File("tree");

    QStringList errors;
    // The second argument is removeFolder and the third keepFiles, as the later messages name
    // them. Here the tree cannot be removed because the dot entries remain, and exactly one error
    // text is collected.
    EXPECT_TRUE(DeleteFolderTree(tree, true, false, &errors)) << "the tree stays for its hidden entries";
    EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('|')).toStdString();
    // Collected error texts end with the ErrorCode suffix that GetLastErrorText produces.
    EXPECT_TRUE(errors.value(0).contains(QStringLiteral("ErrorCode: ")));
    // Hidden and System are needed so that the dot entries show up in what is left.
    QStringList left = QDir(tree).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    left.sort();
    // Everything else went, both links included, yet neither link target lost data.
    EXPECT_EQ(left, (QStringList{QStringLiteral(".hidden-file"), QStringLiteral(".hidden-folder")}));
    EXPECT_EQ(ReadBytes(outside.File("precious.dll")), QByteArray("outside"));
    EXPECT_EQ(ReadBytes(outside.File("inside-linked-folder.txt")), QByteArray("keep")) << "never deletes through a link";

    QFile::remove(temp.File("tree/.hidden-file"));
    QDir(temp.File("tree/.hidden-folder")).removeRecursively();
    // Once the dot entries are removed by hand, the tree goes completely and the call returns
    // false.
    EXPECT_FALSE(DeleteFolderTree(tree, true, false, &errors));
    EXPECT_FALSE(QFileInfo::exists(tree));

    WriteBytes(temp.File("keep/a/file"), "f");
    QDir().mkpath(temp.File("keep/empty/inner"));
    // With keepFiles the file stays, folders that end up empty are removed down to keep/empty, and
    // the root stays because removeFolder is false.
    EXPECT_FALSE(DeleteFolderTree(temp.File("keep"), false, true, nullptr));
    EXPECT_TRUE(QFile::exists(temp.File("keep/a/file"))) << "keepFiles";
    EXPECT_FALSE(QFileInfo::exists(temp.File("keep/empty"))) << "empty folders go";
    EXPECT_TRUE(QFileInfo(temp.File("keep")).isDir()) << "without removeFolder";

    // Empty and missing folders return false, and a null error list is accepted.
    EXPECT_FALSE(DeleteFolderTree(QString(), true, false, &errors));
    EXPECT_FALSE(DeleteFolderTree(temp.File("missing"), true, false, nullptr));
}

TEST(FileListing, NamesAreListedExactly)
{
    // Blanks and control characters are valid in file names here: a listed path must
    // name the file, so nothing is trimmed away, and a name of blanks ends nothing.
    TempFolder temp;
    // Names with leading blanks, trailing blanks and only blanks, control characters, a newline,
    // and one plain name.
    const QStringList names{QStringLiteral(" lead"), QStringLiteral("trail "), QStringLiteral("   "),
                            QStringLiteral("ctl\x01\x1f"), QStringLiteral("new\nline"), QStringLiteral("z-last")};
    for (const QString &name : names)
        WriteBytes(temp.File(QStringLiteral("sub/") + name), name.toUtf8());
    QStringList listed;
    // Relative recursive listing from the temporary root, whose only entry is sub.
    ListFiles(listed, temp.Path(), QString(), ListOption::Recursive);
    QStringList expected;
    for (const QString &name : names)
        expected.append(QStringLiteral("sub/") + name);
    expected.sort();
    listed.sort();
    EXPECT_EQ(listed, expected);
    for (const QString &path : std::as_const(listed))
        EXPECT_EQ(ReadBytes(temp.File(path)), path.mid(4).toUtf8()) << path.toStdString();
}
