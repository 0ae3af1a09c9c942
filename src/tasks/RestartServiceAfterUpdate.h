#pragma once

#include <QString>

class IUpdateReporter;
class THVStartExtPrg;

// Starts the host's background service again after an update that stopped it: starts the
// service-control tool beside hostProgram with "-START" through launcher (the window's;
// one of its own when null) and waits, processing messages, until the service runs (at
// most ServiceWaitLimitMs). The caller knows whether a stop happened and calls this once.
// Failures are reported as error lines.
void RestartServiceAfterUpdate(const QString &hostProgram, THVStartExtPrg *launcher, IUpdateReporter &reporter);
