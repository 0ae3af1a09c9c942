#pragma once

#include "platform/log/IProgressSink.h"

// Sends an unattended run's progress to the system journal, where administrators read
// it with "journalctl -t qxupdater": one entry per line with SYSLOG_IDENTIFIER
// "qxupdater", PRIORITY from the line's level (info 6, warning 4, error 3), MESSAGE the
// line, and the fields QX_HOST_FOLDER and QX_UPDATE_NUMBER (when known); the last entry
// adds QX_OUTCOME and QX_EXIT_CODE. Without a journal nothing is sent and nothing fails.
class JournalProgressSink : public IProgressSink
{
public:
    void WriteLine(const ProgressRunFacts &facts, const QString &text, int level) override;
    void WriteOutcome(const ProgressRunFacts &facts, const QString &outcome, int exitCode) override;
};
