#pragma once

#include <QString>

// What every line of one run carries besides its text: the folder being updated and
// the update's number (both empty until the job has been read).
struct ProgressRunFacts {
    QString HostFolder;
    QString UpdateNumber;
};

// A place an unattended run's progress goes to as it happens, besides the run log: the
// system journal, the administrator's terminal. Implementations never throw: a place
// that cannot take a line drops it, and the run goes on.
class IProgressSink
{
public:
    virtual ~IProgressSink() = default;

    // One progress line: text in the job's language, level plNormal, plWarning or
    // plError (common/ProgressLevel.h). An empty text is the run log's separator.
    virtual void WriteLine(const ProgressRunFacts &facts, const QString &text, int level) = 0;
    // The run's last line: its outcome (the last result or failure reported; may be
    // empty) and the process exit code.
    virtual void WriteOutcome(const ProgressRunFacts &facts, const QString &outcome, int exitCode) = 0;
};
