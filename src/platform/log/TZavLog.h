#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class FolderHandle;
class TUnicodeFileWriter;

// Writes progress lines to dated text files in a log folder. Each line is appended by
// opening, writing and closing the file, so the file is complete after every line. A new
// file starts when the newest one has reached MaxSizeKB; at most MaxFiles files are kept.
//
// The log folder is opened beneath the folder above it, and every file in it is listed,
// opened, created and deleted through that handle: a link planted at the log folder's
// name or at a log file's name is never followed (a run as the administrator writes
// here, in a folder other users may share). With administrator rights the log folder
// must be root's and not writable by others unless sticky, and only a log file that is
// root's alone (one name) is appended to; otherwise the log is not written (a warning,
// as for a folder that cannot be written) or a new file starts.
class TZavLog
{
public:
    TZavLog();
    ~TZavLog();
    TZavLog(const TZavLog &) = delete;
    TZavLog &operator=(const TZavLog &) = delete;

    QString Folder;                // default: the program's folder + "/Log"; the folder
                                   // above it must exist
    QString BaseName = QStringLiteral("Log");
    int MaxSizeKB = 500;           // -1: no size limit
    int MaxFiles = 10;             // -1: no limit on the number of files
    bool WarnOnce = true;

    // Called once when the log folder cannot be written. Without a handler the warning
    // goes to the diagnostic output.
    std::function<void(const QString &)> OnWarning;

    // The file of the last write.
    const QString &FileName() const { return m_fileName; }

    // Formats and appends one line. Raises "Fehler beim Schreiben der Logdatei: %s".
    void WriteLine(const QString &text, int level, bool timestamp);

    // The written form of a line (without line break) at the given time.
    static QString FormatLine(const QString &text, int level, bool timestamp, const QDateTime &now);
    // Folder/BaseName_yyyymmdd_hhnnss.log for the given time.
    QString NewFileName(const QDateTime &now) const;

private:
    struct LogFile;
    bool OpenFolder(FolderHandle &folder);
    void Warn(const QString &reason);
    QString CurrentFileName(const FolderHandle &folder);
    QString FreeFileName(const FolderHandle &folder, const QDateTime &now) const;
    QList<LogFile> LogFiles(const FolderHandle &folder, bool newestFirst) const;
    void PruneOldFiles(const FolderHandle &folder);

    QString m_fileName;
    std::unique_ptr<TUnicodeFileWriter> m_writer;
};
