/*
 * Lists the files of a folder that match a Windows-style wildcard mask, optionally through its
 * subfolders, and deletes files and folder trees on the basis of such listings. ListFiles settles
 * the start folder and splits the mask into a folder part and a name pattern. A Walk then appends
 * the matching files folder by folder, a folder's own files before those of its subfolders. For
 * relative results, ListFiles finally cuts the base off the appended paths. Subfolders that are
 * links or hidden are never entered, and long walks can keep the main thread's event loop running.
 */
#include "platform/files/FileListing.h"

#include "platform/files/FileChanges.h"
#include "platform/files/FileQueries.h"
#include "platform/files/PathText.h"
#include "platform/system/SystemFileSystem.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Runs pending events only on the application's main thread, and only once an application object
// exists; on any other thread it does nothing.
void ProcessPendingMessages()
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
}

bool IsHidden(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

// Wildcard match as the Windows file search does it: "*" any run, "?" one character,
// letter case ignored.
bool MatchesPattern(QStringView pattern, QStringView name)
{
    // This is a greedy match with one backtrack point: starP is the last "*" seen and starN the
    // name position it was last tried from. For example, "*.dll" against "a.dll" first fails at
    // 'a', then lets the star take 'a' and matches ".dll".
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool MatchesMask(const QString &pattern, const QString &name)
{
    if (MatchesPattern(pattern, name))
        return true;
    // A pattern ending in ".*" also matches names without any dot ("*.*" matches all).
    return pattern.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.'))
        && MatchesPattern(QStringView(pattern).chopped(2), name);
}

// Holds the state of one listing run. list receives the paths, and folderPart and pattern are the
// two halves of the mask. The same folderPart is applied below every folder the walk enters.
struct Walk
{
    QStringList &list;
    QString folderPart; // of the mask, without trailing separators
    QString pattern;
    bool processMessages;
    bool recursive;

    void Run(const QString &base)
    {
        const QString stem = ExcludeTrailingSeparators(base);
        const QString searchFolder = folderPart.isEmpty() ? base : stem + QLatin1Char('/') + folderPart;
        const QString prefix = folderPart.isEmpty() ? stem + QLatin1Char('/')
                                                    : stem + QLatin1Char('/') + folderPart + QLatin1Char('/');
        QList<SystemFolderEntry> entries;
        if (SystemListFolder(searchFolder, entries)) {
            for (const SystemFolderEntry &entry : entries) {
                if (entry.kind == SystemEntryKind::File && MatchesMask(pattern, entry.name))
                    list.append(prefix + entry.name);
                if (processMessages)
                    ProcessPendingMessages();
            }
        }
        if (!recursive)
            return;
        // When the mask has no folder part, entries already holds the listing of base and is
        // reused to find subfolders. Otherwise base is listed again, and a failed listing ends the
        // recursion here.
        if (!folderPart.isEmpty() && !SystemListFolder(base, entries))
            return;
        for (const SystemFolderEntry &entry : std::as_const(entries)) {
            // Links to folders are not entered, which keeps the walk inside the tree and out of
            // link cycles; hidden folders are skipped as well.
            if (entry.kind == SystemEntryKind::Folder && !entry.isLink && !IsHidden(entry.name))
                Run(stem + QLatin1Char('/') + entry.name + QLatin1Char('/'));
            if (processMessages)
                ProcessPendingMessages();
        }
    }
};

} // namespace

void ListFiles(QStringList &list, const QString &folder, const QString &mask, ListOptions options)
{
    const QString start = folder.isEmpty() ? GetCurrentFolder() : folder;
    if (start.isEmpty())
        return;
    // One separator exactly, so that cutting the base off leaves clean relative paths.
    const QString base = ExcludeTrailingSeparators(start) + QLatin1Char('/');
    if (!FolderExists(base))
        return;
    const QString effectiveMask = mask.isEmpty() ? QStringLiteral("*.*") : mask;
    Walk walk{list, ExcludeTrailingSeparators(ExtractFilePath(effectiveMask)), ExtractFileName(effectiveMask),
              options.testFlag(ListOption::ProcessMessages), options.testFlag(ListOption::Recursive)};
    // Only the entries this call appends are made relative; whatever the caller already had in
    // list stays untouched.
    const qsizetype first = list.size();
    walk.Run(base);
    if (!options.testFlag(ListOption::FullPaths)) {
        // Every appended path starts with base, since each prefix is built from a stem plus "/".
        // So cutting base.size() characters from "/a/sub/x.dll" leaves "sub/x.dll".
        for (qsizetype i = first; i < list.size(); ++i)
            list[i] = list[i].mid(base.size());
    }
}

void ListFilesByKind(QStringList &list, const QString &folder, const QString &mask, int kind)
{
    switch (kind) {
    case 0:
        ListFiles(list, folder, mask, ListOption::Recursive | ListOption::FullPaths);
        break;
    case 1:
        ListFiles(list, folder, mask, ListOption::Recursive);
        break;
    case 2:
        ListFiles(list, folder, mask);
        break;
    case 3:
        ListFiles(list, folder, mask, ListOption::FullPaths);
        break;
    default:
        break;
    }
}

void ClearAndListFiles(QStringList &list, const QString &folder, const QString &mask)
{
    list.clear();
    ListFilesByKind(list, folder, mask, 3);
}

void SortFilesByDate(QStringList &list, bool newestFirst)
{
    std::vector<std::pair<QString, QString>> keyed; // upper-case key and path
    keyed.reserve(size_t(list.size()));
    for (const QString &path : std::as_const(list)) {
        QDateTime time;
        // The fixed-width date text sorts as text in time order. A file whose time cannot be read
        // gets an empty key and comes first, or last once newestFirst reverses the list. Files
        // written within the same second fall back to path order.
        const QString key = GetFileDateTime(path, time) ? time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
        keyed.emplace_back(key, path);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        const int byKey = a.first.toUpper().compare(b.first.toUpper());
        if (byKey != 0)
            return byKey < 0;
        return a.second.toUpper().compare(b.second.toUpper()) < 0;
    });
    list.clear();
    for (const auto &item : keyed)
        list.append(item.second);
    if (newestFirst)
        std::reverse(list.begin(), list.end());
}

bool DeleteFolderContents(const QString &folder, const QString &mask, DeleteOptions options)
{
    const bool removeFolders = options.testFlag(DeleteOption::RemoveFolders);
    // An empty text would mean the current folder: never delete there by accident.
    if (folder.isEmpty())
        return false;
    QStringList files;
    ListOptions listing = ListOption::FullPaths | ListOption::ProcessMessages;
    if (options.testFlag(DeleteOption::Recursive))
        listing |= ListOption::Recursive;
    ListFiles(files, folder, mask, listing);
    // Full paths are listed so that each file and its folder can be named directly. After each
    // file its folder is tried for removal, and folder itself only at the end.
    for (const QString &file : std::as_const(files)) {
        DeleteFile(file);
        if (removeFolders)
            RemoveFolder(ExtractFileDir(file));
    }
    if (removeFolders)
        RemoveFolder(folder);
    return true;
}

bool DeleteFolderTree(const QString &folder, bool removeFolder, bool keepFiles, QStringList *errors)
{
    if (folder.isEmpty())
        return false;
    auto noteError = [errors] {
        const QString text = GetLastErrorText();
        if (errors && !text.isEmpty())
            errors->append(text);
    };
    const QString stem = ExcludeTrailingSeparators(folder);
    QList<SystemFolderEntry> entries;
    SystemListFolder(folder, entries);
    // Hidden entries stay, and so does any folder that still holds one.
    for (const SystemFolderEntry &entry : std::as_const(entries)) {
        if (IsHidden(entry.name))
            continue;
        const QString path = stem + QLatin1Char('/') + entry.name;
        // Subfolders are emptied and then removed whatever removeFolder says. A link to a folder
        // is not entered but is deleted like a file.
        if (entry.kind == SystemEntryKind::Folder && !entry.isLink) {
            DeleteFolderTree(path, true, keepFiles, errors);
        } else if (!keepFiles) {
            if (!DeleteFile(path))
                noteError();
            ProcessPendingMessages();
        }
        ProcessPendingMessages();
    }
    // Without removeFolder the result is false even when entries could not be deleted; such
    // failures show only in errors.
    if (!removeFolder)
        return false;
    RemoveFolder(folder);
    if (FolderExists(folder)) {
        noteError();
        return true;
    }
    return false;
}
