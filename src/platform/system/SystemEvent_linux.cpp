/*
 * Keeps a boolean flag beside a nonblocking eventfd counter: Set raises the flag and adds one to
 * the counter, Reset clears both, and IsSet reads only the flag.
 */
#include "platform/system/SystemEvent.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

SystemEvent::SystemEvent()
{
    m_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

SystemEvent::~SystemEvent()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void SystemEvent::Set()
{
    m_set = true;
    if (m_fd < 0)
        return;
    const uint64_t one = 1;
    ssize_t n;
    do {
        n = ::write(m_fd, &one, sizeof one);
    } while (n < 0 && errno == EINTR);
}

void SystemEvent::Reset()
{
    m_set = false;
    if (m_fd < 0)
        return;
    uint64_t value = 0;
    ssize_t n;
    do {
        // One read takes the whole counter and zeroes it, however many Sets came before; on an
        // empty counter it fails with EAGAIN, which is ignored.
        n = ::read(m_fd, &value, sizeof value);
    } while (n < 0 && errno == EINTR);
}

bool SystemEvent::IsSet() const
{
    return m_set;
}
