#include "platform/system/CallStack.h"

#include <boost/stacktrace.hpp>

#include <atomic>

namespace {

constexpr int kMaxFrames = 64;
// The last throws of a thread: a report may run while a few other exceptions are
// thrown and caught (reading the log's size, formatting), without losing the first.
constexpr int kRememberedThrows = 8;

struct RecordedThrow
{
    const void *object = nullptr;
    std::size_t frames = 0;
    boost::stacktrace::frame::native_frame_ptr_t addresses[kMaxFrames] = {};
};

struct ThrowHistory
{
    RecordedThrow throws[kRememberedThrows];
    int next = 0;
};

std::atomic<bool> g_tracking{false};
thread_local ThrowHistory t_history;

QStringList FrameLines(const boost::stacktrace::stacktrace &stack)
{
    QStringList lines;
    for (const boost::stacktrace::frame &frame : stack) {
        QString line = QStringLiteral("[%1] ").arg(quintptr(frame.address()), 16, 16, QLatin1Char('0'));
        const std::string name = frame.name();
        line += name.empty() ? QStringLiteral("??") : QString::fromStdString(name);
        const std::string file = frame.source_file();
        if (!file.empty())
            line += QStringLiteral(" at ") + QString::fromStdString(file) + QLatin1Char(':') +
                    QString::number(frame.source_line());
        lines.append(line);
    }
    return lines;
}

} // namespace

// Called by the throw hook (ThrowHook_linux.cpp) for every exception thrown while
// tracking is on.
void RecordThrowStack(void *object)
{
    RecordedThrow &slot = t_history.throws[t_history.next];
    t_history.next = (t_history.next + 1) % kRememberedThrows;
    slot.object = object;
    // Two frames skipped: this function and the interposed __cxa_throw. The count
    // includes the terminating null frame.
    slot.frames = boost::stacktrace::safe_dump_to(2, slot.addresses, sizeof slot.addresses);
}

QStringList CurrentCallStack(int skip)
{
    return FrameLines(boost::stacktrace::stacktrace(std::size_t(skip) + 1, std::size_t(kMaxFrames)));
}

bool ThrowHookInstalled(); // ThrowHook_linux.cpp

void SetThrowStackTracking(bool enabled)
{
    g_tracking = enabled && ThrowHookInstalled();
}

bool ThrowStackTrackingActive()
{
    return g_tracking.load(std::memory_order_relaxed);
}

bool ThrowStackTracking()
{
    return g_tracking;
}

QStringList ThrowCallStack(const std::exception &e)
{
    // The thrown object is the most derived one: its address is what the throw saw.
    const void *object = dynamic_cast<const void *>(&e);
    for (const RecordedThrow &recorded : t_history.throws) {
        if (recorded.object == object && recorded.frames > 1)
            return FrameLines(boost::stacktrace::stacktrace::from_dump(
                recorded.addresses, recorded.frames * sizeof(recorded.addresses[0])));
    }
    return {};
}
