#pragma once

#include <cstdint>

// Ends another program: asks it to end (SIGTERM, to its process group as well when it
// leads a group of its own, as the programs the launcher starts do), waits up to waitMs,
// then kills it (SIGKILL). Returns 1 when it was gone within the wait (also when it had
// ended before), 2 when it had to be killed, and 0 when nothing could be done: the id is
// this program's own, or no such process can be opened, or the kill failed.
int CloseOrKillProcess(int64_t processId, int waitMs);

// Whether the user may start programs that need administrator rights (effective user
// id 0 on Linux).
bool IsAdministratorMember();
