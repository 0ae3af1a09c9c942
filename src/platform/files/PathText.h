#pragma once

#include <QString>

// Path text: pure text operations, no file-system access (except GetOwnFolder).
//
// "/" is the only separator: "\" is an ordinary character of a Linux file name, and a
// name found on disk is never rewritten. Paths written on Windows (in job files,
// documents, the configuration) are turned into "/" paths where they are read, with
// ForeignPathToLocal. A colon counts as a delimiter only as a drive colon, the second
// character after a letter ("C:"), since a colon is an ordinary character of Linux
// file names too.

// Folder of the running program's file, without trailing separator.
QString GetOwnFolder();

// path without any trailing "/" (all of them).
QString ExcludeTrailingSeparators(const QString &path);

// path up to and including its last character that is one of delimiters or a drive
// colon; empty when there is none.
QString ExtractFilePathUpTo(const QString &path, const QString &delimiters);

// path up to and including its last separator or drive colon.
QString ExtractFilePath(const QString &path);

// Like ExtractFilePath without the trailing separator, unless the character before it
// is a separator or drive colon ("/a.exe" gives "/", "C:\a.exe" gives "C:\").
QString ExtractFileDir(const QString &path);

// Text after the last separator or drive colon.
QString ExtractFileName(const QString &path);

// Text from the last dot, when that dot comes after the last separator; else empty.
QString ExtractFileExt(const QString &path);

// ExtractFileExt without its dot; defaultExt when there is no extension.
QString GetFileExtWithoutDot(const QString &path, const QString &defaultExt = QString());

// path (or only its file name when nameOnly) without the extension.
QString RemoveFileExtension(const QString &path, bool nameOnly = false);

// RemoveFileExtension(path, false) followed by ext (ext brings its own dot).
QString ReplaceExtension(const QString &path, const QString &ext);

// path with a "/" added when it is not empty and does not already end with a separator.
QString AppendBackslash(const QString &path);

// True for "/..." and the foreign forms "X:..." and "\\..." (never valid relative paths).
bool IsAbsolutePath(const QString &path);

// Contains * or ?.
bool HasWildcards(const QString &text);

// Every line feed, carriage return and " * / : < > ? [ \ ] | replaced by "_".
QString SanitizeFileName(const QString &text);

// A path read from a job file, document or the configuration, where it may have been
// written on Windows: every "\" becomes "/". Never for names found on disk.
QString ForeignPathToLocal(const QString &path);
