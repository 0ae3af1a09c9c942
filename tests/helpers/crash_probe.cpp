// Test helper: a program with the exception report installed that fails on purpose.
//   crash_probe segv|abort|bus    crashes with that signal
//   crash_probe event-exception   a timer's handler throws; the report takes it (silent:
//                                 standard error) and the program ends normally with 0
// The fail log goes to the documents folder of $HOME.
#include "common/HVException.h"
#include "ui/dialogs/ExceptionReport.h"
#include "ui/forms/THVApplication.h"

#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

[[gnu::noinline]] void CrashBySegv()
{
    // A pointer the compiler cannot see to be null, so the write is really made.
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    InstallExceptionReport();
    if (std::strcmp(argv[1], "segv") == 0)
        CrashBySegv();
    if (std::strcmp(argv[1], "abort") == 0)
        std::abort();
    if (std::strcmp(argv[1], "bus") == 0)
        std::raise(SIGBUS);
    if (std::strcmp(argv[1], "event-exception") != 0)
        return 2;

    THVApplication app(argc, argv);
    SetExceptionReportSilent(true);
    QTimer::singleShot(0, [] { throw HVException(QStringLiteral("Fehler im Ereignis")); });
    QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
    return app.exec();
}
