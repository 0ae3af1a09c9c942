// Benchmark of the configuration refresh (run by hand; reports ratios against the store
// measured in the same run):
//   build/bin/bench/refresh_configuration_bench [folder [copy]]
// With copy, the document as the refresh with the update record left it is copied there,
// to compare the bytes two builds write (the plugin files are the same in every run).
// A generated host document of about 20 MB with 1,000 registered plugins, of which 100
// are staged with a program file of 1 MB each. Timed: the whole refresh with the update
// record (load, plugin registration with the CRC-32 of every staged plugin file, update
// list, date, seal, save) beside one load plus one save of the same document by the store
// (the floor no refresh can beat). Parts of the refresh are timed alone to show where the
// time goes. Median of the runs, with the fastest and slowest beside it.
#include "config/TZavConfigExe.h"
#include "platform/files/FileQueries.h"
#include "SilentReporter.h"
#include "tasks/IUpdateReporter.h"
#include "tasks/RefreshConfiguration.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr int kPlugins = 1000;
constexpr int kStagedEvery = 10;        // every tenth plugin is staged: 100 files
constexpr qsizetype kPluginFileBytes = 1 << 20;

struct Timing
{
    double median = 0;
    double min = 0;
    double max = 0;
};

Timing Measure(const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

void Print(const char *what, const Timing &t, const Timing &floor)
{
    std::printf("%-44s %8.1f ms (%6.1f .. %6.1f)   ratio %.2f\n", what, t.median, t.min, t.max, t.median / floor.median);
}

// Security with the registered plugins (name, identifier, a few Java values), the
// update list, and bulk sections that bring the document to about 20 MB.
QByteArray GenerateDocument()
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN Version=\"1.1\">\r\n";
    out += "<TARVIK>\r\n<Update>\r\n<UpdateList>l";
    for (int u = 1; u <= 200; ++u)
        out += (u > 1 ? "|s" : "s") + QByteArray::number(u);
    out += "</UpdateList>\r\n</Update>\r\n</TARVIK>\r\n";
    out += "<Security>\r\n<Plugin Count=\"" + QByteArray::number(kPlugins) + "\">\r\n";
    for (int p = 1; p <= kPlugins; ++p) {
        const QByteArray n = QByteArray::number(p);
        out += "<Plug" + n + ">\r\n<PluginName>sPlugin" + n + "</PluginName>\r\n"
               "<PluginID>s00000000000000000000000000000000</PluginID>\r\n"
               "<JavaViewerPlugin>\r\n<Version>s1.0." + n + "</Version>\r\n<Vendor>sParts &amp; Co</Vendor>\r\n"
               "</JavaViewerPlugin>\r\n</Plug" + n + ">\r\n";
    }
    out += "</Plugin>\r\n<CatalogLastUpdateDate>s20000101</CatalogLastUpdateDate>\r\n</Security>\r\n";
    const QByteArray value(150, 'v');
    for (int s = 0; s < 114; ++s) {
        out += "<Section" + QByteArray::number(s) + " Kind=\"section\">\r\n";
        for (int g = 0; g < 10; ++g) {
            out += "<Group" + QByteArray::number(g) + ">\r\n";
            for (int k = 0; k < 100; ++k)
                out += "<Key" + QByteArray::number(k) + " Id=\"" + QByteArray::number(k) + "\">s" + value + "</Key" +
                       QByteArray::number(k) + ">\r\n";
            out += "</Group" + QByteArray::number(g) + ">\r\n";
        }
        out += "</Section" + QByteArray::number(s) + ">\r\n";
    }
    out += "</HALVREN>\r\n";
    return out;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/qxbench-XXXXXX") : QString());
    const QString host = temp.filePath(QStringLiteral("host"));
    const QString stage = temp.filePath(QStringLiteral("stage"));
    QDir().mkpath(host);
    QDir().mkpath(stage);
    const QString document = host + QStringLiteral("/Zav.hvk");
    const QByteArray bytes = GenerateDocument();
    if (!WriteFile(document, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(document));
        return 1;
    }

    QStringList staged;
    QByteArray content(kPluginFileBytes, '\0');
    QRandomGenerator random(kPlugins); // a fixed seed: the same files, and so the same document, in every run
    for (int p = 1; p <= kPlugins; p += kStagedEvery) {
        random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        const QString name = QStringLiteral("Plugin%1.so").arg(p);
        if (!WriteFile(stage + '/' + name, content) || !WriteFile(host + '/' + name, content))
            return 1;
        staged.append(name);
    }
    std::printf("document: %.1f MB, %d registered plugins; %lld staged plugin files of %lld KB\n", bytes.size() / 1e6,
                kPlugins, (long long)staged.size(), (long long)kPluginFileBytes / 1024);

    const Timing floor = Measure([&] {
        TZavConfigExe config;
        config.LoadFromFile(document, true);
        config.WriteString(QStringLiteral("TARVIK\\Probe"), QStringLiteral("x"));
    });
    std::printf("%-44s %8.1f ms (%6.1f .. %6.1f)\n", "floor: LoadFromFile + one save", floor.median, floor.min, floor.max);

    const RefreshSettings settings{.configurationFile = document,
                                   .hostProgram = host + QStringLiteral("/catalog"),
                                   .stagingFolder = stage,
                                   .updateNumber = QStringLiteral("201")};
    SilentReporter reporter;
    Print("refresh with update record",
          Measure([&] { RefreshConfiguration(settings, reporter, staged, RefreshStep::RenewPluginsAndRecordUpdate); }),
          floor);
    if (argc > 2) {
        const QString copy = QString::fromLocal8Bit(argv[2]);
        QFile::remove(copy);
        if (!QFile::copy(document, copy))
            std::fprintf(stderr, "cannot copy the document to %s\n", argv[2]);
    }
    Print("refresh without update record",
          Measure([&] { RefreshConfiguration(settings, reporter, staged, RefreshStep::RenewPlugins); }), floor);

    std::printf("parts:\n");
    Print("  refresh with update record, nothing staged",
          Measure([&] { RefreshConfiguration(settings, reporter, {}, RefreshStep::RenewPluginsAndRecordUpdate); }),
          floor);
    Print("  CRC-32 of the staged plugin files", Measure([&] {
              for (const QString &name : std::as_const(staged))
                  (void)FileCRC32(host + '/' + name);
          }),
          floor);
    TZavConfigExe config;
    config.LoadFromFile(document, true);
    Print("  LoadFromFile", Measure([&] { config.LoadFromFile(document, true); }), floor);
    Print("  reload, as BeginUpdate does", Measure([&] { config.ReloadDocument(); }), floor);
    config.BeginUpdate();
    Print("  WriteSeal of Security", Measure([&] {
              config.WriteSeal(QStringLiteral("Security"), QStringLiteral("Security\\Pruefsumme"));
          }),
          floor);
    Print("    of which the Pruefsumme seal text+cipher", Measure([&] { (void)config.ComputeSeal(QStringLiteral("Security"), 0); }), floor);
    Print("    of which the PruefsummeINET seal", Measure([&] { (void)config.ComputeSeal(QStringLiteral("Security"), 1); }), floor);
    config.EndUpdate();
    return 0;
}
