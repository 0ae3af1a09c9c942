#include "update/UpdateGuard.h"

#include "platform/files/FileEntry.h"
#include "platform/files/PathText.h"
#include "update/UpdateJob.h"

bool UpdateJobIsValid(const UpdateJob &job)
{
    if (job.HostProgram.isEmpty() || job.HostProcessId == 0)
        return false;
    // The host's folder: its path up to the last separator (or drive colon), without
    // trailing separators; compared as exact, case-sensitive text.
    const QString hostFolder = ExcludeTrailingSeparators(ExtractFilePath(job.HostProgram));
    if (job.StagingFolder == hostFolder)
        return false;
    // A folder is no program: the host wait could never see it unlocked and would last
    // for ever, and its parent folder is not the host's folder.
    if (QueryFileEntry(job.HostProgram).IsRealFolder())
        return false;
    // The host's folder must exist: for a missing one the lock test never turns false, so
    // the wait would never end, and a program named without any folder would make the
    // copy target the file system's root.
    return QueryFileEntry(ExtractFileDir(job.HostProgram)).IsRealFolder();
}
