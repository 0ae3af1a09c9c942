#pragma once

#include <QString>

// Starts the host program detached, its parameters split by the Windows rules (never
// through a shell), in the updater's current folder unless that lies in the staging
// folder (then in the host's folder). True when it was started.
bool RestartHost(const QString &hostProgram, const QString &hostParameters, const QString &stagingFolder);
