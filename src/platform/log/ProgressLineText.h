#pragma once

#include <QDateTime>
#include <QString>

// Texts the progress sinks share.

// "info", "warning" or "error" for plNormal, plWarning, plError (syslog's words; any
// other level reads as "info").
QString ProgressLevelName(int level);

// The level of a run's last line: an error unless the run succeeded (exit code 0).
int OutcomeLevel(int exitCode);

// The run's last line: the outcome followed by the exit code, "Update completed (exit
// code 0)"; the exit code alone when no outcome was reported.
QString OutcomeLineText(const QString &outcome, int exitCode);

// One line for a terminal: "yyyy-MM-dd hh:mm:ss", the level name padded to one width,
// the text and a line break. Control characters of the text (line breaks, escape
// sequences that a file name could carry) are shown as blanks, so a line stays one
// line and never drives the terminal.
QByteArray TerminalLine(const QDateTime &time, const QString &text, int level);
