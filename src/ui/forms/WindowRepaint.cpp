#include "ui/forms/WindowRepaint.h"

#include <QApplication>
#include <QEvent>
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

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// Swallows the window system's user input while it is installed. Leaving the input
// queued instead (QEventLoop::ExcludeUserInputEvents) would replay it at the next full
// event loop, which may be a dialog that comes after the update has ended.
class InputDiscarder : public QObject
{
public:
    InputDiscarder() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputDiscarder() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only what the user did (spontaneous), and never inside a modal dialog that a
        // posted event might open meanwhile: that dialog must stay answerable.
        return event->spontaneous() && IsUserInput(event->type()) && !QApplication::activeModalWidget();
    }
};

void ProcessWindowEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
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

void KeepWindowsAlive(WaitInput input)
{
    if (!OnWidgetThread())
        return;
    if (input == WaitInput::Take) {
        ProcessWindowEvents();
        return;
    }
    const InputDiscarder discarder;
    ProcessWindowEvents();
}

void PauseKeepingWindowsAlive(unsigned long ms, WaitInput input)
{
    KeepWindowsAlive(input);
    while (ms > 0) {
        const unsigned long slice = qMin(ms, kSliceMs);
        QThread::msleep(slice);
        ms -= slice;
        KeepWindowsAlive(input);
    }
}
