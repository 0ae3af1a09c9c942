#pragma once

#include "platform/system/SystemFileStamp.h"

#include <QString>
#include <QtGlobal>

class SystemFile;

// Proof that a file still holds what was read from it, without reading it again.
//
// Taken right before the content is read: the stamp of the open file (device, inode,
// size, change time in nanoseconds) and the moment of reading. Later the file counts as
// unchanged only when what its path names has the very same stamp and the reading began
// more than one clock step after the file's last change. Every change after the reading
// then carries a later change time: a change at moment T is stamped no earlier than one
// step before T, and T is past the reading, which lies more than a step past the last
// change. Without that distance, a change in the same tick as the previous one (same
// size, same file) could carry the very same stamp and would go unnoticed.
class FileReadMark
{
public:
    FileReadMark() = default;

    // The mark for reading file from now on. An empty mark (one that proves nothing)
    // when the file cannot be queried or is stamped by another machine's clock.
    static FileReadMark BeforeReading(const SystemFile &file);

    // True only when path provably still holds what was read under this mark.
    bool StillHolds(const QString &path) const;

    bool IsEmpty() const { return !m_set; }
    void Clear() { m_set = false; }

private:
    SystemFileStamp m_stamp;
    qint64 m_readAtNs = 0;
    bool m_set = false;
};

// The step of a file's change time that a stamp with these nanoseconds may have been
// truncated to: at least one tick of the kernel's stamp clock, and no less than what the
// file system's own granularity may be.
qint64 FileChangeTimeStepNs(qint64 changeNanoseconds);
