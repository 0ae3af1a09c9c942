// What the confined copy costs against CopyFileContents: 10,000 files of 4 KB copied
// into an empty folder by each, five times in alternation, and the ratio of the medians.
// Run by hand:
//   build/bin/bench/CopyFileBeneath_bench [folder]   (default: the temporary folder)
#include "platform/files/CopyFileBeneath.h"
#include "platform/files/FileChanges.h"
#include "platform/system/FolderHandle.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kFiles = 10000;
constexpr int kFileSize = 4096;
constexpr int kRuns = 5;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/beneathbench-XXXXXX") : QString());
    const QString source = root.filePath(QStringLiteral("source"));
    const QString target = root.filePath(QStringLiteral("target"));
    QDir().mkpath(source);
    QStringList names;
    QByteArray block(kFileSize, Qt::Uninitialized);
    for (int i = 0; i < kFiles; ++i) {
        QRandomGenerator(i).fillRange(reinterpret_cast<quint32 *>(block.data()), kFileSize / 4);
        names.append(QStringLiteral("f%1.dll").arg(i));
        QFile file(source + QLatin1Char('/') + names.last());
        file.open(QIODevice::WriteOnly);
        file.write(block);
    }

    // Each run starts from an empty target with no dirty pages of earlier runs pending.
    auto clean = [&] {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        QProcess::execute(QStringLiteral("sync"), {});
    };
    const std::function<void()> byPath = [&] {
        for (const QString &name : std::as_const(names))
            CopyFileContents(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name);
    };
    const std::function<void()> beneath = [&] {
        FolderHandle from;
        FolderHandle to;
        from.Open(source);
        to.Open(target);
        for (const QString &name : std::as_const(names))
            CopyFileBeneath(from, name, to, name);
    };

    std::vector<double> byPathMs;
    std::vector<double> beneathMs;
    for (int run = 0; run < kRuns; ++run) {
        // Alternate which goes first, so that neither profits from going second.
        for (int which = 0; which < 2; ++which) {
            const bool first = (run + which) % 2 == 0;
            clean();
            QElapsedTimer timer;
            timer.start();
            (first ? byPath : beneath)();
            (first ? byPathMs : beneathMs).push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    const double baseline = Median(byPathMs);
    const double confined = Median(beneathMs);
    std::printf("%d files of %d bytes, median of %d: CopyFileContents %8.1f ms, CopyFileBeneath %8.1f ms, ratio %.2f\n",
                kFiles, kFileSize, kRuns, baseline, confined, confined / baseline);
    return 0;
}
