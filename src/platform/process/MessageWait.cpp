#include "platform/process/MessageWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

bool ProcessMessagesWhile(const std::function<bool()> &keepWaiting, int limitMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the wait at the limit when no other event comes. Armed again for the time
    // left before each wait: a timer may fire a little early, and a wait that began after
    // it had fired would otherwise never end.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (keepWaiting()) {
        if (limitMs >= 0) {
            const qint64 left = limitMs - elapsed.elapsed();
            if (left <= 0)
                return false;
            wake.start(int(left));
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
