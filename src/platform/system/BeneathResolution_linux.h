#pragma once

// Private helpers of the Linux backend: names resolved beneath an open folder without
// ever following a link or leaving the folder (FolderHandle.h). Included only by
// *_linux.cpp.

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace systemnative {

// The relative name as the bytes the kernel resolves beneath a folder: its parts joined
// by single "/", "." parts dropped; empty for the folder itself. False (native empty)
// for a name that is absolute, holds a ".." part, or stands for no bytes (FileNameCodec.h).
bool EncodeRelativePath(const QString &relative, QByteArray &native);

// Splits an encoded relative name into the folder it lies in (empty: the folder itself)
// and its last name (empty only for an empty name).
void SplitLastName(const QByteArray &native, QByteArray &folder, QByteArray &name);

// Opens native beneath folderHandle with the flags of open(2) (O_CLOEXEC is added). No
// link is followed, neither among the folders on the way nor at the last name, and
// nothing outside the folder is reached: with openat2 (RESOLVE_BENEATH |
// RESOLVE_NO_SYMLINKS), or one name at a time with O_NOFOLLOW where the kernel has no
// openat2 or the environment variable QX_NO_OPENAT2 is set to a value other than "0"
// (to test that way). A link met gives ELOOP. The descriptor, or -1 with errno set.
int OpenBeneath(int folderHandle, const QByteArray &native, int flags, mode_t mode = 0);

// Opens the folder that native lies in (its SplitLastName folder part) as an O_PATH
// handle beneath folderHandle, so that the *at() calls can work on the last name as an
// entry. Returns folderHandle itself when native lies directly in it; the caller closes
// the result only when it differs. -1 with errno set on failure.
int OpenParentBeneath(int folderHandle, const QByteArray &folderPart);

// The Windows-style code (SystemError.h) for nativeError met on native beneath
// folderHandle: ENOENT tells a missing entry (2) from a missing folder on the way (3),
// and a link met (ELOOP) or an escape refused (EXDEV from openat2) gives 1921.
int ErrorCodeBeneath(int nativeError, int folderHandle, const QByteArray &native);

} // namespace systemnative
