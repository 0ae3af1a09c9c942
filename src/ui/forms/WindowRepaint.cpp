#include "ui/forms/WindowRepaint.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>
#include <QWidget>

namespace {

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
    // Measured against a deadline rather than counted in slices: the time the window
    // events take is part of the pause, so a pause of 500 ms takes 500 ms and not 500 ms
    // plus 25 rounds of events and wake-ups.
    const QDeadlineTimer deadline(qint64(ms), Qt::PreciseTimer);
    KeepWindowsAlive(input);
    for (qint64 left = deadline.remainingTime(); left > 0; left = deadline.remainingTime()) {
        QThread::msleep(qMin(static_cast<unsigned long>(left), kWindowEventSliceMs));
        KeepWindowsAlive(input);
    }
}
