#include "platform/log/TZavLog.h"

#include "common/FormatText.h"
#include "common/HVException.h"
#include "common/ProgressLevel.h"
#include "platform/files/FileServices.h"
#include "platform/files/TextFileWriter.h"
#include "platform/system/Accounts.h"
#include "platform/system/FolderHandle.h"

#include <QStringList>
#include <QtGlobal>
#include <algorithm>

namespace {

const QString kSeparatorLine = QStringLiteral("----------");
// Numbered alternatives tried when links stand at a new log file's name.
constexpr int kMaxNameNumber = 99;
// The user whose log files a run with administrator rights appends to.
constexpr uint kAdministrator = 0;
// Permission bits of the log folder (FolderHandle's mode): written by others, sticky.
constexpr int kOthersMayWrite = 0002;
constexpr int kSticky = 01000;

// Whether a log file may be appended to. With administrator rights only root's own file
// with no second name elsewhere: the lines must not land in a file another user placed
// or linked here.
bool Appendable(const FolderHandle::EntryStatus &status)
{
    return status.type == FolderHandle::EntryType::File &&
           (!ProcessHasAdministratorRights() || (status.owner == kAdministrator && status.names == 1));
}

QString LevelMark(int level)
{
    switch (level) {
    case plWarning:
        return QStringLiteral("[W] ");
    case plError:
        return QStringLiteral("[E] ");
    default:
        return QString();
    }
}

} // namespace

struct TZavLog::LogFile
{
    QString name;
    FolderHandle::EntryStatus status;
};

TZavLog::TZavLog()
    : Folder(GetOwnFolder() + QStringLiteral("/Log"))
{
}

TZavLog::~TZavLog() = default;

QString TZavLog::FormatLine(const QString &text, int level, bool timestamp, const QDateTime &now)
{
    // Empty lines and the dash line separate runs; they carry neither time nor level.
    if (text.isEmpty() || text == kSeparatorLine)
        return text;
    if (timestamp)
        return FormatText(QStringLiteral("[%s] %s"), {now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), LevelMark(level)}) +
               text;
    return LevelMark(level) + text;
}

QString TZavLog::NewFileName(const QDateTime &now) const
{
    return FormatText(QStringLiteral("%s/%s%s.log"), {Folder, BaseName, now.toString(QStringLiteral("_yyyyMMdd_hhmmss"))});
}

void TZavLog::WriteLine(const QString &text, int level, bool timestamp)
{
    const QString line = FormatLine(text, level, timestamp, QDateTime::currentDateTime());
    try {
        FolderHandle folder;
        if (!OpenFolder(folder))
            return;
        const QString name = CurrentFileName(folder);
        m_fileName = folder.PathOf(name);
        // Settings for a new file: UTF-8 with byte-order mark; an existing file keeps the
        // encoding its mark shows. They are set again on every line, because appending to
        // an 8-bit file switched the writer to 8-bit text, and the next file may be new.
        if (!m_writer)
            m_writer = std::make_unique<TUnicodeFileWriter>();
        m_writer->SetUnicode(true);
        m_writer->SetUtf8(true);
        m_writer->SetByteOrderMark(true);
        m_writer->SetBigEndian(false);
        m_writer->OpenIn(folder, name, true);
        m_writer->WriteLine(line);
        m_writer->Close();
        PruneOldFiles(folder);
    } catch (const std::exception &e) {
        if (m_writer)
            m_writer->Close();
        throw HVException(FormatText(QStringLiteral("Fehler beim Schreiben der Logdatei: %s"), {ExceptionMessageText(e)}));
    }
}

bool TZavLog::OpenFolder(FolderHandle &folder)
{
    QString path = ExcludeTrailingSeparators(Folder);
    if (!path.startsWith(QLatin1Char('/')))
        path = AppendBackslash(GetCurrentFolder()) + path;
    // The folder above is taken as its path leads (a run as the administrator has checked
    // the folders on that way); the log folder is opened, or made, beneath it, so a link
    // at its name fails instead of leading elsewhere.
    FolderHandle parent;
    if (!parent.Open(ExtractFileDir(path))
        || !folder.OpenIn(parent, ExtractFileName(path), FolderHandle::Creation::CreateIfMissing)) {
        Warn(QString());
        return false;
    }
    if (ProcessHasAdministratorRights()) {
        // Another user who may rename entries here could swap a log file for one of
        // theirs between two lines; a sticky folder keeps root's entries root's.
        FolderHandle::EntryStatus status;
        const bool trusted = folder.Query(QString(), status) && status.owner == kAdministrator &&
                             (!(status.mode & kOthersMayWrite) || (status.mode & kSticky));
        if (!trusted) {
            Warn(FormatText(QStringLiteral("(owner %s, mode %s)"),
                            {QString::number(status.owner), QStringLiteral("%1").arg(status.mode, 4, 8, QLatin1Char('0'))}));
            return false;
        }
    }
    if (!IsFolderWritable(folder.Path())) {
        Warn(QString());
        return false;
    }
    return true;
}

void TZavLog::Warn(const QString &reason)
{
    if (!WarnOnce)
        return;
    WarnOnce = false;
    const QString warning = QStringLiteral("Cannot write log file!");
    // The run log serves the unattended mode, where nobody could answer a dialog: the
    // owner decides how the warning is shown.
    if (OnWarning)
        OnWarning(warning);
    else
        qWarning("%s %s %s", qPrintable(warning), qPrintable(Folder), qPrintable(reason));
}

QList<TZavLog::LogFile> TZavLog::LogFiles(const FolderHandle &folder, bool newestFirst) const
{
    QList<FolderHandle::Entry> entries;
    QList<LogFile> files;
    if (!folder.List(entries))
        return files;
    // The mask BaseName_*.log, letter case ignored.
    const QString prefix = BaseName + QLatin1Char('_');
    const QLatin1String suffix(".log");
    for (const FolderHandle::Entry &entry : std::as_const(entries)) {
        if (entry.type != FolderHandle::EntryType::File || entry.name.size() < prefix.size() + suffix.size() ||
            !entry.name.startsWith(prefix, Qt::CaseInsensitive) || !entry.name.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        LogFile file{entry.name, {}};
        if (folder.Query(entry.name, file.status))
            files.append(file);
    }
    // By last-write time, then by name, letter case ignored.
    std::sort(files.begin(), files.end(), [](const LogFile &a, const LogFile &b) {
        if (a.status.lastWrite != b.status.lastWrite)
            return a.status.lastWrite < b.status.lastWrite;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    if (newestFirst)
        std::reverse(files.begin(), files.end());
    return files;
}

QString TZavLog::CurrentFileName(const FolderHandle &folder)
{
    QList<LogFile> files = LogFiles(folder, true);
    // A link among the log files is never appended to (the listing holds files only),
    // nor, with administrator rights, a file that is not root's alone: the newest file
    // that may be appended to counts.
    files.removeIf([](const LogFile &file) { return !Appendable(file.status); });
    const QDateTime now = QDateTime::currentDateTime();
    if (files.isEmpty())
        return FreeFileName(folder, now);
    const LogFile &newest = files.first();
    if (MaxSizeKB != -1 && newest.status.size / 1024 >= MaxSizeKB)
        return FreeFileName(folder, now);
    return newest.name;
}

QString TZavLog::FreeFileName(const FolderHandle &folder, const QDateTime &now) const
{
    // A link standing at the new name (a dangling one too), or a file that may not be
    // appended to, is passed over for the same name with a number: "..._hhnnss_2.log",
    // which the mask of the log files still matches. Anything else at the name (a
    // folder) is left for the open to report.
    const QString name = ExtractFileName(NewFileName(now));
    QString candidate = name;
    FolderHandle::EntryStatus status;
    for (int n = 2; n <= kMaxNameNumber; ++n) {
        folder.Query(candidate, status);
        const bool passOver = status.type == FolderHandle::EntryType::Link ||
                              (status.type == FolderHandle::EntryType::File && !Appendable(status));
        if (!passOver)
            break;
        candidate = name.chopped(4) + QLatin1Char('_') + QString::number(n) + QStringLiteral(".log");
    }
    return candidate;
}

void TZavLog::PruneOldFiles(const FolderHandle &folder)
{
    if (MaxFiles == -1)
        return;
    QList<LogFile> files = LogFiles(folder, false);
    while (files.size() > MaxFiles) {
        folder.Remove(files.first().name, FolderHandle::Removal::Entry); // a failed deletion still drops the entry
        files.removeFirst();
    }
}
