// Benchmark of the configuration document (run by hand; every figure is a ratio against
// a baseline measured in the same run, as the median of the runs with the minimum and
// maximum beside it):
//   build/bin/bench/config_store_bench [folder] [runs]
// A generated document of about 20 MB: 100,000 keys in nested sections, each key with
// attributes and a value. Timed:
//   - LoadFromFile beside pugixml's load_file of the same file;
//   - one WriteString outside a bracket (a whole save with the ".~hvk" backup) beside
//     a save of the same safety by pugixml: its own serialisation into a new file in
//     the same folder, fsync, rename over the old file, fsync of the folder;
//   - reading every key once in document order;
//   - reading N keys below one parent, per key, for N = 1,000 to 100,000;
//   - the peak resident memory of a process that loads the document.
// Further modes, used by the benchmark itself or for profiling:
//   config_store_bench --load-rss FILE      load FILE, print the peak RSS in KiB
//   config_store_bench --flat N ROUNDS      only the N-keys reads (for perf)
#include "config/TZavConfigXMLFast.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <pugixml.hpp>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

struct Figure
{
    double median = 0;
    double min = 0;
    double max = 0;
    double cpuMedian = 0; // processor time: what the work itself cost, without the
                          // waits for a processor on a shared machine (nor for the disk)
};

struct Samples
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

Figure Summary(Samples samples)
{
    std::sort(samples.wall.begin(), samples.wall.end());
    std::sort(samples.cpu.begin(), samples.cpu.end());
    const size_t mid = samples.wall.size() / 2;
    return {samples.wall[mid], samples.wall.front(), samples.wall.back(), samples.cpu[mid]};
}

void Time(Samples &samples, const std::function<void()> &work)
{
    QElapsedTimer t;
    const std::clock_t cpu = std::clock();
    t.start();
    work();
    samples.wall.push_back(double(t.nsecsElapsed()) / 1e6);
    samples.cpu.push_back(double(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC);
}

Figure Measure(int runs, const std::function<void()> &work)
{
    Samples samples;
    for (int i = 0; i < runs; ++i)
        Time(samples, work);
    return Summary(samples);
}

// Runs the two in turns, so that both meet the same load of a shared machine.
std::pair<Figure, Figure> MeasureInTurns(int runs, const std::function<void()> &ours, const std::function<void()> &baseline)
{
    Samples a;
    Samples b;
    for (int i = 0; i < runs; ++i) {
        Time(b, baseline);
        Time(a, ours);
    }
    return {Summary(a), Summary(b)};
}

void Report(const char *what, const Figure &ours, const char *baselineName, const Figure &baseline)
{
    std::printf("%-22s %7.1f ms (%.1f-%.1f)  %-24s %7.1f ms (%.1f-%.1f)  ratio %.2f  (processor time %.1f / %.1f ms, ratio %.2f)\n",
                what, ours.median, ours.min, ours.max, baselineName, baseline.median, baseline.min, baseline.max,
                ours.median / baseline.median, ours.cpuMedian, baseline.cpuMedian, ours.cpuMedian / baseline.cpuMedian);
}

QByteArray GenerateDocument(int sections, int groups, int keys, int valueBytes)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN Version=\"1.1\">\r\n";
    const QByteArray value(valueBytes, 'v');
    for (int s = 0; s < sections; ++s) {
        out += "<Section" + QByteArray::number(s) + " Kind=\"section\" Order=\"" + QByteArray::number(s) + "\">\r\n";
        for (int g = 0; g < groups; ++g) {
            out += "<Group" + QByteArray::number(g) + " Count=\"" + QByteArray::number(keys) + "\">\r\n";
            for (int k = 0; k < keys; ++k)
                out += "<Key" + QByteArray::number(k) + " Id=\"" + QByteArray::number(k) + "\" Name=\"key &amp; name\" Type=\"s\">s" + value +
                       "</Key" + QByteArray::number(k) + ">\r\n";
            out += "</Group" + QByteArray::number(g) + ">\r\n";
        }
        out += "</Section" + QByteArray::number(s) + ">\r\n";
    }
    out += "</HALVREN>\r\n";
    return out;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// The baseline save: pugixml's serialisation streamed into a new file beside the
// target, flushed to the disk, renamed over the target, the folder entry flushed.
void PugixmlSafeSave(const pugi::xml_document &doc, const QString &folder, const QString &target)
{
    const QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.pugi.tmp"));
    FILE *file = std::fopen(temp.constData(), "wbx");
    if (!file) {
        std::perror("baseline save");
        return;
    }
    pugi::xml_writer_file writer(file);
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    std::fflush(file);
    ::fsync(fileno(file));
    std::fclose(file);
    ::rename(temp.constData(), QFile::encodeName(target).constData());
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
}

// The high-water mark of this process's resident memory (VmHWM; getrusage's figure
// would carry over the parent's from before the exec).
long PeakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Per-key times of reading N keys below one parent: in reverse document order (a lookup
// that scanned siblings would show its cost there) and in a shuffled order (every
// lookup goes to the name index, and every key's data lies elsewhere in memory).
void FlatReads(const QString &folder, int count, int rounds)
{
    const QString flat = folder + QStringLiteral("/flat%1.xml").arg(count);
    WriteFile(flat, GenerateDocument(1, 1, count, 20));
    TZavConfigXMLFast doc;
    doc.LoadFromFile(flat);
    QStringList keys;
    for (int k = 0; k < count; ++k)
        keys.append(QStringLiteral("Section0\\Group0\\Key%1").arg(k));
    std::reverse(keys.begin(), keys.end());
    QStringList shuffled = keys;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20070301));
    for (const auto &[order, list] : {std::pair{"reverse", &keys}, std::pair{"shuffled", &shuffled}}) {
        const Figure f = Measure(rounds, [&] {
            for (const QString &key : std::as_const(*list))
                (void)doc.ReadString(key, QString());
        });
        std::printf("N=%6d keys below one parent, %-8s: %.3f us per key (%.3f-%.3f), processor time %.3f us\n", count,
                    order, f.median * 1000 / count, f.min * 1000 / count, f.max * 1000 / count, f.cpuMedian * 1000 / count);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--load-rss") == 0) {
        const long before = PeakRssKiB();
        TZavConfigXMLFast config;
        config.LoadFromFile(QString::fromLocal8Bit(argv[2]));
        std::printf("%ld %ld\n", before, PeakRssKiB());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--flat") == 0) {
        QTemporaryDir temp;
        FlatReads(temp.path(), std::atoi(argv[2]), std::atoi(argv[3]));
        return 0;
    }

    QTemporaryDir temp(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/qxbench-XXXXXX") : QString());
    const int runs = argc > 2 ? std::max(5, std::atoi(argv[2])) : 7;
    const QString path = temp.filePath(QStringLiteral("Bench.hvk"));
    const QString pugiPath = temp.filePath(QStringLiteral("pugi.xml"));
    const QByteArray bytes = GenerateDocument(100, 10, 100, 150);
    WriteFile(path, bytes);
    WriteFile(pugiPath, bytes);
    std::printf("document: %.1f MB, 100000 keys in 100 sections x 10 groups; median of %d runs (min-max)\n",
                bytes.size() / 1e6, runs);

    // Loading.
    TZavConfigXMLFast config;
    const auto [ourLoad, pugiLoad] = MeasureInTurns(
        runs, [&] { config.LoadFromFile(path); },
        [&] {
            pugi::xml_document doc;
            doc.load_file(QFile::encodeName(path).constData());
        });
    Report("LoadFromFile", ourLoad, "pugixml load_file", pugiLoad);

    // A whole save: one WriteString outside a bracket, backup included.
    pugi::xml_document pugiDoc;
    pugiDoc.load_file(QFile::encodeName(pugiPath).constData(), pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments);
    int n = 0;
    const auto [ourSave, pugiSave] = MeasureInTurns(
        runs, [&] { config.WriteString(QStringLiteral("Section5\\Group5\\Key5"), QString::number(++n)); },
        [&] { PugixmlSafeSave(pugiDoc, temp.path(), pugiPath); });
    Report("WriteString+save", ourSave, "pugixml safe save", pugiSave);
    const auto [serialise, pugiSerialise] = MeasureInTurns(
        runs, [&] { (void)config.SerializedContent(); },
        [&] {
            struct Collect : pugi::xml_writer
            {
                std::string text;
                void write(const void *data, size_t size) override { text.append(static_cast<const char *>(data), size); }
            } collect;
            pugiDoc.save(collect, "", pugi::format_raw, pugi::encoding_utf8);
        });
    Report("  serialising to memory", serialise, "pugixml save to memory", pugiSerialise);

    // Reading every key once, in document order.
    QStringList keys;
    config.ReadAllSubKeys(QString(), keys);
    const Figure readAll = Measure(runs, [&] {
        for (const QString &key : std::as_const(keys))
            (void)config.ReadString(key, QString());
    });
    std::printf("read all %lld keys    %7.1f ms (%.1f-%.1f), %.2f us per key (processor time %.2f us)\n",
                (long long)keys.size(), readAll.median, readAll.min, readAll.max, readAll.median * 1000 / keys.size(),
                readAll.cpuMedian * 1000 / keys.size());

    // N keys below one parent: time per key should not grow with N.
    for (int count : {1000, 10000, 100000})
        FlatReads(temp.path(), count, runs);

    // Peak resident memory of a process that loads the document (the process's own
    // size before the load beside it).
    QProcess probe;
    probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load-rss"), path});
    probe.waitForFinished(120000);
    const QList<QByteArray> rss = probe.readAllStandardOutput().trimmed().split(' ');
    if (rss.size() == 2) {
        const double before = rss[0].toDouble() / 1024;
        const double peak = rss[1].toDouble() / 1024;
        std::printf("peak RSS loading %.1f MB: %.1f MiB (%.1f before the load; %.2f x the file, %.2f x counting only the load)\n",
                    bytes.size() / 1e6, peak, before, peak * 1048576 / bytes.size(), (peak - before) * 1048576 / bytes.size());
    }
    return 0;
}
