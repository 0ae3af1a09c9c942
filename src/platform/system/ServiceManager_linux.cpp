/*
 * Asks systemd about one service and starts or stops it, by running the service manager command
 * directly through RunCommand with the unit name built from the service name. QueryServiceStatus
 * runs the show command and hands its output to ParseServiceStatus. That parser maps LoadState,
 * ActiveState and SubState to a TServiceState and pulls the program path out of ExecStart. A
 * command that fails to start, fails or times out yields an empty status.
 */
#include "platform/system/ServiceManager.h"

#include <QList>
#include <QStringList>

namespace {

QString UnitName(const QString &serviceName)
{
    return serviceName + QStringLiteral(".service");
}

// The value of path= inside an ExecStart entry "{ path=/usr/bin/x ; argv[]=... ; ... }":
// up to the next " ;" or " }". No path= at all gives empty text.
QString ExecStartPath(const QString &value)
{
    qsizetype start = -1;
    for (qsizetype at = value.indexOf(QLatin1String("path=")); at >= 0;
         at = value.indexOf(QLatin1String("path="), at + 1)) {
        // Only the field of that name, not a tail such as "xpath=".
        if (at == 0 || value.at(at - 1) == QLatin1Char(' ') || value.at(at - 1) == QLatin1Char('{')) {
            // start becomes the index just after "path=". For "{ path=/usr/bin/x ; argv[]=x }" the
            // match at 2 follows a space, so start is 7.
            start = at + 5;
            break;
        }
    }
    if (start < 0)
        return QString();
    qsizetype end = value.size();
    // The nearer of the two stops ends the path, and with neither the path runs to the end of the
    // text. In the example above, " ;" is found at 17, giving "/usr/bin/x".
    for (const QLatin1String stop : {QLatin1String(" ;"), QLatin1String(" }")}) {
        const qsizetype found = value.indexOf(stop, start);
        if (found >= 0 && found < end)
            end = found;
    }
    return value.mid(start, end - start);
}

} // namespace

QString ServiceManagerCommand()
{
    // An unset QX_SYSTEMCTL and an empty one both fall back to systemctl.
    const QString command = qEnvironmentVariable("QX_SYSTEMCTL");
    return command.isEmpty() ? QStringLiteral("systemctl") : command;
}

TServiceStatus ParseServiceStatus(const QByteArray &showOutput)
{
    QString loadState;
    QString activeState;
    QString subState;
    QString execStart;
    bool execStartSeen = false;
    const QList<QByteArray> lines = showOutput.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype equals = line.indexOf('=');
        // A line without "=", or one that starts with it, carries no property and is skipped.
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1));
        // The first line of each property counts (several ExecStart lines: the first
        // command is the program).
        if (key == "LoadState" && loadState.isNull())
            loadState = value;
        else if (key == "ActiveState" && activeState.isNull())
            activeState = value;
        else if (key == "SubState" && subState.isNull())
            subState = value;
        else if (key == "ExecStart" && !execStartSeen) {
            execStart = value;
            execStartSeen = true;
        }
    }
    TServiceStatus status;
    // A missing LoadState (empty output, garbage) or an unknown unit gives ssNone with no program
    // path.
    if (loadState.isEmpty() || loadState == QLatin1String("not-found"))
        return status;
    status.ProgramPath = ExecStartPath(execStart);
    // ActiveState=active with SubState=exited counts as stopped. Any other ActiveState, such as
    // failed or inactive, also counts as stopped, and only an empty one gives ssNone.
    if (activeState == QLatin1String("active"))
        status.State = subState == QLatin1String("running") ? ssRunning : ssStopped;
    else if (activeState == QLatin1String("activating"))
        status.State = ssStartPending;
    else if (activeState == QLatin1String("deactivating"))
        status.State = ssStopPending;
    else if (activeState.isEmpty())
        status.State = ssNone;
    else
        status.State = ssStopped;
    return status;
}

TServiceStatus QueryServiceStatus(const QString &serviceName, const std::function<void()> &whileWaiting)
{
    const TCommandResult result =
        RunCommand(ServiceManagerCommand(),
                   {QStringLiteral("show"), UnitName(serviceName),
                    QStringLiteral("--property=LoadState,ActiveState,SubState,ExecStart")},
                   kServiceQueryTimeoutMs, whileWaiting);
    if (!result.Succeeded())
        return TServiceStatus();
    return ParseServiceStatus(result.Output);
}

TCommandResult ControlService(const QString &serviceName, bool start, int timeoutMs)
{
    return RunCommand(ServiceManagerCommand(),
                      {start ? QStringLiteral("start") : QStringLiteral("stop"), UnitName(serviceName)}, timeoutMs);
}
