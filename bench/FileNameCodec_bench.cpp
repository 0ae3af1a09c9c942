// The file name codec against Qt's own file name conversion (which loses bytes that are
// no UTF-8), on ASCII paths, UTF-8 paths and paths holding such bytes. Run by hand:
//   build/bin/bench/FileNameCodec_bench
#include "platform/system/FileNameCodec.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <cstdio>

namespace {

// Each Measure result is the round's total time divided by kPaths, so every figure is nanoseconds
// per path.
constexpr int kPaths = 200000;
constexpr int kRounds = 5;

QList<QByteArray> NativePaths(const QByteArray &name)
{
    QList<QByteArray> paths;
    for (int i = 0; i < kPaths; ++i)
        paths.append("/opt/halvren/catalog/program/lib/sub" + QByteArray::number(i % 97) + '/' + name
                     + QByteArray::number(i) + ".dll");
    return paths;
}

// Best of kRounds, in nanoseconds per path.
template <typename Body>
double Measure(Body body)
{
    // Starts far above any real time so that the first round always sets best.
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        body();
        best = std::min(best, double(timer.nsecsElapsed()) / kPaths);
    }
    return best;
}

} // namespace

int main()
{
    const struct
    {
        const char *name;
        QByteArray fileName;
    } kinds[] = {{"ascii", "plain"}, {"utf-8", "gr\xC3\xBC\xC3\x9F"}, {"latin-1 bytes", "gr\xFC\xDF"}};
    std::printf("%-14s %12s %12s %7s %12s %12s %7s\n", "paths", "decode ns", "Qt ns", "ratio", "encode ns", "Qt ns",
                "ratio");
    for (const auto &kind : kinds) {
        const QList<QByteArray> native = NativePaths(kind.fileName);
        // Decoded once before any timing, so that both encoders get the same texts and the encode
        // figures hold no decoding.
        QList<QString> texts;
        for (const QByteArray &path : native)
            texts.append(FileNameFromBytes(path));
        // Every loop adds its sizes here, and the test below reads the sum, so the compiler cannot
        // drop the timed loops as unused work.
        qsizetype sink = 0;
        const double decode = Measure([&] {
            for (const QByteArray &path : native)
                sink += FileNameFromBytes(path).size();
        });
        const double qtDecode = Measure([&] {
            for (const QByteArray &path : native)
                sink += QFile::decodeName(path).size();
        });
        const double encode = Measure([&] {
            QByteArray bytes;
            // One buffer is reused across calls; a failed conversion adds 0.
            for (const QString &text : texts)
                sink += FileNameToBytes(text, bytes) ? bytes.size() : 0;
        });
        const double qtEncode = Measure([&] {
            for (const QString &text : texts)
                sink += QFile::encodeName(text).size();
        });
        // A ratio below 1 means the codec was faster than Qt's conversion.
        std::printf("%-14s %12.1f %12.1f %7.2f %12.1f %12.1f %7.2f\n", kind.name, decode, qtDecode, decode / qtDecode,
                    encode, qtEncode, encode / qtEncode);
        if (sink == 42)
            std::puts("");
    }
    return 0;
}
