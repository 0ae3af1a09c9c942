#include "platform/process/MessageWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

bool ProcessMessagesWhile(const std::function<bool()> &keepWaiting, int limitMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the wait at the limit when no other event comes.
    QTimer limit;
    limit.setSingleShot(true);
    if (limitMs >= 0)
        limit.start(limitMs);
    while (keepWaiting()) {
        if (limitMs >= 0 && elapsed.elapsed() >= limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
