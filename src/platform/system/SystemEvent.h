#pragma once

#include <atomic>

// A flag one thread raises and another waits for together with other things (a process
// ending, for example): the wait of SystemProcessHandle takes one, so a worker waiting for
// a program wakes at once when it is told to stop instead of polling for the order.
class SystemEvent
{
public:
    SystemEvent();
    ~SystemEvent();
    SystemEvent(const SystemEvent &) = delete;
    SystemEvent &operator=(const SystemEvent &) = delete;

    // Raises the flag; it stays raised until Reset. Safe from any thread.
    void Set();
    void Reset();
    bool IsSet() const;

    // The descriptor that becomes readable while the flag is raised (-1 when the
    // system could not create one: then only IsSet tells, and waiters poll it).
    int WaitHandle() const { return m_fd; }

private:
    int m_fd = -1;
    std::atomic<bool> m_set{false};
};
