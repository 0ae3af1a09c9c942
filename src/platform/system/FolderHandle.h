#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

class SystemFile;

// An open folder, and every change below it made relative to that open folder rather
// than by path. For the folders a run as the administrator works in while other users
// may write them (the host folder, the staging folder, the backup and private folders):
//
// - Nothing done through a handle leaves its folder or follows a symbolic link. A
//   relative name "a/b/c" is resolved by the kernel beneath the folder with every link
//   refused (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS), or, where the kernel
//   has no openat2, one name at a time with O_NOFOLLOW. A link at the last name is an
//   entry like any other: it can be queried, renamed and removed, but never opened or
//   written through. A link in place of a folder on the way fails the operation with
//   CannotResolveName (1921).
// - Relative names never climb: an absolute name or a ".." part is refused with
//   InvalidName (123) before the kernel sees it. "." parts and repeated "/" are
//   ignored, so "" and "." name the folder itself.
// - Renaming or swapping the folder's own name (or any folder above it) after it was
//   opened changes nothing: the handle stays with the folder it opened.
//
// Failures return false and give the Windows-style code (SystemError.h) in *errorCode:
// 2 missing entry, 3 missing folder on the way (or a file there), 5 no permission,
// 80 exists, 145 folder not empty, 1921 a link met, 123 invalid name; the native error
// goes to LastSystemError(). Names reach the kernel byte for byte (FileNameCodec.h).
// Movable, not copyable; the folder is closed when the object is destroyed.
class FolderHandle
{
public:
    // What OpenIn does when the folder is missing.
    enum class Creation {
        OpenExisting,    // fail with 2 (or 3)
        CreateIfMissing, // create it and any missing folder on the way (an existing
                         // folder is opened as it is)
        CreateNew        // create the last folder exclusively: fails with 80 when any
                         // entry has the name (missing folders on the way are created)
    };

    // What Rename does when the new name is taken.
    enum class Replace {
        Existing, // the entry moves over it in one step (a file or a link; an empty folder
                  // only by a folder), as rename() does
        Never     // fails with 80 and changes nothing (RENAME_NOREPLACE)
    };

    // What Remove removes.
    enum class Removal {
        Entry,      // a file, a link or any other entry that is no folder
        EmptyFolder // a folder without entries
    };

    // The kind of an entry itself: a link is a link, never what it leads to.
    enum class EntryType { Missing, File, Folder, Link, Other };

    struct EntryStatus
    {
        EntryType type = EntryType::Missing;
        qint64 size = -1;     // bytes, for files
        int mode = 0;         // permission bits with set-id and sticky bits (07777)
        uint owner = 0;       // user id
        QDateTime lastWrite;  // UTC
        quint64 device = 0;   // with inode: tells whether two names reach the same entry
        quint64 inode = 0;
        quint64 names = 0;    // hard links: a file with more than one name is reachable
                              // (and writable) elsewhere too
    };

    struct Entry
    {
        QString name;
        EntryType type = EntryType::Other;
    };

    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle &&other) noexcept;
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    // Opens the folder at an absolute path (closing the one held before). A link at the
    // path's last name fails with 1921; links among the folders above it are followed,
    // so those must be trusted by whoever chose the path: a run as the administrator has
    // checked them (FindUntrustedItem), any other run only reaches what its user may.
    bool Open(const QString &absolutePath, int *errorCode = nullptr);
    // Opens the folder at relative below parent (closing the one held before), creating
    // it as creation says with createPermissions (before the umask).
    bool OpenIn(const FolderHandle &parent, const QString &relative, Creation creation = Creation::OpenExisting,
                int *errorCode = nullptr, int createPermissions = 0755);

    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // The entry at relative, without following a link. False when nothing can be
    // examined (status.type then Missing): 2 for a missing entry, 3 or 1921 when the
    // folders on the way cannot be passed.
    bool Query(const QString &relative, EntryStatus &status, int *errorCode = nullptr) const;

    // Renames the entry at oldRelative (a link as itself) to newRelative below
    // newFolder, which may be this folder; both must be on one file system (17 otherwise).
    bool Rename(const QString &oldRelative, const FolderHandle &newFolder, const QString &newRelative,
                Replace replace, int *errorCode = nullptr) const;

    bool Remove(const QString &relative, Removal removal, int *errorCode = nullptr) const;

    // Gives the entry at existingRelative (a link as itself) the second name newRelative
    // below newFolder, which may be this folder (a hard link); fails with 80 when the new
    // name is taken, 17 across file systems, 5 where the file system has no hard links.
    bool Link(const QString &existingRelative, const FolderHandle &newFolder, const QString &newRelative,
              int *errorCode = nullptr) const;

    // The entries other than "." and "..", in the order the file system delivers them.
    bool List(QList<Entry> &entries, int *errorCode = nullptr) const;

    // Creates a file beside besideRelative under a fresh name that no entry had
    // (exclusively, never through a link): "." + its name + "." + 8 hex digits + ".tmp",
    // the form the crash-safe save uses for its temporary files. The file is opened for
    // reading and writing with an exclusive lock; freshRelative receives its name
    // relative to this folder.
    bool CreateFreshFile(const QString &besideRelative, SystemFile &file, QString &freshRelative,
                         int createPermissions = 0600, int *errorCode = nullptr) const;

    // Makes the folder's entries (a rename, a new file) durable (fsync of the folder).
    bool Sync(int *errorCode = nullptr) const;

    // The path the folder was opened by: for messages only, never to reach the folder.
    const QString &Path() const { return m_path; }
    // The path of an entry below the folder, for messages.
    QString PathOf(const QString &relative) const;
    int Handle() const { return m_fd; } // the native descriptor (O_PATH), -1 when closed

private:
    int m_fd = -1;
    QString m_path;
};
