/*
 * Both account checks always agree, since each tests only the effective user id.
 */
#include "platform/system/Accounts.h"

#include <unistd.h>

bool ProcessRunsAsSystemAccount()
{
    return geteuid() == 0;
}

bool ProcessHasAdministratorRights()
{
    return geteuid() == 0;
}
