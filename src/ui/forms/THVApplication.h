#pragma once

#include <QApplication>

// The program's application object: an exception that leaves an event handler (a
// timer, a click, a queued call) goes to the exception report instead of ending the
// program, and the event loop goes on.
class THVApplication : public QApplication
{
    Q_OBJECT
public:
    THVApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
