#include "platform/files/FileReadMark.h"

#include "platform/system/SystemFile.h"

#include <algorithm>

namespace {

constexpr qint64 kNsPerSecond = 1000000000;

// The coarsest granularity the change time's file system may have. Linux file systems
// keep times in a power of ten of nanoseconds up to a second, so the nanoseconds of a
// stamp are a multiple of that granularity, and the largest power of ten dividing them
// bounds it from above. A stamp without a sub-second part may come from a file system of
// whole seconds, or of two (FAT).
qint64 GranularityBoundNs(qint64 changeNanoseconds)
{
    if (changeNanoseconds == 0)
        return 2 * kNsPerSecond;
    qint64 bound = 1;
    while (bound < kNsPerSecond / 10 && changeNanoseconds % (bound * 10) == 0)
        bound *= 10;
    return bound;
}

qint64 ChangeTimeNs(const SystemFileStamp &stamp)
{
    return stamp.changeSeconds * kNsPerSecond + stamp.changeNanoseconds;
}

} // namespace

qint64 FileChangeTimeStepNs(qint64 changeNanoseconds)
{
    return std::max(SystemFileClockTickNs(), GranularityBoundNs(changeNanoseconds));
}

FileReadMark FileReadMark::BeforeReading(const SystemFile &file)
{
    FileReadMark mark;
    if (!SystemFileStampedByThisClock(file) || !SystemStampOfFile(file, mark.m_stamp))
        return mark;
    // Taken after the stamp: a change between the two lands in the content read (or
    // changes the stamp), never between reading and the stamp.
    mark.m_readAtNs = SystemFileClockNowNs();
    mark.m_set = true;
    return mark;
}

bool FileReadMark::StillHolds(const QString &path) const
{
    if (!m_set)
        return false;
    const qint64 changedAtNs = ChangeTimeNs(m_stamp);
    if (m_readAtNs - changedAtNs <= FileChangeTimeStepNs(m_stamp.changeNanoseconds))
        return false;
    SystemFileStamp now;
    return SystemStampOfPath(path, now) && now == m_stamp;
}
