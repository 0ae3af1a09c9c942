#pragma once

#include "platform/log/TZavLog.h"
#include "update/UpdateRun.h"

#include <memory>

// The run log of an unattended update: only when the updater runs as the system account
// and the host program exists; its files "QX_Update_*.log" sit in the folder "Log" beside
// the host program. Otherwise none; none either, with a warning on standard error, when
// the updater has administrator rights and a folder above the host folder is not
// trusted (UntrustedItem.h: another user could steer where the log goes).
std::unique_ptr<TZavLog> OpenRunLog(const UpdateJob &job, RunAttendance attendance);
