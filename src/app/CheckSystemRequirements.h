#pragma once

#include <QStringList>

// The start-up check, before the main window exists: when the system does not meet the
// program's requirements, says so and returns false, and the program ends with exit code
// 1 (no update happened). With a user (not the system account) in a message box titled
// "QUORVEX"; unattended, where no one could answer a box, on standard error and in the
// run log of the host named by the job file (arguments: the command line, to find it).
bool CheckSystemRequirements(const QStringList &arguments);
