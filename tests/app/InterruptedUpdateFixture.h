#pragma once

// The real updater, unattended, stopped at a chosen moment of an update of a few hundred
// files (a few of them large), and what the host folder must look like afterwards. Shared
// by the tests that kill the updater and those that also cut the power.
#include "app/EndToEndFixture.h"
#include "update/UpdateJournal.h"
#include "update/UpdateWorkFolder.h"
#include "platform/files/FileServices.h"
#include "platform/files/PrivateFolder.h"
#include "text/translation/Translation.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <functional>
#include <iostream>
#include <map>

namespace interruptedupdate {

enum class Moment {
    Waiting,    // the host still runs
    Preparing,  // a given staged file has been prepared
    Applying,   // a given file is being replaced
    Applied,    // the last file is in place (refresh, outcome)
    CleaningUp, // a given staged file has been deleted
    AnyTime,    // after a given share of an uninterrupted run's duration
};
constexpr int kMomentCount = 6;

inline const char *MomentName(Moment moment)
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

struct Interruption {
    Moment moment;
    double at;                // which file (share of the list), or share of the run's duration
    bool interruptTheRerunToo = false; // the second run is stopped the same way, a third one completes

    std::string Label() const { return std::string(MomentName(moment)) + " at " + std::to_string(at); }
};

inline QByteArray Digest(const QString &path)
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
inline std::map<QString, QByteArray> Digests(const QString &folder, const QStringList &skip = {})
{
    std::map<QString, QByteArray> digests;
    QStringList files;
    ListFiles(files, folder, QStringLiteral("*.*"), ListOption::Recursive);
    // ListFiles leaves out hidden folders; the updater's private folder is checked apart.
    for (const QString &relative : std::as_const(files)) {
        // FUSE keeps a file that was deleted while open under such a name until it is
        // closed; the power-cut tests run on a FUSE mount. No file of the updater's.
        if (ExtractFileName(relative).startsWith(QLatin1String(".fuse_hidden")))
            continue;
        if (std::none_of(skip.begin(), skip.end(), [&](const QString &s) { return relative.startsWith(s); }))
            digests[relative] = Digest(folder + '/' + relative);
    }
    return digests;
}

// The names on which two maps of digests differ, for a readable failure.
inline std::string Differences(const std::map<QString, QByteArray> &actual, const std::map<QString, QByteArray> &expected)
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

inline QByteArray Content(int index, int version, qint64 size)
{
    QByteArray bytes = QStringLiteral("file %1 version %2\n").arg(index).arg(version).toUtf8();
    QRandomGenerator random(quint32(index * 7 + version));
    bytes.reserve(size);
    while (bytes.size() < size)
        bytes.append(char(random.bounded(256)));
    bytes.truncate(size);
    return bytes;
}

// At most the first few names of a list, and how many there are, for a message that
// stays readable when hundreds of files are affected.
inline std::string FirstFew(const QStringList &names)
{
    constexpr qsizetype kShown = 5;
    std::string text = std::to_string(names.size()) + " file(s):";
    for (qsizetype i = 0; i < std::min(kShown, names.size()); ++i)
        text += ' ' + names.at(i).toStdString();
    return names.size() > kShown ? text + " ..." : text;
}

} // namespace interruptedupdate

class InterruptedUpdateFixture : public EndToEndFixture
{
protected:
    using Moment = interruptedupdate::Moment;
    using Interruption = interruptedupdate::Interruption;

    // How many files the update brings; every hundredth one (from the eighth) is large.
    int fileCount = 300;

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
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(QDir().mkpath(temporary));
        // The files in 8 folders, a few large; every second one replaces an older version;
        // the host also holds files that the update leaves alone.
        for (int i = 0; i < fileCount; ++i) {
            const QString relative = QStringLiteral("d%1/file%2.bin").arg(i % 8).arg(i);
            const qint64 size = i % 100 == 7 ? 6'000'000 : i % 10 == 3 ? 200'000 : 1000 + (i * 37) % 20000;
            Stage(relative, interruptedupdate::Content(i, 2, size));
            if (i % 2 == 0)
                Install(relative, interruptedupdate::Content(i, 1, size / 2 + 3));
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
            newVersion[relative] = interruptedupdate::Digest(stage + '/' + relative);
            newSize[relative] = QFileInfo(stage + '/' + relative).size();
            if (QFile::exists(host + '/' + relative))
                previousVersion[relative] = interruptedupdate::Digest(host + '/' + relative);
        }
        hostBefore = interruptedupdate::Digests(host);
    }

    // The host and staging folders as before the first run.
    virtual void Reset()
    {
        QDir(host).removeRecursively();
        QDir(stage).removeRecursively();
        ASSERT_EQ(QProcess::execute("cp", {"-a", pristineHost, host}), 0);
        ASSERT_EQ(QProcess::execute("cp", {"-a", pristineStage, stage}), 0);
    }

    // Starts the host, which runs on for a moment after it started the updater, and writes
    // the job for it; keeps a copy of the job as staged.
    void StartJob(QProcess &running)
    {
        StartHost(running, {"--run-ms", "300"});
        WriteJob(hostProgram, int32_t(running.processId()));
        QDir(jobCopy).removeRecursively();
        QDir().mkpath(jobCopy);
        for (const QString &name : {QStringLiteral("qx_update.ini"), QStringLiteral("qxupdater")})
            ASSERT_EQ(QProcess::execute("cp", {"-a", stage + '/' + name, jobCopy + '/' + name}), 0);
    }

    // How long an uninterrupted run takes (for the moments at any time); checks its result.
    qint64 MeasureUninterruptedRun()
    {
        Reset();
        QProcess running;
        StartJob(running);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(RunUpdater(), 0);
        const qint64 runMs = clock.elapsed();
        running.waitForFinished();
        ExpectCompleteAndConsistent("uninterrupted");
        return runMs;
    }

    QString WorkFolder() const
    {
        const QStringList folders = FindPrivateFolders(host, UpdateWorkFolder::NamePrefix());
        return folders.isEmpty() ? QString() : folders.first();
    }

    // A run's private folder that still holds its journal: the next run takes its job up.
    bool JournalLeft() const
    {
        const QString work = WorkFolder();
        return !work.isEmpty() && QueryFileEntry(work + QLatin1Char('/') + UpdateWorkFolder::JournalName()).Exists();
    }

    // What of the runs' private folders is left after a run that ended normally.
    virtual bool WorkFolderLeftOver() const { return !WorkFolder().isEmpty(); }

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

    std::function<bool()> Trigger(const Interruption &stop, qint64 runMs, const QElapsedTimer &clock) const
    {
        switch (stop.moment) {
        case Moment::Waiting:
            return [this] { return !WorkFolder().isEmpty(); };
        case Moment::Preparing: {
            const QString file = FileAt(stop.at);
            return [this, file] {
                const QString work = WorkFolder();
                return !work.isEmpty() && QFile::exists(work + "/files/" + file);
            };
        }
        case Moment::Applying: {
            const QString file = FileAt(stop.at, true);
            return [this, file] { return QFile::exists(backup + '/' + file); };
        }
        case Moment::Applied: {
            // The last file replaced has its new size (every new version differs in size).
            const QString file = FileAt(1.0);
            const qint64 size = newSize.at(file);
            return [this, file, size] { return QFileInfo(host + '/' + file).size() == size; };
        }
        case Moment::CleaningUp: {
            const QString file = FileAt(stop.at);
            return [this, file] { return !QFile::exists(stage + '/' + file); };
        }
        case Moment::AnyTime: {
            const qint64 after = qint64(stop.at * runMs);
            return [&clock, after] { return clock.elapsed() >= after; };
        }
        }
        return [] { return true; };
    }

    // Starts the staged updater and kills it (SIGKILL) once trigger holds; returns once it
    // has gone, so that nothing it does reaches the disk any more. False when the run
    // ended on its own first.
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
            process.kill();
        process.waitForFinished(-1);
        return killed;
    }

    // The phase the journal of the stopped run reached, as a later run will find it.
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

    // The files that are damaged at this moment. Every file the update touches must be
    // its previous or its new version, never partly written; it may be missing only
    // between the two renames of its replacement (or before it was added). The others
    // are untouched.
    QStringList DamagedFiles() const
    {
        QStringList damaged;
        for (const auto &[relative, before] : hostBefore) {
            if (!newVersion.count(relative) && interruptedupdate::Digest(host + '/' + relative) != before)
                damaged.append(relative);
        }
        for (const auto &[relative, digest] : newVersion) {
            const QByteArray now = interruptedupdate::Digest(host + '/' + relative);
            const auto previous = previousVersion.find(relative);
            const bool old = previous != previousVersion.end() && now == previous->second;
            if (now != digest && !old && now != "missing")
                damaged.append(relative);
        }
        return damaged;
    }

    // How the host folder differs from the complete new installation (empty when it is
    // complete and holds nothing more).
    std::string HostDifferences() const
    {
        std::map<QString, QByteArray> expected = hostBefore;
        for (const auto &[relative, digest] : newVersion)
            expected[relative] = digest;
        // The configuration document is the refresh's, not the file replacement's.
        return interruptedupdate::Differences(interruptedupdate::Digests(host, {"backup/", "Log/", "Zav.hvk", "Zav.~hvk"}),
                                              expected);
    }

    // How the backup folder differs from the previous version of every replaced file.
    std::string BackupDifferences() const
    {
        return interruptedupdate::Differences(interruptedupdate::Digests(backup), previousVersion);
    }

    void ExpectCompleteAndConsistent(const std::string &label)
    {
        SCOPED_TRACE(label);
        EXPECT_EQ(HostDifferences(), "") << "the host folder";
        EXPECT_EQ(BackupDifferences(), "")
            << "the previous version of every replaced file; the run logs:\n" << LogLines().join('\n').toStdString();
        EXPECT_FALSE(WorkFolderLeftOver()) << "the private folder is gone";
        EXPECT_TRUE(interruptedupdate::Digests(stage).empty()) << "the staged files are gone";
    }

    QStringList LogLines() const
    {
        QStringList logs;
        ListFiles(logs, host + "/Log", "*.log", ListOption::FullPaths);
        logs.sort();
        QStringList lines;
        for (const QString &log : std::as_const(logs))
            lines += QString::fromUtf8(testsupport::ReadBytes(log)).split("\r\n");
        return lines;
    }

    bool LogHasWarning(const char *text) const
    {
        const QString line = "[W] " + TranslateText(text);
        const QStringList lines = LogLines();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &logged) { return logged.endsWith(line); });
    }

    // The job can be run again until the clean-up has deleted it. When the run was stopped
    // after that, while the journal still waits for its clean-up, it is put back with the
    // same bytes and times, as a host that starts the same update again would.
    void RestoreJobIfDeleted()
    {
        if (!JournalLeft())
            return;
        for (const QString &name : {QStringLiteral("qx_update.ini"), QStringLiteral("qxupdater")}) {
            if (!QFile::exists(stage + '/' + name)) {
                QDir().mkpath(stage);
                ASSERT_EQ(QProcess::execute("cp", {"-a", jobCopy + '/' + name, stage + '/' + name}), 0);
            }
        }
    }

    // The fixed moments, then `extra` random ones from the seed in seedVariable (or the clock,
    // printed). onlyVariable may name one kind of moment ("applying", ...) to run alone.
    static std::vector<Interruption> WithRandomMoments(std::vector<Interruption> fixed, int extra,
                                                       const char *seedVariable)
    {
        if (extra > 0) {
            const quint32 seed = qEnvironmentVariableIsSet(seedVariable) ? quint32(qEnvironmentVariableIntValue(seedVariable))
                                                                          : quint32(QDateTime::currentMSecsSinceEpoch());
            std::cout << seedVariable << '=' << seed << '\n';
            QRandomGenerator random(seed);
            for (int i = 0; i < extra; ++i)
                fixed.push_back({Moment(random.bounded(interruptedupdate::kMomentCount)), random.generateDouble(),
                                 random.bounded(5) == 0});
        }
        return fixed;
    }

    static bool Selected(const Interruption &stop, const char *onlyVariable)
    {
        const QString only = qEnvironmentVariable(onlyVariable);
        return only.isEmpty() || only == QLatin1String(interruptedupdate::MomentName(stop.moment));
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
