#pragma once

#include "common/TIntList.h"

class IUpdateReporter;
struct UpdateJob;

enum class HostWaitResult {
    HostEnded,
    // The user confirmed a cancel while the host still ran: nothing of the host may be
    // touched.
    Cancelled,
};

// Returns once the host has ended: its process id is no longer among the processes of the
// host program and the host program file can be opened for exclusive writing (a running
// program file cannot). No time limit, but a cancel the user confirms (asked through the
// reporter between the passes) ends the wait at once. Pauses between passes through the
// reporter, then pauses 500 ms around the line "Anwendung beendet. Update starten...".
HostWaitResult WaitForHostExit(const UpdateJob &job, IUpdateReporter &reporter, TIntList &hostProcesses);
