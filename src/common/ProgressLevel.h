#pragma once

// Levels of a progress line, as IUpdateReporter::AddProgressLine takes them. The run log
// marks warnings with "[W] " and errors with "[E] ".
enum ProgressLevel : int {
    plNormal = 0,
    plWarning = 1,
    plError = 2,
};
