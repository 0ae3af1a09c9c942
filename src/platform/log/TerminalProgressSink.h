#pragma once

#include "platform/log/IProgressSink.h"

// Prints an unattended run's progress on standard output as it happens, when that is
// a terminal: an administrator who started the run by hand follows it there. To a
// file or a pipe nothing is written (the run log stays the record).
class TerminalProgressSink : public IProgressSink
{
public:
    // Looks once whether standard output is a terminal.
    TerminalProgressSink();

    void WriteLine(const ProgressRunFacts &facts, const QString &text, int level) override;
    void WriteOutcome(const ProgressRunFacts &facts, const QString &outcome, int exitCode) override;

private:
    bool m_toTerminal;
};
