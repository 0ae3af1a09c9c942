#pragma once

#include "common/ProgressLevel.h"

#include <QString>
#include <QThread>
#include <exception>

// What the update sequence and the post-update tasks may do with the main window:
// report progress and outcome, drive the progress bar, and close it. The main window
// implements it; tests use a recording stand-in, so the sequence runs headless.
class IUpdateReporter
{
public:
    virtual ~IUpdateReporter() = default;

    // level: plNormal, plWarning or plError (common/ProgressLevel.h).
    virtual void AddProgressLine(const QString &text, int level) = 0;
    // A progress line plus, unless running as the system account, a modal dialog.
    virtual void ReportResult(bool isError, const QString &text) = 0;
    virtual void ReportException(const std::exception &e) = 0;
    // Writes the closing lines and closes the main window.
    virtual void CloseUpdater() = 0;

    virtual void SetProgressMax(int max) = 0;
    virtual void SetProgressPosition(int position) = 0;

    // While an external installer runs, its own window comes first: the main window
    // disables Cancel, shows the busy cursor and minimises itself; when the installer has
    // ended, the window comes back. Without a window nothing happens.
    virtual void ExternalProgramStarted() {}
    virtual void ExternalProgramFinished() {}

    // Waits ms milliseconds on the user-interface thread without running any other step
    // of the update. The main window keeps painting and answering the desktop meanwhile;
    // while it offers Cancel its controls work, otherwise user input is discarded. The
    // plain sleep serves headless callers.
    virtual void Pause(unsigned long ms) { QThread::msleep(ms); }

    // Whether the user has confirmed a cancel. The host wait asks between its passes, and
    // the run once more before it changes the first host file; without a window nobody
    // can cancel.
    virtual bool CancelConfirmed() const { return false; }
    // From here on the run changes the host's files and cannot stop: the window stops
    // offering Cancel (the button is disabled for the rest of the run).
    virtual void CancelNoLongerPossible() {}
};
