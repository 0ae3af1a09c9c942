#pragma once

#include <QStringList>
#include <exception>

// Call stacks for failure reports, one line per frame: the frame's address, its
// function and, where debug information exists, its source file and line.

// The calling thread's stack, without this function's own frame and skip more.
QStringList CurrentCallStack(int skip = 0);

// With tracking on, every exception thrown records the stack of its throw, so a report
// made where it is caught can show where it came from. Off at start.
void SetThrowStackTracking(bool enabled);
bool ThrowStackTracking();

// The stack recorded when the exception object was thrown (by this thread, among its
// last few throws); empty when none was recorded.
QStringList ThrowCallStack(const std::exception &e);
