/*
 * Holds the settings for launching an external program and runs each launch on a TStartProcThread
 * worker built from a snapshot of those settings at Start. The worker reports back through the
 * Fire methods, which pass its events to the handlers. Fire drops events from a worker that was
 * replaced or terminated. While a handler runs, m_notifying names the worker behind it, so Stop
 * and RetireWorker called from inside a handler do not wait for a worker that is itself waiting
 * for this thread. The setters are ignored while a launch is active.
 */
#include "platform/process/THVStartExtPrg.h"

#include "platform/files/PathText.h"
#include "platform/process/TStartProcThread.h"

namespace {

// A folder without up to two trailing separators; the root folder stays as it is.
QString WithoutTrailingSeparators(const QString &folder)
{
    QString result = folder;
    // Chops at most two slashes and never the last character: "/" stays "/", "/opt//" becomes
    // "/opt", and "/opt///" keeps one slash.
    for (int i = 0; i < 2 && result.size() > 1 && result.back() == QLatin1Char('/'); ++i)
        result.chop(1);
    return result;
}

} // namespace

int ShowWindowSystemValue(TShowWindowOptions option)
{
    switch (option) {
    case swHide:
        return 0;
    case swRestore:
        return 9;
    case swShow:
        return 5;
    case swShowDefault:
        return 10;
    case swShowNormal:
        return 1;
    }
    // A value outside the enumeration gets the same result as swShow.
    return 5;
}

THVStartExtPrg::THVStartExtPrg(QObject *owner)
    : QObject(owner)
{
}

THVStartExtPrg::~THVStartExtPrg()
{
    // Exceptions are swallowed here because a destructor must not throw.
    try {
        RetireWorker();
    } catch (...) {
    }
}

bool THVStartExtPrg::Active() const
{
    // A launch without wait options never counts as active, so the setters keep working during it.
    return m_waitOptions != 0 && m_worker && !m_worker->Terminated();
}

void THVStartExtPrg::SetAppPathAndName(const QString &value)
{
    // An unchanged value is not split again.
    if (Active() || value == m_appPathAndName)
        return;
    m_appPathAndName = value;
    m_appPath = WithoutTrailingSeparators(ExtractFileDir(value));
    m_appFilename = ExtractFileName(value);
}

void THVStartExtPrg::SetAppPath(const QString &value)
{
    if (Active())
        return;
    m_appPath = WithoutTrailingSeparators(value);
    // The full name is rebuilt only when both parts are known; otherwise the previous full name
    // stays.
    if (!m_appPath.isEmpty() && !m_appFilename.isEmpty())
        m_appPathAndName = AppendBackslash(m_appPath) + m_appFilename;
}

void THVStartExtPrg::SetAppFilename(const QString &value)
{
    if (Active())
        return;
    m_appFilename = value;
    if (!m_appPath.isEmpty() && !m_appFilename.isEmpty())
        m_appPathAndName = AppendBackslash(m_appPath) + m_appFilename;
}

void THVStartExtPrg::SetCmdLine(const QString &value)
{
    if (!Active())
        m_cmdLine = value;
}

void THVStartExtPrg::SetShowWindow(TShowWindowOptions value)
{
    if (!Active())
        m_showWindow = value;
}

void THVStartExtPrg::SetWaitOptions(TProcessOptions value)
{
    if (!Active())
        m_waitOptions = value;
}

bool THVStartExtPrg::AppReady() const
{
    return m_worker && m_worker->AppReady;
}

bool THVStartExtPrg::StartRefused() const
{
    return m_worker && m_worker->StartRefused;
}

void THVStartExtPrg::Start()
{
    // Any earlier worker is retired first, so the launcher owns at most one worker and its stale
    // events are dropped.
    RetireWorker();
    TLaunchSettings settings;
    settings.AppPathAndName = m_appPathAndName;
    settings.AppPath = m_appPath;
    settings.StartPath = m_startPath;
    settings.CmdLine = m_cmdLine;
    settings.ShowWindow = m_showWindow;
    settings.WaitOptions = m_waitOptions;
    settings.NeedAdmin = m_needAdmin;
    settings.TrimCmdLine = m_trimCmdLine;
    // This records only whether a progress handler exists at this moment; setting one later does
    // not change it for this launch.
    settings.WantsProgress = bool(OnProgress);
    settings.Translator = Translator;
    m_worker = std::make_unique<TStartProcThread>(this, settings);
    TStartProcThread *worker = m_worker.get();
    worker->OnTerminate = [worker] { worker->Finish(); };
    worker->start();
}

void THVStartExtPrg::Stop()
{
    if (!m_worker)
        return;
    m_worker->Terminate();
    // From inside its own event the worker is waiting for this thread: waiting for it
    // here would never end. It ends by itself once the event has returned.
    if (m_notifying != m_worker.get())
        m_worker->WaitFor();
}

void THVStartExtPrg::RetireWorker()
{
    if (!m_worker)
        return;
    // Ownership is released before terminating, so m_worker is already null. Any event the old
    // worker still fires fails Fire's identity check.
    TStartProcThread *worker = m_worker.release();
    worker->Terminate();
    if (m_notifying == worker) {
        // Called from the worker's own event: it cannot be waited for here. It finishes
        // on its own (closing or killing its program as set) and frees itself then.
        worker->DetachFromLauncher();
        // A detached worker deletes itself once its thread has finished.
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        return;
    }
    worker->WaitFor();
    delete worker;
}

template <typename Handler>
void THVStartExtPrg::Fire(TStartProcThread *worker, const Handler &handler)
{
    // Events of a run that was stopped, or of a worker that was replaced, are dropped.
    if (worker != m_worker.get() || worker->Terminated())
        return;
    // The outer value is restored even if the handler throws, so nested events unwind correctly.
    TStartProcThread *previous = m_notifying;
    m_notifying = worker;
    struct Restore {
        TStartProcThread *&slot;
        TStartProcThread *value;
        ~Restore() { slot = value; }
    } restore{m_notifying, previous};
    handler();
}

void THVStartExtPrg::FireStarted(TStartProcThread *worker)
{
    Fire(worker, [&] {
        if (OnAppStarted)
            OnAppStarted(this);
    });
}

void THVStartExtPrg::FireProgress(TStartProcThread *worker)
{
    Fire(worker, [&] {
        if (OnProgress)
            OnProgress(this);
    });
}

void THVStartExtPrg::FireError(TStartProcThread *worker, uint32_t exitCode, const QString &errMsg)
{
    Fire(worker, [&] {
        if (OnError)
            OnError(this, exitCode, errMsg);
    });
}

void THVStartExtPrg::FireFinished(TStartProcThread *worker, uint32_t exitCode)
{
    Fire(worker, [&] {
        if (OnAppFinished)
            OnAppFinished(this, exitCode);
    });
}
