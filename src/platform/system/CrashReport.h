#pragma once

#include <QString>
#include <QtGlobal>

// The report of a crash: on SIGSEGV, SIGABRT or SIGBUS an entry with the signal and
// the call stack is appended to the fail log, the way the exception report writes its
// entries (UTF-16 little endian with mark, CR LF, the time, a line of 40 dashes, the
// report, an empty line; a log larger than maxSize moves to its "_2" name first), and
// the program then ends with the signal as it would have without the report.
//
// The handler uses async-signal-safe calls only: everything it needs is prepared here.
// Each frame is written as its address and the file it belongs to with the offset in
// that file (to be resolved with addr2line). The log is never written through a
// symbolic link. Installing again replaces the fail log's name.
void InstallCrashReport(const QString &failLogPath, qint64 maxSize);
void UninstallCrashReport();
