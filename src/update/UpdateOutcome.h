#pragma once

// How an update run ends; each outcome has its result report and its exit code.
enum class UpdateOutcome {
    Done,               // "Update durchgeführt", exit code 0
    FinishedWithErrors, // "Update mit Fehler beendet": files replaced, installers failed
    Cancelled,          // "Update abgebrochen": cancelled or rolled back, the installed version kept
};

// The process exit code of an outcome: 0 only for a complete, successful update.
constexpr int ExitCodeFor(UpdateOutcome outcome)
{
    return outcome == UpdateOutcome::Done ? 0 : 1;
}
