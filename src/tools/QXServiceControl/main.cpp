// QXServiceControl.exe: stops or starts the host's background service "HalvrenZAV".
//   QXServiceControl.exe -STOP | -START
// It asks the service manager (the command in QX_SYSTEMCTL, default "systemctl") to stop
// or start "HalvrenZAV.service", then waits until the service shows the new state.
// Every wait is bounded. Exit codes (README.md):
//   0 the service is stopped / running
//   2 wrong command line
//   3 the service manager command could not be started
//   4 the service manager refused or failed (its message follows on standard error)
//   5 the service manager did not finish within 90 seconds
//   6 the service did not reach the state within 10 seconds after the service manager
//     had finished
#include "platform/system/ServiceManager.h"

#include <QString>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

enum ExitCode {
    ecDone = 0,
    ecUsage = 2,
    ecCannotRun = 3,
    ecRefused = 4,
    ecNoAnswer = 5,
    ecStateNotReached = 6,
};

const char *const kServiceName = "HalvrenZAV";
// systemd's own default timeout for starting or stopping a service: after it, the
// manager has given up on the service (failed it, or killed it) and answers.
constexpr int kControlTimeoutMs = 90000;
// After the manager's job has ended, the state shows at once; a little slack for a
// service manager that reports it late.
constexpr int kStateWaitMs = 10000;
constexpr unsigned long kStatePollMs = 100;

void Fail(const char *text)
{
    std::fprintf(stderr, "QXServiceControl.exe: %s\n", text);
}

void Fail(const QString &text)
{
    Fail(text.toLocal8Bit().constData());
}

bool StateReached(bool start)
{
    const int wanted = start ? ssRunning : ssStopped;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStateWaitMs);
    while (true) {
        if (QueryServiceStatus(QString::fromLatin1(kServiceName)).State == wanted)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::msleep(kStatePollMs);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const QString action = argc == 2 ? QString::fromLocal8Bit(argv[1]).toUpper() : QString();
    if (action != QLatin1String("-STOP") && action != QLatin1String("-START")) {
        Fail("usage: QXServiceControl.exe -STOP | -START");
        return ecUsage;
    }
    const bool start = action == QLatin1String("-START");
    const QString manager = ServiceManagerCommand();

    const TCommandResult result = ControlService(QString::fromLatin1(kServiceName), start, kControlTimeoutMs);
    if (!result.Started) {
        Fail(QStringLiteral("cannot run the service manager command \"%1\": %2")
                 .arg(manager, QString::fromLocal8Bit(std::strerror(result.StartError))));
        return ecCannotRun;
    }
    if (result.TimedOut) {
        Fail(QStringLiteral("\"%1\" did not finish within %2 seconds").arg(manager).arg(kControlTimeoutMs / 1000));
        return ecNoAnswer;
    }
    if (result.ExitCode != 0) {
        Fail(QStringLiteral("\"%1 %2 %3.service\" failed with exit code %4: %5")
                 .arg(manager, start ? QStringLiteral("start") : QStringLiteral("stop"),
                      QString::fromLatin1(kServiceName))
                 .arg(result.ExitCode)
                 .arg(QString::fromUtf8(result.Errors).trimmed()));
        return ecRefused;
    }
    if (!StateReached(start)) {
        Fail(QStringLiteral("the service %1 did not %2 within %3 seconds")
                 .arg(QString::fromLatin1(kServiceName), start ? QStringLiteral("start") : QStringLiteral("stop"))
                 .arg(kStateWaitMs / 1000));
        return ecStateNotReached;
    }
    std::printf("%s %s\n", kServiceName, start ? "started" : "stopped");
    return ecDone;
}
