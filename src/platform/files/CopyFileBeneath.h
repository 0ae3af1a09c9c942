#pragma once

#include <QString>

class FolderHandle;

// How CopyFileBeneath finishes a copy.
struct CopyBeneathOptions
{
    // What happens to an entry that already has the target's name.
    enum class Existing {
        Replace, // the copy takes its place in one step; a link there is replaced as an
                 // entry, never written through
        Keep     // the copy fails ("Datei %s kann nicht erstellt werden") and the entry stays
    };

    // How far the copy is on the disk when the call returns.
    enum class Flush {
        None,  // whenever the system writes it
        Start, // writing has begun (so that a later flush of the file system finds little
               // left to do), without waiting for it
        Wait   // the data and the new name are on the disk (fsync of file and folder)
    };

    Existing existing = Existing::Replace;
    Flush flush = Flush::None;
};

// Copies source below sourceFolder to target below targetFolder without ever following
// a link or leaving either folder (FolderHandle.h), for a run as the administrator in
// folders that other users may write:
//   1. The source is opened beneath its folder with O_NOFOLLOW and a shared lock; a link
//      at its name or on its way, or anything but a regular file, is not opened.
//   2. The target's folders are created where missing, each beneath the one before.
//   3. An existing regular file at the target is opened for writing under its exclusive
//      lock, held until the copy has taken its place: a file that may not be written (a
//      read-only file for an ordinary user, a running program, a file another program
//      has locked, the source itself) fails the copy as CopyFileContents does. The copy
//      then gets that file's owner and permission bits; a new one gets the source's bits.
//   4. The bytes go to a fresh file beside the target, created exclusively
//      (CopyOpenFileContents: its blocks, its errors, the rounded last-write time).
//   5. The fresh file is renamed to the target's name (as options.existing says).
// Nothing is checked by path and used later: a name swapped for a link at any moment
// fails the copy or is replaced as an entry, and nothing outside the folders is read or
// written. On failure no fresh file stays and an existing target keeps its content.
// Raises HVException like CopyFileContents, with the paths of the folders' entries:
//   "Datei %s kann nicht geöffnet werden" (source), "Datei %s kann nicht erstellt
//   werden" (target), "Stream-Lesefehler", "Stream-Schreibfehler".
void CopyFileBeneath(const FolderHandle &sourceFolder, const QString &source, const FolderHandle &targetFolder,
                     const QString &target, const CopyBeneathOptions &options = {});
