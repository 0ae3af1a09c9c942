/*
 * Prints each progress line and the run's outcome line on standard output through TerminalLine,
 * but only when the constructor found standard output to be a terminal; the run facts go unused.
 */
#include "platform/log/TerminalProgressSink.h"

#include "platform/log/ProgressLineText.h"
#include "platform/system/SystemTerminal.h"

#include <QDateTime>

TerminalProgressSink::TerminalProgressSink() : m_toTerminal(StandardOutputIsTerminal()) {}

void TerminalProgressSink::WriteLine(const ProgressRunFacts &, const QString &text, int level)
{
    // An empty line only separates runs in the run log.
    if (!m_toTerminal || text.isEmpty())
        return;
    WriteStandardOutput(TerminalLine(QDateTime::currentDateTime(), text, level));
}

void TerminalProgressSink::WriteOutcome(const ProgressRunFacts &, const QString &outcome, int exitCode)
{
    if (!m_toTerminal)
        return;
    // Unlike WriteLine there is no empty check: an empty outcome still prints, as the exit code
    // alone.
    WriteStandardOutput(
        TerminalLine(QDateTime::currentDateTime(), OutcomeLineText(outcome, exitCode), OutcomeLevel(exitCode)));
}
