#pragma once

// The configuration store's parse errors and short messages reach the user: parse
// errors in the error details window, messages in the message dialogs. In a silent run
// both go to standard error and the run log instead (no dialog ever waits there).
void InstallConfigStoreDialogs();
// Back to the store's defaults (the diagnostic output).
void UninstallConfigStoreDialogs();
