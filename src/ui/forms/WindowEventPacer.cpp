/*
 * Calls KeepWindowsAlive at most once per kWindowEventSliceMs, timed by an injectable millisecond
 * clock.
 */
#include "ui/forms/WindowEventPacer.h"

#include <QElapsedTimer>
#include <utility>

WindowEventPacer::WindowEventPacer(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock) {
        QElapsedTimer started;
        started.start();
        m_clock = [started] { return started.elapsed(); };
    }
}

void WindowEventPacer::KeepAlive(WaitInput input)
{
    const qint64 now = m_clock();
    // The first call always runs; later ones need a full slice elapsed.
    if (m_ranOnce && now - m_lastRunMs < qint64(kWindowEventSliceMs))
        return;
    m_ranOnce = true;
    m_lastRunMs = now;
    KeepWindowsAlive(input);
}
