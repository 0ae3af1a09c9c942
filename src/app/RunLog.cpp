#include "app/RunLog.h"

#include "platform/files/FileServices.h"

std::unique_ptr<TZavLog> OpenRunLog(const UpdateJob &job, RunAttendance attendance)
{
    if (attendance != RunAttendance::Unattended || !QueryFileEntry(job.HostProgram).IsFile())
        return nullptr;
    auto log = std::make_unique<TZavLog>();
    log->Folder = ExcludeTrailingSeparators(ExtractFileDir(job.HostProgram)) + QStringLiteral("/Log");
    log->BaseName = QStringLiteral("QX_Update");
    return log;
}
