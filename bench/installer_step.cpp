// What the installer step adds to an update when no installer is selected: it loads the
// configuration document once more and reads the catalogue. Run by hand:
//   build/bin/bench/installer_step [folder]
// A generated document of about 20 MB with an installer catalogue of 40 entries (none of
// them staged). Timed, medians of 15 runs with min and max, the two taken in turns so a
// loaded machine weighs on both alike: one LoadFromFile of the document by the store (the
// baseline) and RunExternalInstallers with 200 staged files.
#include "SilentReporter.h"
#include "tasks/IUpdateReporter.h"
#include "tasks/RunExternalInstallers.h"
#include "config/TZavConfigExe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figures {
    double median, min, max;
};

Figures Summary(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back()};
}

double TimeMs(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

QByteArray GenerateDocument(int sections, int keys, int installers)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN Version=\"1.1\">\r\n";
    const QByteArray value(150, 'v');
    for (int s = 0; s < sections; ++s) {
        out += "<Section" + QByteArray::number(s) + ">\r\n";
        for (int k = 0; k < keys; ++k)
            out += "<Key" + QByteArray::number(k) + " Id=\"" + QByteArray::number(k) + "\">s" + value + "</Key" +
                   QByteArray::number(k) + ">\r\n";
        out += "</Section" + QByteArray::number(s) + ">\r\n";
    }
    out += "<INSTALL><ExtInstaller Count=\"" + QByteArray::number(installers) + "\">\r\n";
    for (int n = 0; n < installers; ++n) {
        const QByteArray tag = "Install" + QByteArray::number(n);
        out += "<" + tag + "><InstName HVSP=\"ML\"><EN>sSetup " + QByteArray::number(n) + "</EN><DE>sEinrichtung</DE></InstName>"
               "<InstallExe>ssetup" + QByteArray::number(n) + "\\setup.exe</InstallExe><NeedAdmin>bTrue</NeedAdmin>"
               "<Params Count=\"5\">";
        for (int m = 0; m < 5; ++m)
            out += "<Param" + QByteArray::number(m) + " Value=\"/P" + QByteArray::number(m) +
                   "=\" Variable=\"[InstallFolder]\" Condition=\"SELECTMODE=VOLL\"/>";
        out += "</Params></" + tag + ">\r\n";
    }
    out += "</ExtInstaller></INSTALL>\r\n</HALVREN>\r\n";
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/qxbench-XXXXXX") : QString());
    // The access object records a time stamp in the user's registry: keep it out of the home folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp.filePath(QStringLiteral("xdg"))));
    qputenv("QX_MACHINE_REGISTRY", QFile::encodeName(temp.filePath(QStringLiteral("none.ini"))));
    const QString path = temp.filePath(QStringLiteral("Zav.hvk"));
    const QByteArray bytes = GenerateDocument(1000, 120, 40);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 1;
    file.close();
    std::printf("document: %.1f MB, 40 installer entries, none staged\n", bytes.size() / 1e6);

    QStringList staged;
    for (int i = 0; i < 200; ++i)
        staged << QStringLiteral("lib/part%1.so").arg(i);
    SilentReporter reporter;
    bool anyRan = false;
    std::vector<double> loads, steps;
    for (int run = 0; run < 15; ++run) {
        loads.push_back(TimeMs([&] {
            TZavConfigExe config;
            config.LoadFromFile(path, false);
        }));
        steps.push_back(TimeMs([&] { anyRan |= !RunExternalInstallers(path, reporter, staged); }));
    }
    if (anyRan)
        std::printf("unexpected: an installer was selected\n");
    const Figures load = Summary(loads);
    const Figures step = Summary(steps);

    std::printf("load by the store     median %8.1f ms (min %.1f, max %.1f)\n", load.median, load.min, load.max);
    std::printf("installer step        median %8.1f ms (min %.1f, max %.1f)  = %.3fx one load\n", step.median, step.min,
                step.max, step.median / load.median);
    return 0;
}
