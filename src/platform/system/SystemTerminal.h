#pragma once

#include <QByteArray>

// True when the process's standard output is a terminal (an administrator watching),
// false for a file, a pipe or a closed descriptor.
bool StandardOutputIsTerminal();

// Writes the bytes to standard output at once (no buffering), whole unless the output
// fails; a failure (a terminal that went away) is ignored.
void WriteStandardOutput(const QByteArray &bytes);

// The same for standard error: for the few lines that must reach whoever started the
// program even when nothing else records them.
void WriteStandardError(const QByteArray &bytes);
