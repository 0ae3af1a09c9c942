#pragma once

class IUpdateReporter;
struct UpdateState;

// Starts the host's background service again when this run stopped it
// (state.ServiceStopped), once: starts the service-control tool with "-START" and waits,
// processing messages, until the service runs (at most ServiceWaitLimitMs). Failures
// are reported as error lines.
void RestartServiceAfterUpdate(UpdateState &state, IUpdateReporter &reporter);
