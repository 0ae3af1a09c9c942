#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// What a command run by RunCommand did.
struct TCommandResult {
    bool Started = false;
    int StartError = 0;    // native error (errno value) when it could not be started
    bool TimedOut = false; // still running when the time ran out: it was killed
    uint32_t ExitCode = 0; // 128 + n after signal n
    QByteArray Output;     // standard output, cut at the limit
    QByteArray Errors;     // standard error, cut at the limit

    // Started, ended in time, with exit code 0.
    bool Succeeded() const { return Started && !TimedOut && ExitCode == 0; }
};

// Runs program (a path, or a name searched on PATH) with the arguments, never through a
// shell, and collects what it writes. It gets at most timeoutMs; a program still running
// then is killed together with its process group. whileWaiting, when set, is called about
// every 10 ms meanwhile (the caller keeps its window responsive there). Of each output
// stream the first outputLimit bytes are kept; the rest is read and dropped, so a program
// that floods its output neither blocks nor fills the memory.
TCommandResult RunCommand(const QString &program, const QStringList &arguments, int timeoutMs,
                          const std::function<void()> &whileWaiting = {}, qsizetype outputLimit = 65536);
