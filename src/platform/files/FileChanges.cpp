#include "platform/files/FileChanges.h"

#include "common/FormatText.h"
#include "common/HVException.h"
#include "platform/files/FileQueries.h"
#include "platform/files/PathText.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemFile.h"
#include "platform/system/SystemFileSystem.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

namespace {

// Block sizes of the copy where the kernel cannot copy by itself: small files need no
// big buffer, big files profit from fewer calls.
constexpr qint64 kSmallFileLimit = 1000000;
constexpr qint64 kSmallFileBlock = 64000;
constexpr qint64 kLargeFileBlock = 256000;

QString FileError(const char *pattern, const QString &path)
{
    return FormatText(QString::fromUtf8(pattern), {path});
}

void ProcessMessagesFor1ms()
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QThread::msleep(1);
}

QByteArray Utf16LeLine(const QString &text)
{
    const QString line = text + QStringLiteral("\r\n");
    QByteArray bytes;
    bytes.reserve(line.size() * 2);
    for (QChar c : line) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace

bool ForceFolders(const QString &path)
{
    if (path.isEmpty())
        throw HVException(QStringLiteral("Verzeichnis kann nicht erstellt werden"));
    if (FolderExists(path))
        return true; // the common case: one query instead of one per level
    QString current = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        current += part;
        if (!FolderExists(current))
            SystemCreateFolder(current); // an error shows in the final check
        current += QLatin1Char('/');
    }
    return FolderExists(path);
}

bool DeleteFile(const QString &path)
{
    return SystemDeleteFile(path);
}

bool RemoveFolder(const QString &path)
{
    return SystemRemoveFolder(path);
}

bool RenameFile(const QString &oldPath, const QString &newPath)
{
    return SystemRenamePath(oldPath, newPath);
}

QString GetCurrentFolder()
{
    return SystemCurrentFolder();
}

bool SetCurrentFolder(const QString &path)
{
    return SystemSetCurrentFolder(path);
}

QDateTime RoundToDosTime(const QDateTime &time)
{
    qint64 seconds = time.toSecsSinceEpoch();
    const qint64 local = seconds + SystemUtcOffsetAt(seconds);
    // Days since 1970 to a calendar date (2440588 is the Julian day of 1970-01-01).
    const qint64 days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const int year = QDate::fromJulianDay(days + 2440588).year();
    if (year >= 1980 && year <= 2107)
        seconds -= ((local % 2) + 2) % 2;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

namespace {

// Opens the target of a copy for writing, emptied. A new file is created with the given
// permissions. An existing file is opened without emptying it first, taking the
// exclusive lock, and emptied only when it is not read-only: a file that another open
// holds (the source itself among them), or a read-only one, fails here and keeps its
// contents, also for root, whom the kernel would let write it.
bool OpenCopyTarget(SystemFile &output, const QString &targetPath, int permissions)
{
    // A name that comes and goes between the two opens is tried again, a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int error = 0;
        if (output.Open(targetPath, SystemFile::Mode::CreateNew, &error, SystemFile::Locking::ByAccess, permissions))
            return true;
        if (error != SystemErrorCode::FileExists)
            return false;
        if (!output.Open(targetPath, SystemFile::Mode::ReadWrite, &error)) {
            if (error == SystemErrorCode::FileNotFound)
                continue;
            return false;
        }
        if (output.IsReadOnly()) {
            output.Close();
            return false;
        }
        // An empty file is not truncated: that would only start write-back at its close.
        return output.Size() == 0 || output.Resize(0);
    }
    return false;
}

} // namespace

void CopyFileContents(const QString &source, const QString &target)
{
    QString targetPath = target;
    if (FolderExists(targetPath))
        targetPath = AppendBackslash(targetPath) + ExtractFileName(source);

    SystemFileStatus sourceStatus;
    const bool sourceFound = SystemQueryPath(source, sourceStatus) && sourceStatus.kind == SystemEntryKind::File;

    // Reading takes a shared lock, so nobody writes the source meanwhile.
    SystemFile input;
    if (!input.Open(source, SystemFile::Mode::Read)) {
        ProcessMessagesFor1ms();
        if (!input.Open(source, SystemFile::Mode::Read))
            throw HVException(FileError("Datei %s kann nicht geöffnet werden", source));
    }

    const QString targetFolder = ExtractFilePath(targetPath);
    if (!targetFolder.isEmpty())
        ForceFolders(targetFolder);

    SystemFile output;
    const int permissions = sourceFound ? sourceStatus.permissions : 0666;
    if (!OpenCopyTarget(output, targetPath, permissions))
        throw HVException(FileError("Datei %s kann nicht erstellt werden", targetPath));

    CopyOpenFileContents(input, output);
}

void CopyOpenFileContents(SystemFile &input, SystemFile &output)
{
    const qint64 size = input.Size();
    const qint64 blockSize = size < kSmallFileLimit ? kSmallFileBlock : kLargeFileBlock;
    bool readFailed = false;
    if (!output.CopyFrom(input, blockSize, &readFailed))
        throw HVException(QString::fromUtf8(readFailed ? "Stream-Lesefehler" : "Stream-Schreibfehler"));

    QDateTime lastWrite;
    if (input.GetLastWriteTime(lastWrite))
        output.SetLastWriteTime(RoundToDosTime(lastWrite));
}

bool AppendTextToFile(const QString &path, const QString &text, bool header, bool emptyLine, qint64 maxSize)
{
    if (maxSize > 0 && GetFileSize64(path) > maxSize) {
        const QString older = RemoveFileExtension(path, false) + QStringLiteral("_2") + ExtractFileExt(path);
        DeleteFile(older);
        RenameFile(path, older);
    }
    SystemFile file;
    // Never through a symbolic link at the name: the fail log is written wherever the
    // program runs, the administrator's account included.
    if (!file.Open(path, SystemFile::Mode::OpenOrCreate, nullptr, SystemFile::Locking::ByAccess, 0666,
                   SystemFile::Links::Refuse)
        || !file.SeekToEnd())
        return false;
    QByteArray bytes;
    // Also an existing empty file gets the mark: UTF-16 text without it would read back
    // as 8-bit text.
    if (file.Size() == 0)
        bytes.append("\xFF\xFE", 2);
    if (header) {
        bytes += Utf16LeLine(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        bytes += Utf16LeLine(QString(40, QLatin1Char('-')));
    }
    bytes += Utf16LeLine(text);
    if (emptyLine)
        bytes += Utf16LeLine(QString());
    return file.Write(bytes);
}
