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
#include <sys/mman.h>

namespace {

// Writes to a page that allows no access: a real fault, which neither the compiler nor
// the sanitizers turn into anything else.
[[gnu::noinline]] void CrashBySegv()
{
    void *page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    volatile int *volatile forbidden = static_cast<int *>(page);
    *forbidden = 1;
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
