#pragma once

#include <cstdint>

class SystemProcessHandle;

// Ends another program: asks it to end (SIGTERM), waits up to waitMs, then kills it
// (SIGKILL). Returns 1 when it was gone within the wait (also when it had ended before),
// 2 when it had to be killed, and 0 when nothing could be done: the id is this program's
// own or 1 or less (the system's first process; kill() would read 0 and -1 as groups),
// no such process can be opened, or the kill failed.
//
// By its id the process alone gets the signals: a process this program did not start is
// never signalled with its group.
int CloseOrKillProcess(int64_t processId, int waitMs);

// The same for a process held open. A child the launcher started in a group of its own
// is signalled with that group, so the helpers it started (a script's commands) end with
// it. The handle stays open.
int CloseOrKillProcess(SystemProcessHandle &process, int waitMs);

// Whether the user may start programs that need administrator rights (effective user
// id 0 on Linux).
bool IsAdministratorMember();
