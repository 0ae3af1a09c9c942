#pragma once

#include "platform/system/SystemEvent.h"

#include <QThread>
#include <atomic>
#include <functional>

// The library's thread base: a QThread whose work is Execute. It is created suspended
// (QThread: not started), does not free itself when it ends, and runs its termination
// handler OnTerminate on the thread that owns the object (the user-interface thread)
// after Execute has returned.
class THVThread : public QThread
{
    Q_OBJECT
public:
    explicit THVThread(QObject *parent = nullptr);

    // Tells the thread to stop: Terminated() becomes true and TerminateEvent() is raised,
    // so a wait inside Execute can leave at once. The thread itself decides when it ends.
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // Runs on the owning thread after Execute has returned, as DoTerminate delivers it.
    std::function<void()> OnTerminate;

protected:
    virtual void Execute() = 0;
    // Delivers OnTerminate through Synchronize.
    virtual void DoTerminate();

    // Runs fn on the thread that owns this object and waits until it has run there. It
    // runs only while that thread processes events; whoever waits there for this thread
    // to end must deliver its pending calls meanwhile (DeliverPendingCalls).
    void Synchronize(const std::function<void()> &fn);

    const SystemEvent &TerminateEvent() const { return m_terminateEvent; }

public:
    // On the owning thread: runs the calls this thread is waiting for in Synchronize.
    void DeliverPendingCalls();
    // On the owning thread: waits until the thread has ended, delivering its calls.
    void WaitFor();

private:
    void run() final;

    std::atomic<bool> m_terminated{false};
    SystemEvent m_terminateEvent;
};
