#pragma once

// Keeping windows alive while the user-interface thread is busy with a step that must
// not run anything else (the host wait, the copy, a wait for another program's lock).

// Repaints every visible top-level window at once, without handling input or other
// events. Does nothing without a widget application.
void RepaintVisibleWindows();

// Handles the window system's pending events except user input: windows repaint and
// answer the desktop's liveness ping (so the desktop never offers to force-quit the
// busy program), while key presses and mouse clicks stay queued until the step is over,
// and no timer or socket handler runs meanwhile. Does nothing without a widget
// application or off the user-interface thread.
void KeepWindowsAlive();

// Sleeps ms milliseconds in short slices with KeepWindowsAlive between them.
void PauseKeepingWindowsAlive(unsigned long ms);
