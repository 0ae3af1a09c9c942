// The whole unattended update at scale, beside what an administrator would type for the
// same replace-with-backup work made durable: `rsync -a --backup --backup-dir=...` of the
// same staged tree into a copy of the same host folder, followed by `sync --file-system`
// of the host folder (the updater's one syncfs; a plain sync would also wait for other
// programs' writes on other file systems).
//
// The tree: 4 KB files in folders of 100, every second one replacing an existing host file
// (older content of another length), plus what a release stages beside them: the updater
// itself (debug sections stripped, as the package ships it), its language plugins and the
// job file. The host has already ended: PROGID names a process that is gone. The updater
// runs as root with no display, the way the service starts it; rsync gets byte-identical
// copies of both trees. Every contestant starts on fresh copies, after a `sync`, with the
// page cache warm; the order of the contestants changes from round to round.
//
// Reported per size, each figure the median of the rounds with its minimum and maximum:
//   - the updater's whole run (exec to exit, wait4) less the pauses it must make (below),
//     and that per staged file;
//   - rsync + sync over the same trees in the same round, and the ratio of the two
//     (computed per round, so both sides of a ratio saw the same machine state);
//   - the same with --remove-source-files, which deletes the staged files as the
//     updater's clean-up does, and the ratio to that;
//   - the updater's peak resident memory (ru_maxrss of the child);
//   - with --compare, the same for a second build (the one before a change) and the ratio
//     of the two updaters.
//
// The pauses the updater must make whatever it copies, taken off its wall time (their
// nominal lengths; a pause that processes window messages may run a little longer, which
// then counts as the updater's own cost):
//   - the start timer: the update begins about 100 ms after the window is shown;
//   - the settle pause after the service step, 500 ms, also when no service was stopped;
//   - the host wait's first pass, 5 ms, before it sees that the host has gone;
//   - 500 ms before and 500 ms after the line "the application has ended, starting".
//
// Needs rsync (apt-get install rsync) and strip (binutils). Run by hand, as root:
//   build/bin/bench/update_scale [--runs N] [--work FOLDER] [--compare OTHER_QXUPDATER]
//                                QXUPDATER [STAGED_FILES...]
//   build/bin/bench/update_scale --prepare FOLDER QXUPDATER STAGED_FILES
// (the second form only makes one ready tree, to run the updater by hand under strace or
// perf)
// STAGED_FILES defaults to 1000 10000 50000; --runs to 5; the work folder ($TMPDIR or /tmp)
// needs room for four copies of the largest tree (50,000 files: about 1 GB).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct PrescribedPause {
    const char *what;
    double seconds;
};

constexpr PrescribedPause kPauses[] = {
    {"start timer", 0.100},
    {"settle after the service step", 0.500},
    {"first pass of the host wait", 0.005},
    {"settle before the host-ended line", 0.500},
    {"settle after the host-ended line", 0.500},
};

double PausesTotal()
{
    double total = 0;
    for (const PrescribedPause &pause : kPauses)
        total += pause.seconds;
    return total;
}

constexpr int kFileBytes = 4096;
constexpr int kFilesPerFolder = 100;

struct Options {
    int runs = 5;
    QString work;
    QString updater;
    QString compare;
    std::vector<int> sizes;
    QString runtime; // XDG_RUNTIME_DIR of the updater runs
    QString prepare; // only make one ready tree there, for strace or perf by hand
};

[[noreturn]] void Usage()
{
    std::fprintf(stderr, "as root: update_scale [--runs N] [--work FOLDER] [--compare OTHER_QXUPDATER] QXUPDATER "
                         "[STAGED_FILES...]\n"
                         "         update_scale --prepare FOLDER QXUPDATER STAGED_FILES\n");
    std::exit(2);
}

Options ParseOptions(const QStringList &arguments)
{
    Options options;
    options.work = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                Usage();
            return arguments.at(++i);
        };
        if (argument == QLatin1String("--runs"))
            options.runs = value().toInt();
        else if (argument == QLatin1String("--work"))
            options.work = value();
        else if (argument == QLatin1String("--prepare"))
            options.prepare = QFileInfo(value()).absoluteFilePath();
        else if (argument == QLatin1String("--compare"))
            options.compare = QFileInfo(value()).absoluteFilePath();
        else if (options.updater.isEmpty())
            options.updater = QFileInfo(argument).absoluteFilePath();
        else
            options.sizes.push_back(argument.toInt());
    }
    if (options.sizes.empty())
        options.sizes = {1000, 10000, 50000};
    // A median needs rounds on both sides of it.
    if (options.updater.isEmpty() || options.runs < 1 ||
        std::any_of(options.sizes.begin(), options.sizes.end(), [](int n) { return n <= 0; }))
        Usage();
    return options;
}

void Run(const QString &program, const QStringList &arguments)
{
    if (QProcess::execute(program, arguments) != 0)
        qFatal("%s %s failed", qPrintable(program), qPrintable(arguments.join(' ')));
}

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QString Relative(int i)
{
    return QStringLiteral("dir%1/file%2.bin").arg(i / kFilesPerFolder, 4, 10, QLatin1Char('0')).arg(i);
}

QByteArray Content(int i, char version, int size)
{
    QByteArray bytes(size, version);
    const QByteArray name = Relative(i).toUtf8();
    bytes.replace(0, name.size(), name);
    return bytes;
}

// The pristine trees of one size: the staged files with the release's program files, and
// the host folder with its (ended) host program and the older versions.
void MakeTrees(const QString &staging, const QString &host, int files, const QString &updater)
{
    QDir().mkpath(staging);
    QDir().mkpath(host);
    for (int i = 0; i < files; ++i) {
        if (i % kFilesPerFolder == 0) {
            QDir(staging).mkpath(Relative(i).section('/', 0, 0));
            QDir(host).mkpath(Relative(i).section('/', 0, 0));
        }
        WriteFile(staging + '/' + Relative(i), Content(i, 'n', kFileBytes));
        if (i % 2 == 0)
            WriteFile(host + '/' + Relative(i), Content(i, 'o', kFileBytes / 2));
    }
    WriteFile(host + QStringLiteral("/host.exe"), QByteArray("the host program, ended"));
    // The updater as the package ships it: without debug sections (they are tens of MB
    // that no release stages).
    const QString staged = staging + QStringLiteral("/qxupdater");
    if (QProcess::execute(QStringLiteral("strip"), {QStringLiteral("--strip-debug"), QStringLiteral("-o"), staged, updater}) != 0) {
        std::fprintf(stderr, "strip failed or is missing: staging the updater as built\n");
        QFile::remove(staged);
        if (!QFile::copy(updater, staged))
            qFatal("cannot copy %s", qPrintable(updater));
    }
    QFile::setPermissions(staged, QFile::permissions(updater));
    const QDir programFolder = QFileInfo(updater).absoluteDir();
    for (const QString &plugin : programFolder.entryList({QStringLiteral("lang_*.DLL")}, QDir::Files))
        QFile::copy(programFolder.filePath(plugin), staging + '/' + plugin);
    // Trust of a root run: nothing the run copies may be writable by group or others.
    Run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("go-w"), staging, host});
}

// A process identifier that no process has any more: the host has ended.
pid_t EndedProcess()
{
    pid_t pid = 0;
    char *argv[] = {const_cast<char *>("true"), nullptr};
    if (posix_spawnp(&pid, "true", nullptr, nullptr, argv, environ) != 0)
        qFatal("cannot start true");
    waitpid(pid, nullptr, 0);
    return pid;
}

void WriteJob(const QString &staging, const QString &host)
{
    const QString job = QStringLiteral("[COMMON]\r\nORGEXECAPTION=Testkatalog\r\nORGEXE=%1/host.exe\r\nORGPARAM=\r\n"
                                       "USEHVK=%1/Zav.hvk\r\nLANGUAGE=DE\r\nPROGID=%2\r\nUPDATENR=7\r\n")
                            .arg(host)
                            .arg(EndedProcess());
    WriteFile(staging + QStringLiteral("/qx_update.ini"), job.toUtf8());
    QFile::setPermissions(staging + QStringLiteral("/qx_update.ini"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

void FreshCopies(const QString &pristine, const QString &work, const QString &updater)
{
    QDir().mkpath(work);
    Run(QStringLiteral("cp"), {QStringLiteral("-a"), pristine + QStringLiteral("/staging"), work + QStringLiteral("/staging")});
    Run(QStringLiteral("cp"), {QStringLiteral("-a"), pristine + QStringLiteral("/host"), work + QStringLiteral("/host")});
    if (!updater.isEmpty()) {
        // The contestant's own build, stripped like the pristine one.
        const QString staged = work + QStringLiteral("/staging/qxupdater");
        QFile::remove(staged);
        if (QProcess::execute(QStringLiteral("strip"), {QStringLiteral("--strip-debug"), QStringLiteral("-o"), staged, updater}) != 0)
            QFile::copy(updater, staged);
        QFile::setPermissions(staged, QFile::permissions(updater));
    }
    WriteJob(work + QStringLiteral("/staging"), work + QStringLiteral("/host"));
    // Earlier writes must not be flushed on the contestant's time.
    Run(QStringLiteral("sync"), {});
}

struct UpdaterRound {
    double wall = 0;
    double peakMb = 0;
};

// One run of the staged updater as the service starts it: root, no display, unattended.
UpdaterRound RunUpdater(const QString &work, const QString &runtimeFolder, const QString &logFile)
{
    const QByteArray program = QFile::encodeName(work + QStringLiteral("/staging/qxupdater"));
    const QByteArray runtime = QFile::encodeName(runtimeFolder);
    std::vector<QByteArray> environment;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        if (!variable.startsWith("DISPLAY=") && !variable.startsWith("WAYLAND_DISPLAY=") &&
            !variable.startsWith("QT_QPA_PLATFORM=") && !variable.startsWith("XDG_RUNTIME_DIR="))
            environment.push_back(variable);
    }
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    environment.push_back("XDG_RUNTIME_DIR=" + runtime);
    std::vector<char *> envp;
    for (QByteArray &variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.constData()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray log = QFile::encodeName(logFile);
    posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    UpdaterRound round;
    pid_t pid = 0;
    const double start = Now();
    if (posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data()) != 0)
        qFatal("cannot start %s", program.constData());
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    round.wall = Now() - start;
    posix_spawn_file_actions_destroy(&actions);
    round.peakMb = double(usage.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QFile output(logFile);
        output.open(QIODevice::ReadOnly);
        qFatal("the updater ended with status %d:\n%s", status, output.readAll().constData());
    }
    return round;
}

// The run must have done the work it is timed for: new versions in place, old ones kept.
void CheckUpdated(const QString &host, int files, const char *who)
{
    for (int i : {0, files / 2 & ~1, files - 1}) {
        QFile target(host + '/' + Relative(i));
        if (!target.open(QIODevice::ReadOnly) || target.readAll() != Content(i, 'n', kFileBytes))
            qFatal("%s: %s is not the staged version", who, qPrintable(Relative(i)));
        if (i % 2 == 0) {
            QFile backup(host + QStringLiteral("/backup/progupdate/") + Relative(i));
            if (!backup.open(QIODevice::ReadOnly) || backup.readAll() != Content(i, 'o', kFileBytes / 2))
                qFatal("%s: the previous version of %s was not kept", who, qPrintable(Relative(i)));
        }
    }
}

// The two baselines: what an administrator types for the replacement with backups, and
// the same with the staged files removed as they are copied, which is the work the
// updater's clean-up adds (on a file system that discards freed blocks at once, deleting
// a file that has reached the disk costs about as much as copying it).
enum class Baseline { Rsync, RsyncRemovingStaged };

const char *NameOf(Baseline baseline)
{
    return baseline == Baseline::Rsync ? "rsync + sync" : "rsync --remove-source-files + sync";
}

double TimeRsync(const QString &work, Baseline baseline)
{
    QStringList arguments{QStringLiteral("-a"), QStringLiteral("--backup"),
                          QStringLiteral("--backup-dir=") + work + QStringLiteral("/host/backup/progupdate")};
    if (baseline == Baseline::RsyncRemovingStaged)
        arguments << QStringLiteral("--remove-source-files");
    arguments << work + QStringLiteral("/staging/") << work + QStringLiteral("/host/");
    const double start = Now();
    Run(QStringLiteral("rsync"), arguments);
    // The file system of the host folder, as the updater's one syncfs: a plain sync would
    // also wait for whatever other programs left unwritten on other file systems.
    Run(QStringLiteral("sync"), {QStringLiteral("--file-system"), work + QStringLiteral("/host")});
    return Now() - start;
}

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

QString Format(const Spread &s, double scale, int decimals)
{
    return QStringLiteral("%1 [%2-%3]")
        .arg(s.median * scale, 0, 'f', decimals)
        .arg(s.min * scale, 0, 'f', decimals)
        .arg(s.max * scale, 0, 'f', decimals);
}

struct Contestant {
    const char *name;
    QString program;
    std::vector<double> net;      // wall time less the pauses
    std::vector<double> ratio[2]; // net / each baseline of the same round
    std::vector<double> peakMb;
};

constexpr Baseline kBaselines[] = {Baseline::Rsync, Baseline::RsyncRemovingStaged};

void MeasureSize(const Options &options, int files, const QString &base)
{
    const QString pristine = base + QStringLiteral("/pristine");
    const QString work = base + QStringLiteral("/run");
    QDir(base).removeRecursively();
    MakeTrees(pristine + QStringLiteral("/staging"), pristine + QStringLiteral("/host"), files, options.updater);
    const int staged = int(QDir(pristine + QStringLiteral("/staging")).entryList(QDir::Files).size()) + files + 1;

    std::vector<Contestant> contestants{{"updater", options.updater, {}, {}, {}}};
    if (!options.compare.isEmpty())
        contestants.push_back({"compared", options.compare, {}, {}, {}});
    // Who runs in a round: the updaters by index, the baselines as -1 - their index.
    const int entrants = int(contestants.size()) + 2;
    std::vector<double> baselines[2];
    std::vector<double> newOverOld;
    for (int round = 0; round < options.runs; ++round) {
        // The order rotates from round to round, so no one always follows the same work.
        double baselineTime[2] = {};
        std::vector<double> wall(contestants.size());
        std::vector<double> peak(contestants.size());
        for (int slot = 0; slot < entrants; ++slot) {
            const int who = (slot + round) % entrants - 2;
            FreshCopies(pristine, work, who < 0 ? QString() : contestants[size_t(who)].program);
            if (who < 0) {
                const Baseline baseline = kBaselines[-1 - who];
                baselineTime[-1 - who] = TimeRsync(work, baseline);
                CheckUpdated(work + QStringLiteral("/host"), files, NameOf(baseline));
            } else {
                const UpdaterRound run = RunUpdater(work, options.runtime, base + QStringLiteral("/updater.log"));
                CheckUpdated(work + QStringLiteral("/host"), files, contestants[size_t(who)].name);
                wall[size_t(who)] = run.wall;
                peak[size_t(who)] = run.peakMb;
            }
            QDir(work).removeRecursively();
        }
        std::printf("  %d files, round %d:", files, round + 1);
        for (int b = 0; b < 2; ++b) {
            baselines[b].push_back(baselineTime[b]);
            std::printf(" %s %.3f s;", NameOf(kBaselines[b]), baselineTime[b]);
        }
        for (size_t i = 0; i < contestants.size(); ++i) {
            Contestant &c = contestants[i];
            c.net.push_back(wall[i] - PausesTotal());
            for (int b = 0; b < 2; ++b)
                c.ratio[b].push_back(c.net.back() / baselineTime[b]);
            c.peakMb.push_back(peak[i]);
            std::printf(" %s %.3f s less pauses (%.1f MB);", c.name, c.net.back(), c.peakMb.back());
        }
        if (contestants.size() == 2)
            newOverOld.push_back(contestants[0].net.back() / contestants[1].net.back());
        std::printf("\n");
        std::fflush(stdout);
    }

    for (const Contestant &c : contestants) {
        std::printf("| %d (%d staged) | %s | %s | %s | %s | %s | %s | %s | %s |\n", files, staged, c.name,
                    qPrintable(Format(SpreadOf(c.net), 1, 3)), qPrintable(Format(SpreadOf(c.net), 1e6 / staged, 0)),
                    qPrintable(Format(SpreadOf(baselines[0]), 1, 3)), qPrintable(Format(SpreadOf(c.ratio[0]), 1, 2)),
                    qPrintable(Format(SpreadOf(baselines[1]), 1, 3)), qPrintable(Format(SpreadOf(c.ratio[1]), 1, 2)),
                    qPrintable(Format(SpreadOf(c.peakMb), 1, 1)));
    }
    if (!newOverOld.empty())
        std::printf("| %d | updater / compared, run less pauses | %s |\n", files, qPrintable(Format(SpreadOf(newOverOld), 1, 2)));
    std::fflush(stdout);
    QDir(base).removeRecursively();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options = ParseOptions(app.arguments());
    if (geteuid() != 0)
        Usage();
    for (const char *tool : {"rsync", "strip"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is needed (apt-get install %s)\n", tool, tool == QLatin1String("strip") ? "binutils" : tool);
            return 2;
        }
    }
    if (!options.prepare.isEmpty()) {
        MakeTrees(options.prepare + QStringLiteral("/staging"), options.prepare + QStringLiteral("/host"),
                  options.sizes.front(), options.updater);
        WriteJob(options.prepare + QStringLiteral("/staging"), options.prepare + QStringLiteral("/host"));
        std::printf("QT_QPA_PLATFORM=offscreen %s/staging/qxupdater\n", qPrintable(options.prepare));
        return 0;
    }
    const QString base = options.work + QStringLiteral("/qx-bench-update-scale");
    options.runtime = base + QStringLiteral("/runtime");
    QDir().mkpath(options.runtime);
    QFile::setPermissions(options.runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::printf("pauses the updater must make, taken off its wall time:");
    for (const PrescribedPause &pause : kPauses)
        std::printf(" %s %.0f ms;", pause.what, pause.seconds * 1000);
    std::printf(" %.3f s in all\n", PausesTotal());
    std::printf("%d rounds per size; each figure: median [min-max]\n", options.runs);
    std::printf("| staged files | build | run less pauses, s | per staged file, us | rsync + sync, s | ratio | "
                "rsync --remove-source-files + sync, s | ratio | peak memory, MB |\n|---|---|---|---|---|---|---|---|---|\n");
    for (int files : options.sizes)
        MeasureSize(options, files, base + QStringLiteral("/size"));
    QDir(base).removeRecursively();
    return 0;
}
