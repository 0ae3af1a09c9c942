#include "app/RunLog.h"

#include "platform/files/FileServices.h"
#include "tasks/UpdateState.h"

std::unique_ptr<TZavLog> OpenRunLog(const UpdateState &state)
{
    if (!state.RunningAsSystemAccount || !QueryFileEntry(state.HostProgram).IsFile())
        return nullptr;
    auto log = std::make_unique<TZavLog>();
    log->Folder = ExcludeTrailingSeparators(ExtractFileDir(state.HostProgram)) + QStringLiteral("/Log");
    log->BaseName = QStringLiteral("QX_Update");
    return log;
}
