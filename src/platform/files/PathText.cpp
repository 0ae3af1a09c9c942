/*
 * Pure string handling of paths, where "/" is the separator and a colon counts only at index 1
 * after a letter. LastDelimiter is the shared scanner: ExtractFilePath, ExtractFileDir,
 * ExtractFileName and ExtractFileExt all cut the text at the index it returns, and the extension
 * helpers build on ExtractFileExt in turn.
 */
#include "platform/files/PathText.h"

#include "platform/system/SystemFileSystem.h"

namespace {

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/');
}

bool IsDriveColon(const QString &path, qsizetype index)
{
    // Only index 1 can hold a drive colon, so "a:b" counts but "ab:c" does not.
    return index == 1 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
}

// Index of the last separator or drive colon; -1 when there is none.
qsizetype LastDelimiter(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (IsSeparator(path.at(i)) || IsDriveColon(path, i))
            return i;
    }
    return -1;
}

} // namespace

QString GetOwnFolder()
{
    // For "/opt/app/bin/prog" the cut gives "/opt/app/bin/" and the trim gives "/opt/app/bin". A
    // program lying directly in "/" yields empty text.
    return ExcludeTrailingSeparators(ExtractFilePathUpTo(SystemOwnProgramPath(), QStringLiteral("/")));
}

QString ExcludeTrailingSeparators(const QString &path)
{
    qsizetype end = path.size();
    while (end > 0 && IsSeparator(path.at(end - 1)))
        --end;
    return path.left(end);
}

QString ExtractFilePathUpTo(const QString &path, const QString &delimiters)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        // A ':' inside delimiters is ignored unless it is the drive colon, so passing ":" never
        // splits at an ordinary colon in a Linux name.
        const bool isDelimiter = (c != QLatin1Char(':') && delimiters.contains(c)) || IsDriveColon(path, i);
        if (isDelimiter)
            return path.left(i + 1);
    }
    return QString();
}

QString ExtractFilePath(const QString &path)
{
    return path.left(LastDelimiter(path) + 1);
}

QString ExtractFileDir(const QString &path)
{
    qsizetype i = LastDelimiter(path);
    // The trailing separator is dropped only when a name comes before it. "/a/b.txt" gives "/a",
    // while "/b.txt" (i is 0) keeps "/", and "C:/b.txt" keeps "C:/" because index 1 is a drive
    // colon.
    if (i > 0 && IsSeparator(path.at(i)) && !IsSeparator(path.at(i - 1)) && !IsDriveColon(path, i - 1))
        --i;
    return path.left(i + 1);
}

QString ExtractFileName(const QString &path)
{
    return path.mid(LastDelimiter(path) + 1);
}

QString ExtractFileExt(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last delimiter belongs to a folder name, so "a.d/readme" has no extension,
    // while "d/.cfg" gives ".cfg".
    if (dot < 0 || dot < LastDelimiter(path))
        return QString();
    return path.mid(dot);
}

QString GetFileExtWithoutDot(const QString &path, const QString &defaultExt)
{
    const QString ext = ExtractFileExt(path);
    return ext.isEmpty() ? defaultExt : ext.mid(1);
}

QString RemoveFileExtension(const QString &path, bool nameOnly)
{
    const QString base = nameOnly ? ExtractFileName(path) : path;
    // Subtracting the extension's length keeps everything before the name's last dot. A name whose
    // only dot comes first, such as ".cfg", becomes empty.
    return base.left(base.size() - ExtractFileExt(base).size());
}

QString ReplaceExtension(const QString &path, const QString &ext)
{
    return RemoveFileExtension(path, false) + ext;
}

QString AppendBackslash(const QString &path)
{
    // Empty text stays empty, so it never turns into the root "/".
    if (path.isEmpty() || IsSeparator(path.back()))
        return path;
    return path + QLatin1Char('/');
}

bool IsAbsolutePath(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')))
        return true;
    // "\\server\share" is the foreign network form and "X:" the foreign drive form:
    // both would name nothing useful as relative paths, so a caller must not put a
    // folder in front of them.
    return path.startsWith(QLatin1String("\\\\")) || (path.size() >= 2 && path.at(1) == QLatin1Char(':'));
}

bool HasWildcards(const QString &text)
{
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

QString SanitizeFileName(const QString &text)
{
    static const QString kReplaced = QStringLiteral("\n\r\"*/:<>?[\\]|");
    QString result = text;
    for (QChar &c : result) {
        if (kReplaced.contains(c))
            c = QLatin1Char('_');
    }
    return result;
}

QString ForeignPathToLocal(const QString &path)
{
    QString local = path;
    return local.replace(QLatin1Char('\\'), QLatin1Char('/'));
}
