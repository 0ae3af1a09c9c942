#pragma once

#include "ui/forms/WindowRepaint.h"

#include <QtGlobal>
#include <functional>

// Keeps windows alive from a loop that reports once per item (a copy of many files): the
// window system's events are handled on the first call and then at most once per
// repaint slice, so that a loop over many small items spends its time on the items, not
// on the event loop, and the window still never waits longer than a slice.
class WindowEventPacer
{
public:
    // Milliseconds of a steady clock; the default is the process's monotonic clock.
    using Clock = std::function<qint64()>;
    explicit WindowEventPacer(Clock clock = {});

    // KeepWindowsAlive(input) when a slice has passed since the last time it ran.
    void KeepAlive(WaitInput input);

private:
    Clock m_clock;
    bool m_ranOnce = false;
    qint64 m_lastRunMs = 0;
};
