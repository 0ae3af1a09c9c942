#pragma once

#include "platform/system/SystemFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <limits>

// The one whole-file read and the one crash-safe save of the program. Documents,
// INI files and the registry stand-ins all read and write their files through these.

// The largest file read whole by default: what one QByteArray can hold.
constexpr qint64 kMaxFileContentSize = std::numeric_limits<qsizetype>::max() / 2;

// Reads the open file from its start to its end: the size known up front in one read,
// then whatever the file grew by meanwhile. Not a mapping: a file cut short by another
// program must not crash the reader. False (bytes empty) on a read error and for a file
// larger than maxSize, which is refused rather than read in part.
bool ReadFileContents(SystemFile &file, QByteArray &bytes, qint64 maxSize = kMaxFileContentSize);
// Opens path for reading (a shared lock, so no writer is half-way through it) and reads
// it whole. False on failure, with the Windows-style code in *errorCode (2 missing file,
// 3 missing folder, 5 no permission or no regular file, 32 locked by a writer, 31 for a
// read error or a file larger than maxSize).
bool ReadFileContents(const QString &path, QByteArray &bytes, int *errorCode = nullptr,
                      qint64 maxSize = kMaxFileContentSize);

struct FileSaveOptions
{
    // Opens the existing file for writing under its exclusive lock, held until the new
    // content has taken its place. It may wait for other programs and raise (the
    // configuration store waits up to 20 seconds that way); a closed file it returns
    // fails the save. Without one the save retries a locked file for a moment.
    std::function<SystemFile(const QString &path)> lockExisting;
    // When not empty and the file exists, its previous content stays in the file of the
    // same name with this extension instead of its own (".~hvk"), replacing an earlier one.
    QString backupExtension;
};

// Hands the content of a save over in pieces: write(data, size) puts the next piece into
// the new file and returns false once writing failed, after which the producer should
// stop (its own result false). Lets a large document go to the disk without being
// held in memory as a whole.
using FileContentWriter = std::function<bool(const char *data, qint64 size)>;
using FileContentProducer = std::function<bool(const FileContentWriter &write)>;

// Replaces the content of the file at path with bytes so that the file names either
// its complete old or its complete new content at every moment, also when the program
// is killed or the machine stops:
//   1. A path that is a symbolic link is resolved once; the file it leads to is saved
//      (the link stays). A link that leads nowhere fails the save: nothing is created
//      at a place the link chose. With administrator rights the folders on the way to
//      the link's target must be trusted as places of work (UntrustedItem.h), or the
//      save fails.
//   2. The folder of the file is opened; every following step goes through that handle
//      (FolderHandle.h) and never follows a link: a link planted at the file's name
//      after step 1 fails the save.
//   3. Temporary files that killed saves of this file left in its folder, and that no
//      process holds any more, are removed.
//   4. The existing file is locked exclusively (options.lockExisting).
//   5. The bytes go to a new file in the same folder, created exclusively (never through
//      an existing name or link) and locked; it gets the old file's owner and
//      permissions, and is flushed to the disk.
//   6. The backup (options.backupExtension) becomes a second name of the old file.
//   7. The new file is renamed over the old one while the lock is held, then the
//      folder entry is flushed.
// On failure returns false with the failed step in *error; the old file keeps its
// content and name, no temporary file stays. Raises only what lockExisting raises.
bool SaveFileContents(const QString &path, QByteArrayView bytes, const FileSaveOptions &options, QString *error);
// The same with the content produced piece by piece; a producer that returns false
// fails the save like a failed write.
bool SaveFileContents(const QString &path, const FileContentProducer &produce, const FileSaveOptions &options,
                      QString *error);
