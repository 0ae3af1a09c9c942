#include "platform/files/FileContents.h"

#include "platform/files/FileEntry.h"
#include "platform/files/PathText.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemFileOwner.h"
#include "platform/system/SystemFileSystem.h"
#include "platform/system/SystemMemory.h"

#include <QStringList>
#include <QRandomGenerator>
#include <QThread>


namespace {

// The default lock of a save: readers hold their shared lock only for the time of one
// read, so a second is plenty; a program that keeps the file open makes the save fail.
constexpr int kDefaultLockAttempts = 50;
constexpr int kDefaultLockPauseMs = 20;
// Random names tried for one temporary file; a collision needs another save at the
// same moment (or somebody planting names), so a few tries are enough.
constexpr int kTempNameAttempts = 100;
constexpr int kTempRandomDigits = 8;
const QLatin1String kTempSuffix(".tmp");

QString StepError(const QString &step, const QString &path)
{
    const QString reason = SystemErrorMessage(LastSystemError());
    return step + QLatin1Char(' ') + path + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

QString FolderOf(const QString &path)
{
    const QString folder = ExtractFileDir(path);
    return folder.isEmpty() ? QStringLiteral(".") : folder;
}

// "." + name + "." + 8 hex digits + ".tmp" beside the file: hidden, and tied to the
// file's name so that a later save of the same file recognises what a killed one left.
QString TempNameFor(const QString &target)
{
    return ExtractFilePath(target) + QLatin1Char('.') + ExtractFileName(target) + QLatin1Char('.') +
           QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), kTempRandomDigits, 16, QLatin1Char('0')) +
           kTempSuffix;
}

bool IsTempNameOf(const QString &entry, const QString &name)
{
    const qsizetype digitsAt = 1 + name.size() + 1;
    if (entry.size() != digitsAt + kTempRandomDigits + kTempSuffix.size() || !entry.startsWith(QLatin1Char('.'))
        || !entry.endsWith(kTempSuffix) || QStringView(entry).mid(1, name.size()) != name
        || entry.at(digitsAt - 1) != QLatin1Char('.'))
        return false;
    for (const QChar c : QStringView(entry).mid(digitsAt, kTempRandomDigits)) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
        if (!hex)
            return false;
    }
    return true;
}

// Removes the temporary files of earlier saves of these files that were killed before
// they could clean up. A save holds its temporary file locked from its creation to its
// rename (a backup's second name is the locked document itself), so a file that can be
// locked now belongs to nobody any more.
void RemoveLeftovers(const QString &target, const QString &backupPath)
{
    QStringList names;
    if (!SystemListFolderNames(FolderOf(target), names))
        return;
    const QString prefix = ExtractFilePath(target);
    const QString name = ExtractFileName(target);
    const QString backupName = ExtractFileName(backupPath);
    for (const QString &entry : std::as_const(names)) {
        if (!IsTempNameOf(entry, name) && (backupName.isEmpty() || !IsTempNameOf(entry, backupName)))
            continue;
        // Only a regular file is opened (no link is followed), and only a file nobody
        // holds can be locked.
        SystemFile leftover;
        if (leftover.Open(prefix + entry, SystemFile::Mode::Read, nullptr, SystemFile::Locking::Exclusive, 0666,
                          SystemFile::Links::Refuse))
            SystemDeleteFile(prefix + entry);
    }
}

SystemFile LockBriefly(const QString &path)
{
    SystemFile file;
    int code = 0;
    for (int attempt = 0; attempt < kDefaultLockAttempts; ++attempt) {
        if (file.Open(path, SystemFile::Mode::ReadWrite, &code, SystemFile::Locking::ByAccess, 0666,
                      SystemFile::Links::Refuse)
            || code != SystemErrorCode::SharingViolation)
            break;
        QThread::msleep(kDefaultLockPauseMs);
    }
    return file;
}

FileContentProducer WholeContent(QByteArrayView bytes)
{
    return [bytes](const FileContentWriter &write) { return write(bytes.data(), bytes.size()); };
}

// A new file beside its target, filled and flushed, that either takes the target's
// place (Commit) or is removed again when the object goes.
class PendingFile
{
public:
    PendingFile() = default;
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;
    ~PendingFile()
    {
        if (m_file.IsOpen()) {
            m_file.Close();
            SystemDeleteFile(m_path);
        }
    }

    // ownerSource: the locked old file, whose owner and permissions the new one takes;
    // none for a new file, which gets the usual permissions (0666 less the umask).
    bool Create(const QString &target, const FileContentProducer &produce, const SystemFile *ownerSource,
                QString *error)
    {
        // Until it takes the target's place the file is the owner's alone.
        const int permissions = ownerSource ? 0600 : 0666;
        int code = 0;
        for (int attempt = 0; attempt < kTempNameAttempts && !m_file.IsOpen(); ++attempt) {
            m_path = TempNameFor(target);
            // Created exclusively and locked, so that no other save takes it for a leftover.
            if (!m_file.Open(m_path, SystemFile::Mode::CreateNew, &code, SystemFile::Locking::ByAccess, permissions)
                && code != SystemErrorCode::FileExists)
                break;
        }
        if (!m_file.IsOpen()) {
            *error = StepError(QStringLiteral("create"), m_path);
            return false;
        }
        bool written = true;
        const bool produced = produce([&](const char *data, qint64 size) {
            written = written && m_file.Write(data, size);
            return written;
        });
        if (!written || !produced)
            return Fail(QStringLiteral("write"), m_path, error);
        if (ownerSource && !SystemCopyOwnerAndMode(ownerSource->Handle(), m_file.Handle()))
            return Fail(QStringLiteral("owner and permissions of"), m_path, error);
        if (!m_file.Sync())
            return Fail(QStringLiteral("fsync"), m_path, error);
        return true;
    }

    bool Commit(const QString &target, QString *error)
    {
        if (!SystemReplaceFile(m_path, target))
            return Fail(QStringLiteral("rename to"), target, error);
        m_file.Close();
        SystemSyncFolder(FolderOf(target));
        return true;
    }

private:
    bool Fail(const QString &step, const QString &path, QString *error)
    {
        *error = StepError(step, path);
        m_file.Close();
        SystemDeleteFile(m_path);
        return false;
    }

    SystemFile m_file;
    QString m_path;
};

// Writes bytes to path as a new file in its place; a link at path is replaced, never
// followed. For the copy of a backup where the file system has no hard links.
bool ReplaceWithNewFile(const QString &path, QByteArrayView bytes, const SystemFile &ownerSource, QString *error)
{
    PendingFile pending;
    return pending.Create(path, WholeContent(bytes), &ownerSource, error) && pending.Commit(path, error);
}

// Makes the backup hold the locked file's current content. The cheap way gives the
// current file a second name and moves that over the backup in one step; the save then
// puts a new file in the document's place, so the backup keeps the old content. Where
// the file system has no hard links, the content is copied.
bool MakeBackup(const QString &target, const QString &backupPath, SystemFile &lock, QString *error)
{
    // Already the same file (a save that failed after this step): nothing to do, and a
    // rename between two names of one file would do nothing and leave its source behind.
    if (SystemSameFile(target, backupPath))
        return true;
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        const QString secondName = TempNameFor(backupPath);
        int code = 0;
        if (!SystemLinkFile(target, secondName, &code)) {
            if (code == SystemErrorCode::FileExists)
                continue;
            break; // no hard links here: copy
        }
        const bool moved = SystemReplaceFile(secondName, backupPath);
        if (!moved)
            *error = StepError(QStringLiteral("rename to"), backupPath);
        // Also after a rename that did nothing, because the backup had become the same
        // file meanwhile.
        if (QueryFileEntry(secondName).Exists())
            SystemDeleteFile(secondName);
        return moved;
    }
    QByteArray previous;
    if (!ReadFileContents(lock, previous)) {
        *error = StepError(QStringLiteral("read"), target);
        return false;
    }
    return ReplaceWithNewFile(backupPath, previous, lock, error);
}

} // namespace

bool ReadFileContents(SystemFile &file, QByteArray &bytes, qint64 maxSize)
{
    bytes.clear();
    const qint64 size = file.Size();
    if (size < 0 || size > maxSize || !file.Seek(0))
        return false;
    QByteArray content(qsizetype(size), Qt::Uninitialized);
    AdviseLargeBuffer(content.data(), content.size());
    const qint64 got = size == 0 ? 0 : file.Read(content.data(), size);
    if (got < 0)
        return false;
    content.truncate(qsizetype(got));
    // The file may have grown since its size was taken; an exact hit reads on to the end.
    if (got == size) {
        QByteArray rest;
        if (!file.ReadAll(rest) || content.size() + rest.size() > maxSize)
            return false;
        content += rest;
    }
    bytes = std::move(content);
    return true;
}

bool ReadFileContents(const QString &path, QByteArray &bytes, int *errorCode, qint64 maxSize)
{
    SystemFile file;
    int code = 0;
    if (!file.Open(path, SystemFile::Mode::Read, &code) || !ReadFileContents(file, bytes, maxSize)) {
        bytes.clear();
        if (errorCode)
            *errorCode = code ? code : SystemErrorCode::GeneralFailure;
        return false;
    }
    if (errorCode)
        *errorCode = SystemErrorCode::Success;
    return true;
}

bool SaveFileContents(const QString &path, QByteArrayView bytes, const FileSaveOptions &options, QString *error)
{
    return SaveFileContents(path, WholeContent(bytes), options, error);
}

bool SaveFileContents(const QString &path, const FileContentProducer &produce, const FileSaveOptions &options,
                      QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;

    QString target = path;
    const FileEntry entry = QueryFileEntry(path);
    if (entry.isLink) {
        // Resolved once: every later step works on the file the link leads to, so the
        // link stays a link and the temporary file and backup sit beside the real file.
        if (entry.kind == SystemEntryKind::Missing) {
            *error = QStringLiteral("the symbolic link ") + path + QStringLiteral(" leads to no file");
            return false;
        }
        if (!SystemResolveLinks(path, target)) {
            *error = StepError(QStringLiteral("resolve"), path);
            return false;
        }
    }
    const QString backupPath =
        options.backupExtension.isEmpty() ? QString() : RemoveFileExtension(target) + options.backupExtension;
    RemoveLeftovers(target, backupPath);

    SystemFile lock;
    if (QueryFileEntry(target).Exists()) {
        lock = options.lockExisting ? options.lockExisting(target) : LockBriefly(target);
        if (!lock.IsOpen()) {
            *error = StepError(QStringLiteral("lock"), target);
            return false;
        }
    }
    // The new content is complete on the disk before anything else changes, so a failed
    // write leaves the file and its backup as they were.
    PendingFile pending;
    if (!pending.Create(target, produce, lock.IsOpen() ? &lock : nullptr, error))
        return false;
    const bool backedUp = !backupPath.isEmpty() && lock.IsOpen();
    if (backedUp && !MakeBackup(target, backupPath, lock, error))
        return false;
    if (!pending.Commit(target, error)) {
        // The backup must not stay a second name of the file that is still in place:
        // whatever changed the file in place later would change the backup too.
        QString ignoredBreak;
        QByteArray previous;
        if (backedUp && SystemSameFile(target, backupPath) && ReadFileContents(lock, previous))
            ReplaceWithNewFile(backupPath, previous, lock, &ignoredBreak);
        return false;
    }
    return true;
}
