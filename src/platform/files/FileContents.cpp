#include "platform/files/FileContents.h"

#include "platform/files/FileEntry.h"
#include "platform/files/PathText.h"
#include "platform/system/Accounts.h"
#include "platform/system/FolderHandle.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemFileOwner.h"
#include "platform/system/SystemFileSystem.h"
#include "platform/system/SystemMemory.h"
#include "platform/system/UntrustedItem.h"

#include <QStringList>
#include <QRandomGenerator>
#include <QThread>


namespace {

// The default lock of a save: readers hold their shared lock only for the time of one
// read, so a second is plenty; a program that keeps the file open makes the save fail.
constexpr int kDefaultLockAttempts = 50;
constexpr int kDefaultLockPauseMs = 20;
// Random names tried for the backup's second name; a collision needs another save at
// the same moment (or somebody planting names), so a few tries are enough.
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

// "." + name + "." + 8 hex digits + ".tmp": hidden, and tied to the file's name so that
// a later save of the same file recognises what a killed one left (the form
// FolderHandle::CreateFreshFile gives its files).
QString TempNameFor(const QString &name)
{
    return QLatin1Char('.') + name + QLatin1Char('.') +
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

// Whether two names in folder reach one file.
bool SameEntry(const FolderHandle &folder, const QString &first, const QString &second)
{
    FolderHandle::EntryStatus a;
    FolderHandle::EntryStatus b;
    return folder.Query(first, a) && folder.Query(second, b) && a.device == b.device && a.inode == b.inode;
}

// Opens the document's folder, through which every later step of the save goes: once
// it is open, renaming or replacing any folder on its path changes nothing the save
// does. The folder's path is resolved first (realpath), so a folder reached through a
// link (an installation folder that is itself a link) is taken where the link leads
// at this moment; the handle keeps it there.
bool OpenDocumentFolder(const QString &target, FolderHandle &folder, QString *error)
{
    QString resolved;
    if (!SystemResolveLinks(FolderOf(target), resolved) || !folder.Open(resolved)) {
        *error = StepError(QStringLiteral("open the folder of"), target);
        return false;
    }
    return true;
}

// Removes the temporary files of earlier saves of these files that were killed before
// they could clean up. A save holds its temporary file locked from its creation to its
// rename (a backup's second name is the locked document itself), so a file that can be
// locked now belongs to nobody any more.
void RemoveLeftovers(const FolderHandle &folder, const QString &name, const QString &backupName)
{
    QList<FolderHandle::Entry> entries;
    if (!folder.List(entries))
        return;
    for (const FolderHandle::Entry &entry : std::as_const(entries)) {
        if (!IsTempNameOf(entry.name, name) && (backupName.isEmpty() || !IsTempNameOf(entry.name, backupName)))
            continue;
        // Only a regular file is opened (no link is followed), and only a file nobody
        // holds can be locked.
        SystemFile leftover;
        if (leftover.OpenIn(folder, entry.name, SystemFile::Mode::Read, nullptr, SystemFile::Locking::Exclusive))
            folder.Remove(entry.name, FolderHandle::Removal::Entry);
    }
}

SystemFile LockBriefly(const FolderHandle &folder, const QString &name)
{
    SystemFile file;
    int code = 0;
    for (int attempt = 0; attempt < kDefaultLockAttempts; ++attempt) {
        if (file.OpenIn(folder, name, SystemFile::Mode::ReadWrite, &code)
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

// A new file beside its target in the target's folder, filled and flushed, that either
// takes the target's place (Commit) or is removed again when the object goes.
class PendingFile
{
public:
    explicit PendingFile(const FolderHandle &folder) : m_folder(folder) {}
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;
    ~PendingFile()
    {
        if (m_file.IsOpen()) {
            m_file.Close();
            m_folder.Remove(m_name, FolderHandle::Removal::Entry);
        }
    }

    // ownerSource: the locked old file, whose owner and permissions the new one takes;
    // none for a new file, which gets the usual permissions (0666 less the umask).
    bool Create(const QString &target, const FileContentProducer &produce, const SystemFile *ownerSource,
                QString *error)
    {
        // Until it takes the target's place the file is the owner's alone. Created
        // exclusively under a fresh name and locked, so that no other save takes it for
        // a leftover.
        const int permissions = ownerSource ? 0600 : 0666;
        if (!m_folder.CreateFreshFile(target, m_file, m_name, permissions)) {
            *error = StepError(QStringLiteral("create a file beside"), m_folder.PathOf(target));
            return false;
        }
        bool written = true;
        const bool produced = produce([&](const char *data, qint64 size) {
            written = written && m_file.Write(data, size);
            return written;
        });
        if (!written || !produced)
            return Fail(QStringLiteral("write"), m_folder.PathOf(m_name), error);
        if (ownerSource && !SystemCopyOwnerAndMode(ownerSource->Handle(), m_file.Handle()))
            return Fail(QStringLiteral("owner and permissions of"), m_folder.PathOf(m_name), error);
        if (!m_file.Sync())
            return Fail(QStringLiteral("fsync"), m_folder.PathOf(m_name), error);
        return true;
    }

    bool Commit(const QString &target, QString *error)
    {
        if (!m_folder.Rename(m_name, m_folder, target, FolderHandle::Replace::Existing))
            return Fail(QStringLiteral("rename to"), m_folder.PathOf(target), error);
        m_file.Close();
        m_folder.Sync();
        return true;
    }

private:
    bool Fail(const QString &step, const QString &path, QString *error)
    {
        *error = StepError(step, path);
        m_file.Close();
        m_folder.Remove(m_name, FolderHandle::Removal::Entry);
        return false;
    }

    const FolderHandle &m_folder;
    SystemFile m_file;
    QString m_name;
};

// Writes bytes to name in folder as a new file in its place; a link at the name is
// replaced, never followed. For the copy of a backup where the file system has no hard
// links.
bool ReplaceWithNewFile(const FolderHandle &folder, const QString &name, QByteArrayView bytes,
                        const SystemFile &ownerSource, QString *error)
{
    PendingFile pending(folder);
    return pending.Create(name, WholeContent(bytes), &ownerSource, error) && pending.Commit(name, error);
}

// Makes the backup hold the locked file's current content. The cheap way gives the
// current file a second name and moves that over the backup in one step; the save then
// puts a new file in the document's place, so the backup keeps the old content. Where
// the file system has no hard links, the content is copied.
bool MakeBackup(const FolderHandle &folder, const QString &name, const QString &backupName, SystemFile &lock,
                QString *error)
{
    // Already the same file (a save that failed after this step): nothing to do, and a
    // rename between two names of one file would do nothing and leave its source behind.
    if (SameEntry(folder, name, backupName))
        return true;
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        const QString secondName = TempNameFor(backupName);
        int code = 0;
        if (!folder.Link(name, folder, secondName, &code)) {
            if (code == SystemErrorCode::FileExists)
                continue;
            break; // no hard links here: copy
        }
        const bool moved = folder.Rename(secondName, folder, backupName, FolderHandle::Replace::Existing);
        if (!moved)
            *error = StepError(QStringLiteral("rename to"), folder.PathOf(backupName));
        // Also after a rename that did nothing, because the backup had become the same
        // file meanwhile.
        FolderHandle::EntryStatus left;
        if (folder.Query(secondName, left))
            folder.Remove(secondName, FolderHandle::Removal::Entry);
        return moved;
    }
    QByteArray previous;
    if (!ReadFileContents(lock, previous)) {
        *error = StepError(QStringLiteral("read"), folder.PathOf(name));
        return false;
    }
    return ReplaceWithNewFile(folder, backupName, previous, lock, error);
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
        // The link sits where the document is expected, but its target may lie anywhere:
        // with administrator rights the folders on the way to it must be as trusted as
        // those of the document (only root may rename them), or another user could
        // choose the folder the save writes in.
        if (ProcessHasAdministratorRights()) {
            if (const auto item = FindUntrustedItem(target, TrustedItemRole::PlaceOfWork)) {
                *error = QStringLiteral("the symbolic link %1 leads to %2, below %3 (owner %4, mode %5), which another "
                                        "user could change")
                             .arg(path, target, item->path, item->owner, item->ModeText());
                return false;
            }
        }
    }
    FolderHandle folder;
    if (!OpenDocumentFolder(target, folder, error))
        return false;
    const QString name = ExtractFileName(target);
    const QString backupName =
        options.backupExtension.isEmpty() ? QString() : RemoveFileExtension(name) + options.backupExtension;
    RemoveLeftovers(folder, name, backupName);

    FolderHandle::EntryStatus existing;
    folder.Query(name, existing);
    if (existing.type == FolderHandle::EntryType::Link) {
        // Planted after the name was resolved: neither followed nor replaced.
        *error = QStringLiteral("the document ") + path + QStringLiteral(" was replaced by a symbolic link");
        return false;
    }
    SystemFile lock;
    if (existing.type != FolderHandle::EntryType::Missing) {
        lock = options.lockExisting ? options.lockExisting(target) : LockBriefly(folder, name);
        if (!lock.IsOpen()) {
            *error = StepError(QStringLiteral("lock"), target);
            return false;
        }
    }
    // The new content is complete on the disk before anything else changes, so a failed
    // write leaves the file and its backup as they were.
    PendingFile pending(folder);
    if (!pending.Create(name, produce, lock.IsOpen() ? &lock : nullptr, error))
        return false;
    const bool backedUp = !backupName.isEmpty() && lock.IsOpen();
    if (backedUp && !MakeBackup(folder, name, backupName, lock, error))
        return false;
    if (!pending.Commit(name, error)) {
        // The backup must not stay a second name of the file that is still in place:
        // whatever changed the file in place later would change the backup too.
        QString ignoredBreak;
        QByteArray previous;
        if (backedUp && SameEntry(folder, name, backupName) && ReadFileContents(lock, previous))
            ReplaceWithNewFile(folder, backupName, previous, lock, &ignoredBreak);
        return false;
    }
    return true;
}
