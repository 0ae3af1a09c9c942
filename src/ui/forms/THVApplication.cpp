/*
 * Catches any exception thrown during event delivery and hands it to the exception report.
 */
#include "ui/forms/THVApplication.h"

#include "ui/dialogs/ExceptionReport.h"

THVApplication::THVApplication(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool THVApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        // After a report, false is returned, so the event counts as not handled.
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        HandleException(e);
    } catch (...) {
        HandleUnknownException();
    }
    return false;
}
