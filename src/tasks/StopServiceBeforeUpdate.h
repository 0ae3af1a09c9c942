#pragma once

class IUpdateReporter;
struct UpdateState;

// Stops the host's background service before its files are replaced, when it runs the
// host program itself (its program path equals HostProgram exactly) and the service-
// control tool lies beside the host program: starts the tool with "-STOP" and waits,
// processing messages, until the service no longer runs (at most ServiceWaitLimitMs).
// Sets state.ServiceStopped when it started the stop. Failures are reported as error
// lines; the update goes on in every case. Always ends with a pause of half a second.
void StopServiceBeforeUpdate(UpdateState &state, IUpdateReporter &reporter);
