// The whole update of 2,000 files / 400 MB (half of them replacing older versions) by the
// real updater, run as root (unattended), with a host that ends 2 s after the updater
// starts. Measured in the same run:
//   (a) host downtime: from the host's end to the last file in place (the newest change
//       time among the updated files), beside `cp -r` of the staged tree and beside
//       `rsync -a --backup --backup-dir=backup/progupdate` of it into a copy of the host
//       folder (what an administrator would do by hand);
//   (b) the whole run's wall time, beside another build of the updater (the one before
//       a change) when given;
//   (c) the updater's peak resident memory.
// Beside the downtime it shows the window in which the host's files are mixed: from the
// first updated file in place to the last. QX_BENCH_HOST_MS changes when the host ends
// (default 2000 ms).
// Run by hand:
//   build/bin/bench/update_copy <sample_host> <qxupdater> [<qxupdater to compare>] [work folder]
// (QX_BENCH_ROUNDS sets the number of rounds, default 3.)
// The work folder (default $TMPDIR or /tmp) needs about 3 GB.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kFiles = 2000;
// The updater pauses 2 x 500 ms after the host has ended, whatever it copies.
constexpr double kFixedPauses = 1.0;

void WriteFile(const QString &path, qint64 size, QRandomGenerator &random, int version)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block(1 << 20, '\0');
    while (size > 0) {
        const qint64 n = std::min<qint64>(size, block.size());
        for (qint64 i = 0; i < n; i += 8)
            block[i] = char(random.generate() + version);
        file.write(block.constData(), n);
        size -= n;
    }
}

// 2,000 files of mixed sizes, about 400 MB, in 20 folders; older versions of every second
// file in the host folder.
QStringList MakeTrees(const QString &staging, const QString &host)
{
    QRandomGenerator random(42);
    QStringList files;
    qint64 total = 0;
    for (int i = 0; i < kFiles; ++i) {
        qint64 size;
        if (i % 50 == 0)
            size = 2'000'000 + random.bounded(4'000'000);
        else if (i % 5 == 0)
            size = 100'000 + random.bounded(900'000);
        else
            size = 1'000 + random.bounded(63'000);
        const QString relative = QStringLiteral("dir%1/file%2.bin").arg(i % 20).arg(i);
        WriteFile(staging + '/' + relative, size, random, 2);
        if (i % 2 == 0)
            WriteFile(host + '/' + relative, size / 2 + 1, random, 1);
        files.append(relative);
        total += size;
    }
    std::printf("staged tree: %lld files, %.0f MB\n", qlonglong(files.size()), double(total) / 1e6);
    return files;
}

void Run(const QString &program, const QStringList &arguments)
{
    if (QProcess::execute(program, arguments) != 0)
        qFatal("%s failed", qPrintable(program));
}

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

double TimeCommand(const QString &program, const QStringList &arguments)
{
    Run(QStringLiteral("sync"), {});
    const double start = Now();
    Run(program, arguments);
    return Now() - start;
}

// The oldest and the newest change time (a rename sets it too) among the files below
// folder.
std::pair<double, double> ChangeTimes(const QString &folder, const QStringList &files)
{
    double oldest = 1e300;
    double newest = 0;
    for (const QString &relative : files) {
        struct stat info {};
        if (::lstat(QFile::encodeName(folder + '/' + relative).constData(), &info) == 0) {
            const double changed = double(info.st_ctim.tv_sec) + info.st_ctim.tv_nsec / 1e9;
            oldest = std::min(oldest, changed);
            newest = std::max(newest, changed);
        }
    }
    return {oldest, newest};
}

pid_t Spawn(const QString &program, const QStringList &arguments, const QString &workingFolder = QString())
{
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        storage.push_back(argument.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    const QString previous = QDir::currentPath();
    if (!workingFolder.isEmpty())
        QDir::setCurrent(workingFolder);
    pid_t pid = 0;
    if (posix_spawn(&pid, storage[0].constData(), nullptr, nullptr, argv.data(), environ) != 0)
        qFatal("cannot start %s", qPrintable(program));
    QDir::setCurrent(previous);
    return pid;
}

struct UpdateRun {
    double downtime = 0; // host end to last file in place
    double mixed = 0;    // first file in place to last
    double wall = 0;     // updater start to its end
    double peakMb = 0;
    int exitCode = -1;
};

// One real update: a host that ends hostRunMs after the updater starts, the updater
// staged in staging with its job file.
UpdateRun RunUpdate(const QString &updater, const QString &staging, const QString &host, const QString &sampleHost,
                    const QStringList &files, long hostRunMs)
{
    QFile::copy(sampleHost, host + "/host.exe");
    QFile::setPermissions(host + "/host.exe", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::copy(updater, staging + "/qxupdater");
    QFile::setPermissions(staging + "/qxupdater", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Run(QStringLiteral("sync"), {});

    const pid_t hostPid = Spawn(host + "/host.exe", {"--run-ms", QString::number(hostRunMs)}, host);
    QFile job(staging + "/qx_update.ini");
    job.open(QIODevice::WriteOnly);
    job.write(QStringLiteral("[COMMON]\nORGEXE=%1/host.exe\nPROGID=%2\nLANGUAGE=DE\n").arg(host).arg(hostPid).toUtf8());
    job.close();

    std::atomic<double> hostEnd{0};
    std::thread reaper([&] {
        int status = 0;
        waitpid(hostPid, &status, 0);
        hostEnd = Now();
    });
    UpdateRun run;
    const double start = Now();
    const pid_t updaterPid = Spawn(staging + "/qxupdater", {});
    int status = 0;
    rusage usage{};
    wait4(updaterPid, &status, 0, &usage);
    run.wall = Now() - start;
    reaper.join();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakMb = usage.ru_maxrss / 1024.0;
    const auto [first, last] = ChangeTimes(host, files);
    run.downtime = last - hostEnd;
    run.mixed = last - first;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3 || geteuid() != 0) {
        std::fprintf(stderr, "as root: update_copy <sample_host> <qxupdater> [<qxupdater to compare>] [work folder]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString sampleHost = QString::fromLocal8Bit(argv[1]);
    const QString updater = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString other = argc > 3 ? QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath() : QString();
    const QString base = argc > 4 ? QString::fromLocal8Bit(argv[4]) : qEnvironmentVariable("TMPDIR", "/tmp");
    const QString work = base + QStringLiteral("/qx-bench-update");
    const long hostRunMs = qEnvironmentVariableIsSet("QX_BENCH_HOST_MS") ? qEnvironmentVariableIntValue("QX_BENCH_HOST_MS") : 2000;
    std::printf("the host ends %ld ms after the updater starts\n", hostRunMs);
    QDir(work).removeRecursively();
    const QString pristineStaging = work + "/staging";
    const QString pristineHost = work + "/host";
    const QStringList files = MakeTrees(pristineStaging, pristineHost);
    // Warm the cache for every contestant alike.
    Run("sh", {"-c", "cat \"$0\"/*/* >/dev/null", pristineStaging});

    struct Contestant {
        QString name;
        QString program;
        std::vector<UpdateRun> runs;
    };
    std::vector<Contestant> contestants{{"updater", updater, {}}};
    if (!other.isEmpty())
        contestants.push_back({"compared updater", other, {}});
    std::vector<double> copies;
    std::vector<double> rsyncs;
    // QX_BENCH_ROUNDS: more rounds for a steadier median on a busy machine.
    const int kRounds = qEnvironmentVariableIsSet("QX_BENCH_ROUNDS") ? std::max(1, qEnvironmentVariableIntValue("QX_BENCH_ROUNDS")) : 3;
    for (int round = 0; round < kRounds; ++round) {
        // cp -r of the staged tree, and rsync with backups into a copy of the host folder.
        copies.push_back(TimeCommand("cp", {"-r", pristineStaging, work + "/cp-target"}));
        Run("rm", {"-rf", work + "/cp-target"});
        Run("cp", {"-a", pristineHost, work + "/rsync-host"});
        rsyncs.push_back(TimeCommand("rsync", {"-a", "--backup", "--backup-dir=backup/progupdate", pristineStaging + '/',
                                               work + "/rsync-host/"}));
        Run("rm", {"-rf", work + "/rsync-host"});
        // Each updater on fresh copies, the order alternating between rounds.
        for (size_t i = 0; i < contestants.size(); ++i) {
            Contestant &contestant = contestants[(i + round) % contestants.size()];
            Run("cp", {"-a", pristineStaging, work + "/run-staging"});
            Run("cp", {"-a", pristineHost, work + "/run-host"});
            const UpdateRun run = RunUpdate(contestant.program, work + "/run-staging", work + "/run-host", sampleHost, files, hostRunMs);
            if (run.exitCode != 0)
                qFatal("%s ended with exit code %d", qPrintable(contestant.name), run.exitCode);
            contestant.runs.push_back(run);
            Run("rm", {"-rf", work + "/run-staging", work + "/run-host"});
        }
        std::printf("round %d: cp -r %.2f s, rsync %.2f s", round + 1, copies.back(), rsyncs.back());
        for (const Contestant &contestant : contestants)
            std::printf(", %s: downtime %.2f s (mixed %.2f s), run %.2f s, %.1f MB", qPrintable(contestant.name),
                        contestant.runs.back().downtime, contestant.runs.back().mixed, contestant.runs.back().wall,
                        contestant.runs.back().peakMb);
        std::printf("\n");
    }

    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    auto field = [](const std::vector<UpdateRun> &runs, double UpdateRun::*member) {
        std::vector<double> values;
        for (const UpdateRun &run : runs)
            values.push_back(run.*member);
        return values;
    };
    const double copy = median(copies);
    const double rsync = median(rsyncs);
    std::printf("medians of %d rounds: cp -r %.2f s, rsync %.2f s\n", kRounds, copy, rsync);
    for (const Contestant &contestant : contestants) {
        const double downtime = median(field(contestant.runs, &UpdateRun::downtime));
        const double wall = median(field(contestant.runs, &UpdateRun::wall));
        const double mixed = median(field(contestant.runs, &UpdateRun::mixed));
        const std::vector<double> peaks = field(contestant.runs, &UpdateRun::peakMb);
        const double peak = *std::max_element(peaks.begin(), peaks.end());
        std::printf("%s: downtime %.2f s = %.2fx cp -r, %.2fx rsync; without the fixed %.1f s of pauses %.3f s = "
                    "%.3fx cp -r, %.3fx rsync; files mixed for %.3f s = %.3fx cp -r; run %.2f s; peak resident memory %.1f MB\n",
                    qPrintable(contestant.name), downtime, downtime / copy, downtime / rsync, kFixedPauses,
                    downtime - kFixedPauses, (downtime - kFixedPauses) / copy, (downtime - kFixedPauses) / rsync, mixed,
                    mixed / copy, wall, peak);
    }
    if (contestants.size() == 2) {
        std::printf("downtime: %.3fx the compared updater\n",
                    median(field(contestants[0].runs, &UpdateRun::downtime)) /
                        median(field(contestants[1].runs, &UpdateRun::downtime)));
        std::printf("whole run: %.3fx the compared updater\n",
                    median(field(contestants[0].runs, &UpdateRun::wall)) /
                        median(field(contestants[1].runs, &UpdateRun::wall)));
    }
    QDir(work).removeRecursively();
    return 0;
}
