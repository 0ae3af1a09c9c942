// Test helper: runs one program through THVStartExtPrg with administrator rights
// required and waits for it (poNoteExit | poForceExit), printing each event on a line:
//   started | error <code> <message> | finished <code>
// Used to see the launcher refuse a start for a user without those rights.
//   launcher_probe PROGRAM [PARAMETERS]
#include "platform/process/THVStartExtPrg.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 64;
    THVStartExtPrg launcher;
    launcher.SetAppPathAndName(QString::fromLocal8Bit(argv[1]));
    if (argc >= 3)
        launcher.SetCmdLine(QString::fromLocal8Bit(argv[2]));
    launcher.SetNeedAdmin(true);
    launcher.SetWaitOptions(poNoteExit | poForceExit);
    launcher.OnAppStarted = [](THVStartExtPrg *) { std::printf("started\n"); };
    launcher.OnError = [](THVStartExtPrg *, uint32_t code, const QString &message) {
        std::printf("error %u %s\n", code, message.toUtf8().constData());
    };
    launcher.OnAppFinished = [](THVStartExtPrg *, uint32_t code) {
        std::printf("finished %u\n", code);
        std::fflush(stdout);
        QCoreApplication::quit();
    };
    launcher.Start();
    // A bound for a launcher that never reports its end.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(2); });
    return app.exec();
}
