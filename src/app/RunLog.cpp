#include "app/RunLog.h"

#include "platform/files/FileServices.h"
#include "platform/system/Accounts.h"
#include "platform/system/SystemTerminal.h"
#include "platform/system/UntrustedItem.h"

std::unique_ptr<TZavLog> OpenRunLog(const UpdateJob &job, RunAttendance attendance)
{
    if (attendance != RunAttendance::Unattended || !QueryFileEntry(job.HostProgram).IsFile())
        return nullptr;
    const QString hostFolder = ExcludeTrailingSeparators(ExtractFileDir(job.HostProgram));
    // The log folder is reached through the folders above the host folder: where another
    // user may rename one of them, the log would be written wherever that user chose.
    // Then there is no run log; the run itself refuses the job for the same reason, on
    // standard error.
    if (ProcessHasAdministratorRights()) {
        if (const std::optional<UntrustedItem> item = FindUntrustedItem(hostFolder, TrustedItemRole::PlaceOfWork)) {
            WriteStandardError(QStringLiteral("Cannot write log file! %1 (owner %2, mode %3) is not trusted\n")
                                   .arg(item->path, item->owner, item->ModeText())
                                   .toUtf8());
            return nullptr;
        }
    }
    auto log = std::make_unique<TZavLog>();
    log->Folder = hostFolder + QStringLiteral("/Log");
    log->BaseName = QStringLiteral("QX_Update");
    return log;
}
