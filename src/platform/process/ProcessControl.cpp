#include "platform/process/ProcessControl.h"

#include "platform/system/Accounts.h"
#include "platform/system/SystemProcessHandle.h"

#include <QCoreApplication>

int CloseOrKillProcess(int64_t processId, int waitMs)
{
    // Id 1 is the first process of the system (or of the container): never ours to end.
    if (processId <= 1 || processId == QCoreApplication::applicationPid())
        return 0;
    SystemProcessHandle process;
    if (!process.OpenExisting(processId))
        return 0;
    return CloseOrKillProcess(process, waitMs);
}

int CloseOrKillProcess(SystemProcessHandle &process, int waitMs)
{
    if (!process.IsOpen() || process.ProcessId() <= 1 || process.ProcessId() == QCoreApplication::applicationPid())
        return 0;
    // A program that has ended already needs no signal; its group (helpers it left
    // running) is left alone then.
    if (process.HasEnded())
        return 1;
    process.RequestEnd();
    if (process.WaitForEnd(waitMs) == SystemProcessHandle::wrEnded)
        return 1;
    return process.Kill() ? 2 : 0;
}

bool IsAdministratorMember()
{
    return ProcessHasAdministratorRights();
}
