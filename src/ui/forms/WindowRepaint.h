#pragma once

// Keeping windows alive while the user-interface thread is busy with a step that must
// not run anything else (the host wait, the copy, a wait for another program's lock).

// What a busy step does with the user's input (keys, clicks, wheel) meanwhile.
enum class WaitInput {
    // The window cannot act on it now: the input is dropped as it arrives, so it is
    // never replayed later into a dialog or a step it was not meant for.
    Discard,
    // The window's controls work (Cancel during the host wait); a handler may open a
    // modal dialog, which runs its own loop before the step goes on.
    Take,
};

// The longest a busy step leaves the window system's events unhandled: short enough that
// a repaint or a liveness ping answer is never noticeably late (the desktop waits
// seconds for a ping), long enough not to busy the processor.
constexpr unsigned long kWindowEventSliceMs = 20;

// Repaints every visible top-level window at once, without handling input or other
// events. Does nothing without a widget application.
void RepaintVisibleWindows();

// Handles the window system's pending events: windows repaint and answer the
// desktop's liveness ping (so the desktop never offers to force-quit the busy
// program), and user input is taken or discarded as asked. No timer or socket handler
// runs meanwhile. Does nothing without a widget application or off the user-interface
// thread.
void KeepWindowsAlive(WaitInput input);

// Sleeps ms milliseconds in slices of at most kWindowEventSliceMs with KeepWindowsAlive
// between them; the pause ends ms after it began, whatever the window events took.
void PauseKeepingWindowsAlive(unsigned long ms, WaitInput input);
