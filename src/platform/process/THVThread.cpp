#include "platform/process/THVThread.h"

#include <QCoreApplication>

namespace {
// How often WaitFor looks for calls to deliver while the thread is still running.
constexpr unsigned long kWaitSliceMs = 5;
} // namespace

THVThread::THVThread(QObject *parent)
    : QThread(parent)
{
}

void THVThread::Terminate()
{
    m_terminated = true;
    m_terminateEvent.Set();
}

void THVThread::run()
{
    Execute();
    DoTerminate();
}

void THVThread::DoTerminate()
{
    if (OnTerminate)
        Synchronize(OnTerminate);
}

void THVThread::Synchronize(const std::function<void()> &fn)
{
    // The object lives on the owning thread, so a blocking queued call runs fn there.
    QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
}

void THVThread::DeliverPendingCalls()
{
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void THVThread::WaitFor()
{
    while (!wait(kWaitSliceMs))
        DeliverPendingCalls();
    // A call posted right before the thread ended has run already (the thread waited for
    // it); nothing is left behind.
}
