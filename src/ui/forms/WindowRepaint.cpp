#include "ui/forms/WindowRepaint.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace {

// A slice short enough that a repaint or a ping answer is never noticeably late (the
// desktop waits seconds for a ping), long enough not to busy the processor.
constexpr unsigned long kSliceMs = 20;

bool OnWidgetThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return qobject_cast<QApplication *>(app) && QThread::currentThread() == app->thread();
}

} // namespace

void RepaintVisibleWindows()
{
    if (!OnWidgetThread())
        return;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->repaint();
}

void KeepWindowsAlive()
{
    if (!OnWidgetThread())
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
}

void PauseKeepingWindowsAlive(unsigned long ms)
{
    KeepWindowsAlive();
    while (ms > 0) {
        const unsigned long slice = qMin(ms, kSliceMs);
        QThread::msleep(slice);
        ms -= slice;
        KeepWindowsAlive();
    }
}
