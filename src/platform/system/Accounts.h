#pragma once

// True when the process runs as the system account: the unattended (silent) mode of the
// updater. Decided by the process credentials alone (on Linux: effective user id 0).
bool ProcessRunsAsSystemAccount();

// True when the process may do what needs administrator rights (on Linux: effective user
// id 0). Programs started from it inherit these rights.
bool ProcessHasAdministratorRights();
