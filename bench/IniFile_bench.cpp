// Loads a 52.8 MB INI document of 1,000 sections with 1,000 keys each and reads every
// key in file order, beside the time std::getline needs to read the same file line by
// line (the I/O floor), measured in the same run. Each figure is a ratio to that run's
// floor; the report gives the median of the runs with the smallest and largest ratio
// beside it, so the noise of the machine shows. Times are CPU times.
//
// Also compares the cost of a key read in the first and in the last sections, which
// must not grow with the section's position, and reports the peak resident memory of
// the process after the first load (before any section is read) and after the first
// full read.
//
// Usage: IniFile_bench [folder] [runs]   (default: a temporary folder, 7 runs)
#include "text/ini/TBigIniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kSections = 1000;
constexpr int kKeys = 1000;
constexpr int kDefaultRuns = 7;

// CPU time of the process (single-threaded here): on a shared, loaded machine it
// varies far less than wall time, and the floor is measured the same way.
double Now()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Peak resident memory of the process so far, in MB.
double PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QString SectionName(int s)
{
    return QStringLiteral("Section%1").arg(s, 4, 10, QLatin1Char('0'));
}

QString KeyName(int k)
{
    return QStringLiteral("Key%1").arg(k, 4, 10, QLatin1Char('0'));
}

void Generate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
        std::exit(1);
    }
    QByteArray chunk;
    for (int s = 0; s < kSections; ++s) {
        chunk = "[" + SectionName(s).toLatin1() + "]\r\n";
        for (int k = 0; k < kKeys; ++k)
            chunk += KeyName(k).toLatin1() + "=value of section " + QByteArray::number(s) + " key "
                     + QByteArray::number(k) + " abcdefghijklmn\r\n";
        file.write(chunk);
    }
}

double GetlineFloor(const QString &path)
{
    const double start = Now();
    std::ifstream in(path.toStdString());
    std::string line;
    size_t bytes = 0;
    while (std::getline(in, line))
        bytes += line.size();
    const double seconds = Now() - start;
    if (bytes == 0)
        std::exit(1);
    return seconds;
}

struct Ratios
{
    std::vector<double> values;
    void Add(double value) { values.push_back(value); }
    void Print(const char *what) const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        std::printf("%-26s median %5.2f x floor   (min %5.2f, max %5.2f)\n", what, sorted[sorted.size() / 2],
                    sorted.front(), sorted.back());
    }
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultRuns;
    const QString path = QDir(folder).filePath(QStringLiteral("bench.ini"));
    Generate(path);
    const double fileMb = double(QFile(path).size()) / (1024.0 * 1024.0);
    std::printf("document: %s, %.1f MB, %d runs\n", qPrintable(path), double(QFile(path).size()) / 1e6, runs);

    std::vector<QString> sections, keys;
    for (int s = 0; s < kSections; ++s)
        sections.push_back(SectionName(s));
    for (int k = 0; k < kKeys; ++k)
        keys.push_back(KeyName(k));

    const double rssBefore = PeakRssMb();
    double rssLoaded = 0, rssRead = 0;
    Ratios load, read, total;
    std::vector<double> floors, firstLast;
    size_t checksum = 0;
    for (int run = 0; run < runs; ++run) {
        const double floor = GetlineFloor(path);
        floors.push_back(floor);

        double start = Now();
        TBigIniFile ini(path, false);
        const double loaded = Now() - start;
        if (run == 0)
            rssLoaded = PeakRssMb();

        start = Now();
        double first = 0, last = 0; // key reads in sections 1-10 and 991-1000
        for (int s = 0; s < kSections; ++s) {
            const double sectionStart = Now();
            for (int k = 0; k < kKeys; ++k)
                checksum += size_t(ini.ReadString(sections[size_t(s)], keys[size_t(k)], QString()).size());
            if (s < 10)
                first += Now() - sectionStart;
            else if (s >= kSections - 10)
                last += Now() - sectionStart;
        }
        const double readAll = Now() - start;
        if (run == 0)
            rssRead = PeakRssMb();

        load.Add(loaded / floor);
        read.Add(readAll / floor);
        total.Add((loaded + readAll) / floor);
        firstLast.push_back(last / first);
    }

    std::sort(floors.begin(), floors.end());
    std::sort(firstLast.begin(), firstLast.end());
    std::printf("getline floor:             median %5.1f ms  (min %5.1f, max %5.1f)\n", floors[floors.size() / 2] * 1e3,
                floors.front() * 1e3, floors.back() * 1e3);
    load.Print("load:");
    read.Print("read every key:");
    total.Print("load + read:");
    std::printf("key reads, sections 991-1000 / 1-10: median %.2f (min %.2f, max %.2f)\n",
                firstLast[firstLast.size() / 2], firstLast.front(), firstLast.back());
    std::printf("peak RSS: %.1f MB before loading, %.1f MB after the first load (%.2f x the file), "
                "%.1f MB after reading every key (%.2f x)\n",
                rssBefore, rssLoaded, rssLoaded / fileMb, rssRead, rssRead / fileMb);
    std::printf("(checksum %zu)\n", checksum);
    return 0;
}
