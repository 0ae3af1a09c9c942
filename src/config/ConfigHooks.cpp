/*
 * Keeps each hook in a file-level function pointer that starts at a logging or do-nothing default;
 * the Show, Tick and Now calls forward to whatever pointer is current.
 */
#include "config/ConfigHooks.h"

#include <QDateTime>
#include <QDebug>

namespace {

void LogParseErrors(const QStringList &lines)
{
    for (const QString &line : lines)
        qWarning().noquote() << line;
}

void LogMessage(ConfigMessageKind, const QString &text)
{
    qWarning().noquote() << text;
}

void NoLockWaitAction()
{
}

qint64 SystemClock()
{
    return QDateTime::currentMSecsSinceEpoch();
}

ConfigParseErrorHook g_parseErrorHook = &LogParseErrors;
ConfigMessageHook g_messageHook = &LogMessage;
ConfigLockWaitHook g_lockWaitHook = &NoLockWaitAction;
ConfigClock g_clock = &SystemClock;

} // namespace

void SetConfigParseErrorHook(ConfigParseErrorHook hook)
{
    // A null hook restores the default, as in each setter here, so no pointer is ever null and the
    // forwarding calls need no check.
    g_parseErrorHook = hook ? hook : &LogParseErrors;
}

void ShowConfigParseErrors(const QStringList &lines)
{
    g_parseErrorHook(lines);
}

void SetConfigMessageHook(ConfigMessageHook hook)
{
    g_messageHook = hook ? hook : &LogMessage;
}

void ShowConfigMessage(ConfigMessageKind kind, const QString &text)
{
    g_messageHook(kind, text);
}

void SetConfigLockWaitHook(ConfigLockWaitHook hook)
{
    g_lockWaitHook = hook ? hook : &NoLockWaitAction;
}

void ConfigLockWaitTick()
{
    g_lockWaitHook();
}

void SetConfigClock(ConfigClock clock)
{
    // Passing null, after a test has stepped the clock, brings back the wall clock in milliseconds
    // since the epoch.
    g_clock = clock ? clock : &SystemClock;
}

qint64 ConfigClockNow()
{
    return g_clock();
}
