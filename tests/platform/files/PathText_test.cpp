/*
 * Tests for the text-only path helpers: splitting a path into folder, name and extension, trimming
 * and adding separators, reading Windows-style paths, judging absolute paths, wildcards and
 * sanitizing file names. Only '/' separates parts. A backslash is an ordinary name character
 * unless ForeignPathToLocal has turned it into '/', and a drive prefix such as 'C:' is honoured at
 * the start. Most cases are tables of input and expected text run through ExpectAll, and the last
 * test feeds huge and control-character text to show the helpers still return.
 */
#include "platform/files/PathText.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

struct TextCase
{
    const char *input;
    const char *expected;
};

// N is deduced from the array, so a table of any length can be passed, and each failing case
// reports the operation and its input.
template <typename Function, size_t N>
void ExpectAll(const char *operation, Function function, const TextCase (&cases)[N])
{
    for (const TextCase &c : cases)
        EXPECT_EQ(function(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << operation << "(\"" << c.input << "\")";
}

} // namespace

TEST(PathText, ExcludeTrailingSeparators)
{
    const TextCase cases[] = {
        {"/opt/app///", "/opt/app"}, {"C:/dir//", "C:/dir"}, {"///", ""}, {"/", ""}, {"", ""}, {"name", "name"},
        {"/opt/name\\", "/opt/name\\"},
    };
    // Every trailing '/' goes, so a path of only slashes becomes empty; a trailing backslash is
    // part of the name and stays.
    ExpectAll("ExcludeTrailingSeparators", ExcludeTrailingSeparators, cases);
}

TEST(PathText, FolderAndNameParts)
{
    const TextCase paths[] = {
        {"C:/a.exe", "C:/"}, {"/opt/app/a.so", "/opt/app/"}, {"/a", "/"}, {"a.txt", ""}, {"C:a.txt", "C:"},
        {"/opt/a:b/c:d", "/opt/a:b/"}, {"dir/", "dir/"}, {"", ""},
    };
    // ExtractFilePath keeps the final '/'. A colon counts as a drive mark only at the start
    // ('C:a.txt' gives 'C:'); in '/opt/a:b/c:d' it is plain text.
    ExpectAll("ExtractFilePath", ExtractFilePath, paths);
    const TextCase dirs[] = {
        {"C:/a.exe", "C:/"}, {"C:/dir/a.exe", "C:/dir"}, {"/opt/app/a.so", "/opt/app"}, {"/a.exe", "/"},
        {"//a", "//"}, {"a.txt", ""}, {"", ""},
    };
    // ExtractFileDir drops the final '/' except where only a root remains: 'C:/', '/' and '//' are
    // kept.
    ExpectAll("ExtractFileDir", ExtractFileDir, dirs);
    const TextCase names[] = {
        {"/opt/app/a.so", "a.so"}, {"C:a.txt", "a.txt"}, {"/opt/x/a:b", "a:b"}, {"dir/", ""}, {"", ""},
    };
    // The name is what follows the last '/' or a leading drive prefix; a path ending in '/' has an
    // empty name.
    ExpectAll("ExtractFileName", ExtractFileName, names);
    const TextCase exts[] = {
        {"/opt/a.tar.gz", ".gz"}, {"/opt/a.b/c", ""}, {"name.", "."}, {".hidden", ".hidden"}, {"noext", ""},
    };
    // The extension starts at the last dot of the name part and includes it. A dot in a folder
    // gives none, and '.hidden' counts whole as its extension.
    ExpectAll("ExtractFileExt", ExtractFileExt, exts);
}

// A Linux file name may hold "\": it is part of the name, never a separator.
TEST(PathText, BackslashIsACharacterOfNames)
{
    const QString path = QStringLiteral("/stage/sub\\dir/a\\b.txt");
    EXPECT_EQ(ExtractFileName(path), QStringLiteral("a\\b.txt"));
    EXPECT_EQ(ExtractFilePath(path), QStringLiteral("/stage/sub\\dir/"));
    EXPECT_EQ(ExtractFileDir(path), QStringLiteral("/stage/sub\\dir"));
    // The extension runs from the last dot to the end, so it keeps the backslash.
    EXPECT_EQ(ExtractFileExt(QStringLiteral("/stage/x.y\\z")), QStringLiteral(".y\\z"));
    EXPECT_EQ(RemoveFileExtension(path, true), QStringLiteral("a\\b"));
    // A trailing backslash is no separator, so '/' is still added.
    EXPECT_EQ(AppendBackslash(QStringLiteral("/stage/dir\\")), QStringLiteral("/stage/dir\\/"));
    EXPECT_FALSE(IsAbsolutePath(QStringLiteral("\\x"))) << "a relative name that starts with a backslash";
}

// Paths written on Windows, as job files and documents hold them, once read.
TEST(PathText, ForeignPathsReadAsLocalPaths)
{
    const TextCase cases[] = {
        {"C:\\dir\\a.exe", "C:/dir/a.exe"}, {"\\\\server\\share", "//server/share"}, {"/opt/x", "/opt/x"}, {"", ""},
    };
    ExpectAll("ForeignPathToLocal", ForeignPathToLocal, cases);
    // Backslashes become '/', and the resulting run of three trailing slashes is then trimmed.
    EXPECT_EQ(ExcludeTrailingSeparators(ForeignPathToLocal(QStringLiteral("C:\\dir\\\\/"))), QStringLiteral("C:/dir"));
    // After conversion, the drive root keeps its slash while a deeper folder loses it.
    EXPECT_EQ(ExtractFileDir(ForeignPathToLocal(QStringLiteral("C:\\a.exe"))), QStringLiteral("C:/"));
    EXPECT_EQ(ExtractFileDir(ForeignPathToLocal(QStringLiteral("C:\\dir\\a.exe"))), QStringLiteral("C:/dir"));
    EXPECT_EQ(ExtractFileName(ForeignPathToLocal(QStringLiteral("mixed\\sep/name"))), QStringLiteral("name"));
}

TEST(PathText, ExtractFilePathUpTo)
{
    // The result runs up to and including the last occurrence of the delimiter. Without one the
    // text is empty, though a leading drive prefix is still kept.
    EXPECT_EQ(ExtractFilePathUpTo(QStringLiteral("/opt/app/prog"), QStringLiteral("/")), QStringLiteral("/opt/app/"));
    EXPECT_EQ(ExtractFilePathUpTo(QStringLiteral("/opt/a\\b"), QStringLiteral("/")), QStringLiteral("/opt/"));
    EXPECT_EQ(ExtractFilePathUpTo(QStringLiteral("a-b-c"), QStringLiteral("-")), QStringLiteral("a-b-"));
    EXPECT_EQ(ExtractFilePathUpTo(QStringLiteral("C:prog"), QStringLiteral("/")), QStringLiteral("C:"));
    EXPECT_EQ(ExtractFilePathUpTo(QStringLiteral("prog"), QStringLiteral("/")), QString());
}

TEST(PathText, ExtensionEditing)
{
    // The second argument is returned when the name has no extension.
    EXPECT_EQ(GetFileExtWithoutDot(QStringLiteral("/a/b.jar"), QStringLiteral("DLL")), QStringLiteral("jar"));
    EXPECT_EQ(GetFileExtWithoutDot(QStringLiteral("/a/b"), QStringLiteral("DLL")), QStringLiteral("DLL"));
    // true drops the folder too and false keeps it; a dot in a folder name is not taken for the
    // extension.
    EXPECT_EQ(RemoveFileExtension(QStringLiteral("/a.d/b.hvk"), false), QStringLiteral("/a.d/b"));
    EXPECT_EQ(RemoveFileExtension(QStringLiteral("/a.d/b.hvk"), true), QStringLiteral("b"));
    EXPECT_EQ(RemoveFileExtension(QStringLiteral("/a.d/b"), false), QStringLiteral("/a.d/b"));
    // The new extension carries its own dot and replaces the old one, or is appended when there is
    // none.
    EXPECT_EQ(ReplaceExtension(QStringLiteral("/x/config.hvk"), QStringLiteral(".~hvk")), QStringLiteral("/x/config.~hvk"));
    EXPECT_EQ(ReplaceExtension(QStringLiteral("/x.y/config"), QStringLiteral(".log")), QStringLiteral("/x.y/config.log"));
}

TEST(PathText, AppendBackslash)
{
    const TextCase cases[] = {{"/opt", "/opt/"}, {"/opt/", "/opt/"}, {"C:/x/", "C:/x/"}, {"", ""}};
    ExpectAll("AppendBackslash", AppendBackslash, cases);
}

TEST(PathText, AbsolutePathsIncludeTheForeignForms)
{
    struct Case
    {
        const char *path;
        bool absolute;
    } cases[] = {
        {"/opt/app", true}, {"\\\\server\\share", true}, {"C:\\x", true}, {"C:", true}, {"C:/x", true},
        {"setup.exe", false}, {"sub/setup.exe", false}, {"sub\\setup.exe", false}, {"", false}, {"C", false},
    };
    // Absolute means a leading '/', a double-backslash prefix or a drive letter with a colon. A
    // bare name, a relative path with either separator and a lone letter are not absolute.
    for (const Case &c : cases)
        EXPECT_EQ(IsAbsolutePath(QString::fromUtf8(c.path)), c.absolute) << c.path;
}

TEST(PathText, WildcardsAndSanitizing)
{
    EXPECT_TRUE(HasWildcards(QStringLiteral("*.dll")));
    EXPECT_TRUE(HasWildcards(QStringLiteral("a?c")));
    EXPECT_FALSE(HasWildcards(QStringLiteral("a.dll")));
    // Line breaks and each of the reserved characters shown become '_', one for one, so the length
    // is kept.
    EXPECT_EQ(SanitizeFileName(QStringLiteral("a\nb\rc\"d*e/f:g<h>i?j[k\\l]m|n")), QStringLiteral("a_b_c_d_e_f_g_h_i_j_k_l_m_n"));
    // Braces, hyphen and blank pass unchanged.
    EXPECT_EQ(SanitizeFileName(QStringLiteral("{1234-abcd} ok.txt")), QStringLiteral("{1234-abcd} ok.txt"));
    EXPECT_EQ(SanitizeFileName(QString()), QString());
}

TEST(PathText, OwnFolderIsTheProgramsFolder)
{
    // Compared against the folder of the running test program itself.
    EXPECT_EQ(GetOwnFolder(), QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
}

TEST(PathText, HostileTextDoesNotBreakThePathFunctions)
{
    const QString huge(1 << 20, QLatin1Char('/'));
    const QString control = QStringLiteral("a\x01\x02/\x7f:b") + QChar(0) + QStringLiteral("c");
    for (const QString &text : {huge, control, QString(), QStringLiteral(":"), QStringLiteral(".")}) {
        ExcludeTrailingSeparators(text);
        ExtractFileDir(text);
        ExtractFileName(text);
        RemoveFileExtension(text, true);
        ExtractFilePathUpTo(text, QString());
        IsAbsolutePath(text);
    }
    // A megabyte of slashes is all trailing separators and trims to nothing.
    EXPECT_EQ(ExcludeTrailingSeparators(huge), QString());
    // The name is whatever follows the last '/', control characters, colon and NUL included.
    EXPECT_EQ(ExtractFileName(control), QStringLiteral("\x7f:b") + QChar(0) + QStringLiteral("c"));
}
