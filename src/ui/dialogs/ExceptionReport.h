#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

// The report of every exception that nothing else handled: an entry with the message
// and the call stack is appended to the fail log "NRBFail.log" in the user's documents
// folder, then the message is shown (none for an EAbort). In silent mode (an unattended
// run) no dialog is ever shown: the message goes to standard error and to the silent
// sink (the run log). The report itself never raises.

constexpr qint64 kFailLogMaxSize = 1048576;

// Turns on the stack tracking of throws and the crash report for fatal signals.
void InstallExceptionReport();
void UninstallExceptionReport();

// "NRBFail.log" in the user's documents folder.
QString FailLogFileName();

void SetExceptionReportSilent(bool silent);
bool ExceptionReportSilent();
// Where a silent report's message goes besides standard error (null: nowhere).
void SetExceptionReportSink(std::function<void(const QString &message)> sink);

// A message of a silent run: to standard error and the silent sink.
void WriteSilentMessage(const QString &message);

void HandleException(const std::exception &e);
// For a thrown value that is no std::exception.
void HandleUnknownException();

// The report text: the time ("dd.mm.yyyy hh:nn"), an empty line, the message, an empty
// line, one line per frame, an empty line, "---"; lines joined with CR LF.
QString ExceptionReportText(const QDateTime &time, const QString &message, const QStringList &stack);
