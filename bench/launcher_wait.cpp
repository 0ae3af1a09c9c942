// The cost of waiting for a started program: processor time of this process (all its
// threads) while the launcher waits for a program that runs 5 seconds, as a share of one
// core. Run by hand: build/bin/bench/launcher_wait [seconds]
//
// Compared in the same run:
//   event wait      the launcher as the updater uses it: the worker sleeps on the
//                   program's end, the user-interface thread sleeps until an event comes
//   10 ms ticks     the same with OnProgress set: the worker wakes every 10 ms and hands
//                   an event to the user-interface thread
//   polling loop    10 ms ticks plus a user-interface loop that processes events without
//                   ever sleeping (a literal "while running: process messages")
#include "platform/process/MessageWait.h"
#include "platform/process/THVStartExtPrg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

enum Variant { EventWait, Ticks, Polling };

double MeasureShare(Variant variant, int seconds)
{
    THVStartExtPrg launcher;
    launcher.SetAppPathAndName(QStringLiteral("/bin/sleep"));
    launcher.SetCmdLine(QString::number(seconds));
    launcher.SetWaitOptions(poNoteExit | poForceExit);
    bool running = true;
    long ticks = 0;
    launcher.OnAppFinished = [&](THVStartExtPrg *, uint32_t) { running = false; };
    if (variant != EventWait)
        launcher.OnProgress = [&](THVStartExtPrg *) { ++ticks; };

    const double cpuBefore = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    launcher.Start();
    if (variant == Polling) {
        while (running)
            QCoreApplication::processEvents();
    } else {
        ProcessMessagesWhile([&] { return running; }, -1);
    }
    launcher.Stop();
    const double cpu = CpuSeconds() - cpuBefore;
    const double wallSeconds = double(wall.elapsed()) / 1000.0;
    std::printf("  (%ld progress events, %.3f s processor time in %.3f s)\n", ticks, cpu, wallSeconds);
    return cpu / wallSeconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("waiting for a program that runs %d s, share of one core:\n", seconds);
    const double polling = MeasureShare(Polling, seconds);
    std::printf("polling loop   %7.3f %%\n", polling * 100);
    const double ticks = MeasureShare(Ticks, seconds);
    std::printf("10 ms ticks    %7.3f %%\n", ticks * 100);
    const double events = MeasureShare(EventWait, seconds);
    std::printf("event wait     %7.3f %%  (%.4fx the 10 ms ticks, %.5fx the polling loop)\n", events * 100,
                events / ticks, events / polling);
    return 0;
}
