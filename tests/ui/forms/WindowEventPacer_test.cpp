/*
 * Checks WindowEventPacer, which is given a clock callback and whose KeepAlive handles queued
 * events on its first call and afterwards only once kWindowEventSliceMs have passed since the last
 * handling. The test drives a fake clock through a table of steps and after each step sees whether
 * a posted event was delivered.
 */
#include "ui/forms/WindowEventPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

namespace {

// Counts the events posted to it that the event loop has delivered.
class Receiver : public QObject
{
public:
    int delivered = 0;
    void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++delivered;
        return true;
    }
};

TEST(WindowEventPacer, HandlesEventsOnTheFirstCallThenOncePerSlice)
{
    qint64 now = 1000;
    // The pacer reads time only through this lambda, so advancing now moves its clock.
    WindowEventPacer pacer([&now] { return now; });
    Receiver receiver;
    struct Step {
        const char *name;
        qint64 advanceMs;
        bool handled;
    };
    const qint64 slice = qint64(kWindowEventSliceMs);
    // Starting at 1000: slice-1 ms after a handling is too early, one more ms reaches exactly one
    // slice and handles, and 10 slices late handles at once.
    const Step steps[] = {
        {"first call of the copy", 0, true},
        {"the next file at once", 0, false},
        {"still within the slice", slice - 1, false},
        {"a slice after the last handling", 1, true},
        {"just after that", 5, false},
        {"one file took long", 10 * slice, true},
    };
    int posted = 0;
    for (const Step &step : steps) {
        now += step.advanceMs;
        receiver.Post();
        ++posted;
        const int before = receiver.delivered;
        pacer.KeepAlive(WaitInput::Discard);
        EXPECT_EQ(receiver.delivered > before, step.handled) << step.name;
        if (step.handled) {
            EXPECT_EQ(receiver.delivered, posted) << step.name << ": everything queued meanwhile is handled";
        }
    }
    // Delivers what the skipped calls left queued.
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(receiver.delivered, posted) << "events left for the next handling are kept, not dropped";
}

} // namespace
