// The real updater, unattended, killed with SIGKILL at many moments of an update of a few
// hundred files (a few of them large): while it waits for the host, while it prepares the
// new files, while it replaces them, after it, and while it cleans up. The same job is
// then run again. Every time the host folder must end complete and consistent: every
// file byte-identical to its new version, nothing missing or left over, and the previous
// version of every replaced file in the backup folder.
//
// QX_KILL_COUNT=N runs N further kills at random moments (seed in QX_KILL_SEED, printed),
// for long runs by hand: scripts/kill-anywhere.
#include "app/EndToEndFixture.h"
#include "update/UpdateJournal.h"
#include "update/UpdateWorkFolder.h"
#include "platform/files/FileServices.h"
#include "platform/files/PrivateFolder.h"
#include "text/translation/Translation.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QThread>
#include <functional>
#include <iostream>
#include <map>

using namespace testsupport;

namespace {

enum class Moment {
    Waiting,   // the host still runs
    Preparing, // a given staged file has been prepared
    Applying,  // a given file is being replaced
    Applied,   // the last file is in place (refresh, outcome)
    CleaningUp, // a given staged file has been deleted
    AnyTime,   // after a given share of an uninterrupted run's duration
};

const char *MomentName(Moment moment)
{
    switch (moment) {
    case Moment::Waiting: return "waiting";
    case Moment::Preparing: return "preparing";
    case Moment::Applying: return "applying";
    case Moment::Applied: return "applied";
    case Moment::CleaningUp: return "cleaning up";
    case Moment::AnyTime: return "any time";
    }
    return "";
}

struct Kill {
    Moment moment;
    double at;                 // which file (share of the list), or share of the run's duration
    bool killTheRerunToo = false; // the second run is killed the same way, a third one completes
};

QByteArray Digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("missing");
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result().toHex();
}

// Every file below folder with its digest; folders whose relative path starts with one of
// skip are left out. Links and other entries would show as "missing".
std::map<QString, QByteArray> Digests(const QString &folder, const QStringList &skip = {})
{
    std::map<QString, QByteArray> digests;
    QStringList files;
    ListFiles(files, folder, QStringLiteral("*.*"), ListOption::Recursive);
    // ListFiles leaves out hidden folders; the updater's private folder is checked apart.
    for (const QString &relative : std::as_const(files)) {
        if (std::none_of(skip.begin(), skip.end(), [&](const QString &s) { return relative.startsWith(s); }))
            digests[relative] = Digest(folder + '/' + relative);
    }
    return digests;
}

// The names on which two maps of digests differ, for a readable failure.
std::string Differences(const std::map<QString, QByteArray> &actual, const std::map<QString, QByteArray> &expected)
{
    std::string text;
    for (const auto &[name, digest] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end())
            text += " missing:" + name.toStdString();
        else if (found->second != digest)
            text += " differs:" + name.toStdString();
    }
    for (const auto &[name, digest] : actual) {
        if (!expected.count(name))
            text += " extra:" + name.toStdString();
    }
    return text;
}

QByteArray Content(int index, int version, qint64 size)
{
    QByteArray bytes = QStringLiteral("file %1 version %2\n").arg(index).arg(version).toUtf8();
    QRandomGenerator random(quint32(index * 7 + version));
    bytes.reserve(size);
    while (bytes.size() < size)
        bytes.append(char(random.bounded(256)));
    bytes.truncate(size);
    return bytes;
}

class KillAnywhere : public EndToEndFixture
{
protected:
    // Staged files in the order the updater lists them, and what the host held before.
    QStringList staged;
    std::map<QString, QByteArray> newVersion;
    std::map<QString, qint64> newSize;
    std::map<QString, QByteArray> previousVersion;
    std::map<QString, QByteArray> hostBefore;
    QString pristineHost = root.File("pristine-host");
    QString pristineStage = root.File("pristine-stage");
    QString jobCopy = root.File("job-of-this-run"); // the job file and updater as staged
    QString temporary = root.File("tmp");
    std::map<std::string, int> outcomes;

    void SetUp() override
    {
        QX_REQUIRE_ROOT("the unattended mode needs the updater to run as root");
        EndToEndFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(temporary));
        // 300 files in 8 folders, three of them large; every second one replaces an older
        // version; the host also holds files that the update leaves alone.
        for (int i = 0; i < 300; ++i) {
            const QString relative = QStringLiteral("d%1/file%2.bin").arg(i % 8).arg(i);
            const qint64 size = i % 100 == 7 ? 6'000'000 : i % 10 == 3 ? 200'000 : 1000 + (i * 37) % 20000;
            Stage(relative, Content(i, 2, size));
            if (i % 2 == 0)
                Install(relative, Content(i, 1, size / 2 + 3));
        }
        Install("data/parts.dat", "customer data");
        Install("data/settings.ini", "[a]\r\nb=c\r\n");
        WriteJob(hostProgram, 1);
        ASSERT_EQ(QProcess::execute("cp", {"-a", host, pristineHost}), 0);
        ASSERT_EQ(QProcess::execute("cp", {"-a", stage, pristineStage}), 0);

        ListFiles(staged, stage, QStringLiteral("*.*"), ListOption::Recursive);
        for (const QString &relative : std::as_const(staged)) {
            if (relative == "qx_update.ini")
                continue;
            newVersion[relative] = Digest(stage + '/' + relative);
            newSize[relative] = QFileInfo(stage + '/' + relative).size();
            if (QFile::exists(host + '/' + relative))
                previousVersion[relative] = Digest(host + '/' + relative);
        }
        hostBefore = Digests(host);
    }

    void Reset()
    {
        QDir(host).removeRecursively();
        QDir(stage).removeRecursively();
        ASSERT_EQ(QProcess::execute("cp", {"-a", pristineHost, host}), 0);
        ASSERT_EQ(QProcess::execute("cp", {"-a", pristineStage, stage}), 0);
    }

    QString WorkFolder() const
    {
        const QStringList folders = FindPrivateFolders(host, UpdateWorkFolder::NamePrefix());
        return folders.isEmpty() ? QString() : folders.first();
    }

    // The staged file at share `at` of the list (job file left out).
    QString FileAt(double at, bool replacedOnly = false) const
    {
        QStringList candidates;
        for (const QString &relative : staged) {
            if (newVersion.count(relative) && (!replacedOnly || previousVersion.count(relative)))
                candidates.append(relative);
        }
        return candidates.at(std::min<qsizetype>(qsizetype(at * candidates.size()), candidates.size() - 1));
    }

    std::function<bool()> Trigger(const Kill &kill, qint64 runMs, const QElapsedTimer &clock) const
    {
        switch (kill.moment) {
        case Moment::Waiting:
            return [this] { return !WorkFolder().isEmpty(); };
        case Moment::Preparing: {
            const QString file = FileAt(kill.at);
            return [this, file] {
                const QString work = WorkFolder();
                return !work.isEmpty() && QFile::exists(work + "/files/" + file);
            };
        }
        case Moment::Applying: {
            const QString file = FileAt(kill.at, true);
            return [this, file] { return QFile::exists(backup + '/' + file); };
        }
        case Moment::Applied: {
            // The last file replaced has its new size (every new version differs in size).
            const QString file = FileAt(1.0);
            const qint64 size = newSize.at(file);
            return [this, file, size] { return QFileInfo(host + '/' + file).size() == size; };
        }
        case Moment::CleaningUp: {
            const QString file = FileAt(kill.at);
            return [this, file] { return !QFile::exists(stage + '/' + file); };
        }
        case Moment::AnyTime: {
            const qint64 after = qint64(kill.at * runMs);
            return [&clock, after] { return clock.elapsed() >= after; };
        }
        }
        return [] { return true; };
    }

    // Starts the staged updater and kills it once trigger holds. False when the run ended
    // on its own first.
    bool RunAndKill(const std::function<bool()> &trigger)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // A killed run cannot delete its temporary settings document: it stays in the
        // test's folder instead of the machine's temporary folder.
        environment.insert("TMPDIR", temporary);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(updater, {});
        EXPECT_TRUE(process.waitForStarted());
        while (process.state() == QProcess::Running && !trigger()) {
            QThread::usleep(100);
            process.waitForFinished(0);
        }
        const bool killed = process.state() == QProcess::Running;
        if (killed)
            process.kill(); // SIGKILL
        process.waitForFinished(-1);
        return killed;
    }

    // The phase the journal of the killed run reached, as a later run will find it.
    std::string JournalPhase() const
    {
        const QString work = WorkFolder();
        if (work.isEmpty())
            return "no journal";
        SystemFile held;
        UpdateJournal::Contents journal;
        FolderHandle folder;
        if (!folder.Open(work)
            || UpdateJournal::Read(folder, UpdateWorkFolder::JournalName(), journal, held) != UpdateJournal::ReadResult::Read)
            return "no journal";
        switch (journal.phase) {
        case UpdateJournal::Phase::Preparing: return "preparing";
        case UpdateJournal::Phase::Applying: return "applying";
        case UpdateJournal::Phase::CleaningUp: return "cleaning up";
        }
        return "";
    }

    // At the moment of the kill: every file the update touches is its previous or its
    // new version, never partly written; it may be missing only between the two renames
    // of its replacement (or before it was added). The others are untouched.
    void ExpectNoFileDamaged(const char *when)
    {
        for (const auto &[relative, before] : hostBefore) {
            if (newVersion.count(relative))
                continue;
            EXPECT_EQ(Digest(host + '/' + relative), before) << when << ": " << relative.toStdString();
        }
        for (const auto &[relative, digest] : newVersion) {
            const QByteArray now = Digest(host + '/' + relative);
            const auto previous = previousVersion.find(relative);
            const bool old = previous != previousVersion.end() && now == previous->second;
            EXPECT_TRUE(now == digest || old || now == "missing") << when << ": " << relative.toStdString() << " damaged";
        }
    }

    void ExpectCompleteAndConsistent(const std::string &label)
    {
        SCOPED_TRACE(label);
        std::map<QString, QByteArray> expected = hostBefore;
        for (const auto &[relative, digest] : newVersion)
            expected[relative] = digest;
        // The configuration document is the refresh's, not the file replacement's.
        EXPECT_EQ(Differences(Digests(host, {"backup/", "Log/", "Zav.hvk", "Zav.~hvk"}), expected), "") << "the host folder";
        EXPECT_EQ(Differences(Digests(backup), previousVersion), "")
            << "the previous version of every replaced file; the run logs:\n" << LogLines().join('\n').toStdString();
        EXPECT_TRUE(WorkFolder().isEmpty()) << "the private folder is gone";
        EXPECT_TRUE(Digests(stage).empty()) << "the staged files are gone";
    }

    QStringList LogLines() const
    {
        QStringList logs;
        ListFiles(logs, host + "/Log", "*.log", ListOption::FullPaths);
        logs.sort();
        QStringList lines;
        for (const QString &log : std::as_const(logs))
            lines += QString::fromUtf8(ReadBytes(log)).split("\r\n");
        return lines;
    }

    bool LogHasWarning(const char *text) const
    {
        const QString line = "[W] " + TranslateText(text);
        const QStringList lines = LogLines();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &logged) { return logged.endsWith(line); });
    }

    // The job can be run again until the clean-up has deleted it. When the kill came
    // after that, while the journal still waits for its clean-up, it is put back with the
    // same bytes and times, as a host that starts the same update again would.
    void RestoreJobIfDeleted()
    {
        if (WorkFolder().isEmpty())
            return;
        for (const QString &name : {QStringLiteral("qx_update.ini"), QStringLiteral("qxupdater")}) {
            if (!QFile::exists(stage + '/' + name)) {
                QDir().mkpath(stage);
                ASSERT_EQ(QProcess::execute("cp", {"-a", jobCopy + '/' + name, stage + '/' + name}), 0);
            }
        }
    }

    void RunKill(const Kill &kill, qint64 runMs)
    {
        const std::string label = std::string(MomentName(kill.moment)) + " at " + std::to_string(kill.at);
        SCOPED_TRACE(label);
        Reset();
        // The host runs on for a moment after it started the updater.
        QProcess running;
        StartHost(running, {"--run-ms", "300"});
        WriteJob(hostProgram, int32_t(running.processId()));
        QDir(jobCopy).removeRecursively();
        QDir().mkpath(jobCopy);
        for (const QString &name : {QStringLiteral("qx_update.ini"), QStringLiteral("qxupdater")})
            ASSERT_EQ(QProcess::execute("cp", {"-a", stage + '/' + name, jobCopy + '/' + name}), 0);

        QElapsedTimer clock;
        clock.start();
        std::string outcome = "ended before the kill";
        if (RunAndKill(Trigger(kill, runMs, clock))) {
            ExpectNoFileDamaged("after the kill");
            std::string phase = JournalPhase();
            outcome = "killed, journal " + phase;
            RestoreJobIfDeleted();
            if (kill.killTheRerunToo && QFile::exists(updater)) {
                QElapsedTimer again;
                again.start();
                if (RunAndKill(Trigger(kill, runMs, again))) {
                    ExpectNoFileDamaged("after the second kill");
                    phase = JournalPhase();
                    outcome += ", rerun killed, journal " + phase;
                    RestoreJobIfDeleted();
                }
            }
            // Without a journal a kill at the very end left nothing to run again.
            if (QFile::exists(updater)) {
                EXPECT_EQ(RunUpdater(), 0);
                if (phase == "applying") {
                    EXPECT_TRUE(LogHasWarning("!!Unterbrochenes Update wird zurückgesetzt"));
                }
                if (phase == "cleaning up") {
                    EXPECT_TRUE(LogHasWarning("!!Unterbrochenes Update: Aufräumen wird abgeschlossen"));
                }
            }
        }
        running.waitForFinished();
        ExpectCompleteAndConsistent(label);
        ++outcomes[MomentName(kill.moment) + std::string(": ") + outcome];
    }

    void PrintOutcomes() const
    {
        int total = 0;
        for (const auto &[text, count] : outcomes) {
            std::cout << "  " << count << " x " << text << '\n';
            total += count;
        }
        std::cout << "  " << total << " runs in all\n";
    }
};

TEST_F(KillAnywhere, EveryKillLeavesAHostFolderThatTheNextRunCompletes)
{
    // How long an uninterrupted run takes, for the kills at any time.
    Reset();
    QProcess running;
    StartHost(running, {"--run-ms", "300"});
    WriteJob(hostProgram, int32_t(running.processId()));
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(RunUpdater(), 0);
    const qint64 runMs = clock.elapsed();
    running.waitForFinished();
    ExpectCompleteAndConsistent("uninterrupted");

    std::vector<Kill> kills = {
        {Moment::Waiting, 0},
        {Moment::Preparing, 0.1}, {Moment::Preparing, 0.5}, {Moment::Preparing, 0.95},
        {Moment::Applying, 0.0}, {Moment::Applying, 0.25}, {Moment::Applying, 0.6}, {Moment::Applying, 0.99},
        {Moment::Applying, 0.5, true},
        {Moment::Applied, 1},
        {Moment::CleaningUp, 0.0}, {Moment::CleaningUp, 0.5}, {Moment::CleaningUp, 0.99},
        {Moment::CleaningUp, 0.3, true},
        {Moment::AnyTime, 0.3}, {Moment::AnyTime, 0.6}, {Moment::AnyTime, 0.75},
    };
    if (const int extra = qEnvironmentVariableIntValue("QX_KILL_COUNT"); extra > 0) {
        const quint32 seed = qEnvironmentVariableIsSet("QX_KILL_SEED") ? quint32(qEnvironmentVariableIntValue("QX_KILL_SEED"))
                                                                       : quint32(QDateTime::currentMSecsSinceEpoch());
        std::cout << "QX_KILL_SEED=" << seed << '\n';
        QRandomGenerator random(seed);
        for (int i = 0; i < extra; ++i)
            kills.push_back({Moment(random.bounded(6)), random.generateDouble(), random.bounded(5) == 0});
    }
    // QX_KILL_ONLY names one kind of moment ("applying", ...) to run alone.
    const QString only = qEnvironmentVariable("QX_KILL_ONLY");
    for (const Kill &kill : kills) {
        if (only.isEmpty() || only == QLatin1String(MomentName(kill.moment)))
            RunKill(kill, runMs);
    }
    PrintOutcomes();
}

} // namespace
