#pragma once

#include <QString>
#include <QtGlobal>

class SystemFile;

// What tells one state of a file's content from any later one without reading it: the
// file itself (device, inode), its size and its change time to the nanosecond. The kernel
// sets the change time at every write, truncation, rename and change of the file's
// attributes, and no program can set it to a value of its choice.
struct SystemFileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 changeSeconds = 0;
    qint64 changeNanoseconds = 0;

    friend bool operator==(const SystemFileStamp &, const SystemFileStamp &) = default;
};

// The stamp of an open file. False when the file cannot be queried.
bool SystemStampOfFile(const SystemFile &file, SystemFileStamp &stamp);
// Whether the open file's change times come from this machine's clock: it lives on a
// local disk file system. On a network file system the server's clock sets them, which
// may lag ours, so no comparison with our clock proves anything there.
bool SystemFileStampedByThisClock(const SystemFile &file);
// The stamp of what path names now, a link followed as an open follows it. Asked of the
// file system afresh, never from attributes a network client keeps cached. False when
// nothing can be found there.
bool SystemStampOfPath(const QString &path, SystemFileStamp &stamp);

// Now on the clock change times are taken from (the real-time clock), in nanoseconds
// since 1970.
qint64 SystemFileClockNowNs();
// One tick of the clock the kernel stamps change times with: it reads a coarse copy of
// the real-time clock that advances once per tick, so a change time can lie up to one
// tick before the moment of the change.
qint64 SystemFileClockTickNs();
