// Translates every marked text of the program (the German sources of the shipped German
// plugin) with both shipped plugins loaded, beside a QHash lookup of the same number of
// prebuilt strings (the floor: one hash lookup per text). The entry map is built before
// the clock starts, as it is once per run of the program. Also measures the plugin
// manager's start-up: finding and loading both plugins. Times are CPU times, best of
// five runs.
//
// Usage: Translation_bench [plugin-folder]   (default: the folder above this program,
// build/bin, where the build puts lang_de.DLL and lang_en.DLL)
#include "text/translation/THVLPlugin.h"
#include "text/translation/THVLPluginManager.h"
#include "text/translation/Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kRounds = 2000;
constexpr int kRuns = 5;
constexpr int kStartups = 50;

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

template <typename Work>
double Best(Work work)
{
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        const double start = CpuSeconds();
        work();
        best = std::min(best, CpuSeconds() - start);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();

    THVLPluginManager manager;
    manager.Folder = folder;
    RegisterLanguagePluginManager(&manager);
    if (!manager.HasLanguage(QStringLiteral("DE")) || !manager.HasLanguage(QStringLiteral("EN"))) {
        std::fprintf(stderr, "lang_de.DLL and lang_en.DLL not found in %s\n", qPrintable(folder));
        return 1;
    }
    // The program's literals: "!!" + each German source, as UTF-8 bytes.
    const THVLPlugin *german = nullptr;
    for (int i = 0; i < manager.Count(); ++i)
        if (manager.GetPlugin(i).LanguageCode() == QLatin1String("DE"))
            german = &manager.GetPlugin(i);
    std::vector<QByteArray> literals;
    QHash<QString, QString> floorTable;
    std::vector<QString> floorKeys;
    manager.FindEntry(QString(), QString()); // builds the entry map
    for (int n = 1; n <= german->MaxEntry(); ++n) {
        const QString source = german->ResourceText(manager.Offset + n);
        literals.push_back("!!" + source.toUtf8());
        floorTable.insert(source, manager.GetText(QStringLiteral("EN"), n));
        floorKeys.push_back(source);
    }
    SetLanguage(QStringLiteral("EN"));

    qsizetype sink = 0;
    const double translate = Best([&] {
        for (int round = 0; round < kRounds; ++round)
            for (const QByteArray &literal : literals)
                sink += TranslateText(literal.constData()).size();
    });
    const double floor = Best([&] {
        for (int round = 0; round < kRounds; ++round)
            for (const QString &key : floorKeys)
                sink += floorTable.value(key).size();
    });
    const double startup = Best([&] {
        for (int i = 0; i < kStartups; ++i) {
            THVLPluginManager fresh;
            fresh.Folder = folder;
            fresh.LoadPlugins();
            sink += fresh.Count();
        }
    }) / kStartups;
    RegisterLanguagePluginManager(nullptr);

    const double lookups = double(kRounds) * double(literals.size());
    std::printf("marked texts: %zu, translated %d times each\n", literals.size(), kRounds);
    std::printf("TranslateText:     %8.1f ns per text\n", translate / lookups * 1e9);
    std::printf("QHash lookup:      %8.1f ns per text (floor)\n", floor / lookups * 1e9);
    std::printf("ratio:             %8.2f (aim: at most 3)\n", translate / floor);
    std::printf("plugin start-up:   %8.3f ms for both plugins (aim: under 5 ms)\n", startup * 1e3);
    return sink == 42 ? 2 : 0;
}
