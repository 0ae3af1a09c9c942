#pragma once

// Repaints every visible top-level window at once, without handling input or other
// events: a window stays painted while the user-interface thread waits for something,
// but nothing else runs meanwhile. Does nothing without a widget application.
void RepaintVisibleWindows();
