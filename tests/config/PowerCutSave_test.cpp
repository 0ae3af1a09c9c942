// Documents saved over and over on LazyFS, a file system that drops every write not yet
// made durable when told to (a power cut), with the power cut at random moments of a
// save: the configuration document, an INI document, the registry stand-in, and a plain
// file saved with SaveFileContents. After every cut the document must be the version
// saved last or the one being saved, whole (never empty or torn), and the next save must
// leave no temporary file of the cut save behind.
//
// The cut: the saving process is killed (SIGKILL) and, once it has gone, LazyFS drops its
// cache. QX_SAVE_CUT_COUNT=N cuts N times per document (default 20), seed in
// QX_SAVE_CUT_SEED: scripts/power-cut.
#include "support/LazyFsMount.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

using namespace testsupport;

struct DocumentCase {
    const char *name;
    const char *kind;     // as document_saver names it
    const char *relative; // the document below the mount
};

const DocumentCase kDocuments[] = {
    {"ConfigurationDocument", "config", "config/Zav.hvk"},
    {"IniDocument", "ini", "ini/settings.ini"},
    // The stand-in lives below XDG_CONFIG_HOME, which the test points at "registry".
    {"RegistryStandIn", "registry", "registry/Halvren/registry.ini"},
    {"PlainFile", "plain", "plain/parts.dat"},
};

void PrintTo(const DocumentCase &document, std::ostream *out)
{
    *out << document.name;
}

constexpr int kDefaultCuts = 20;
constexpr int kHelperTimeoutMs = 60'000;

class PowerCutSave : public ::testing::TestWithParam<DocumentCase>
{
protected:
    TempFolder root;
    LazyFsMount disk; // after root: unmounted before root's folder goes
    std::unique_ptr<EnvGuard> configHome;
    QString document;

    void SetUp() override
    {
        QX_REQUIRE_ROOT("mounting LazyFS needs root");
        QX_REQUIRE_MOUNTED(disk.Mount(root.File("disk")));
        configHome = std::make_unique<EnvGuard>("XDG_CONFIG_HOME", QFile::encodeName(disk.Path() + "/registry"));
        document = disk.Path() + '/' + GetParam().relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(document).path()));
    }

    QString Kind() const { return QString::fromLatin1(GetParam().kind); }

    // Runs document_saver to its end; its output.
    QString RunSaver(const QStringList &arguments, int *exitCode = nullptr)
    {
        QProcess saver;
        saver.start(HelperProgram("document_saver"), arguments);
        const bool ended = saver.waitForFinished(kHelperTimeoutMs);
        if (!ended)
            saver.kill();
        saver.waitForFinished();
        if (exitCode)
            *exitCode = ended && saver.exitStatus() == QProcess::NormalExit ? saver.exitCode() : -1;
        return QString::fromUtf8(saver.readAllStandardOutput()).trimmed();
    }

    // The version the document holds as the program reads it, or -1 (with why in *damage).
    qint64 VersionOnDisk(QString *damage)
    {
        int exitCode = 0;
        const QString answer = RunSaver({"read", Kind(), document}, &exitCode);
        if (exitCode != 0 || !answer.startsWith("version ")) {
            *damage = answer;
            return -1;
        }
        return answer.mid(8).toLongLong();
    }

    void SaveVersions(qint64 first, qint64 last)
    {
        int exitCode = 0;
        const QString output = RunSaver({"save", Kind(), document, QString::number(first), QString::number(last)}, &exitCode);
        ASSERT_EQ(exitCode, 0) << output.toStdString();
    }

    // Every entry of the document's folder, hidden ones too.
    QStringList FolderEntries() const
    {
        QStringList entries = QFileInfo(document).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                   QDir::NoDotAndDotDot);
        // FUSE keeps a file that was replaced or deleted while still open under such a
        // name until the last descriptor closes: the mount's, not a file of the save.
        entries.removeIf([](const QString &name) { return name.startsWith(QLatin1String(".fuse_hidden")); });
        entries.sort();
        return entries;
    }

    // How long one save takes, from a run of a few uninterrupted ones.
    qint64 MeasureSaveUs(qint64 first, int saves)
    {
        QProcess saver;
        saver.start(HelperProgram("document_saver"),
                    {"save", Kind(), document, QString::number(first), QString::number(first + saves)});
        QElapsedTimer clock;
        // From the first save's end: the program's start is not part of a save.
        while (!saver.canReadLine() && saver.waitForReadyRead(kHelperTimeoutMs)) {
        }
        clock.start();
        saver.waitForFinished(kHelperTimeoutMs);
        EXPECT_EQ(saver.exitCode(), 0);
        return std::max<qint64>(clock.nsecsElapsed() / 1000 / saves, 1);
    }

    // Starts saving versions from `next` on, lets `finished` saves end, waits delayUs more,
    // kills the saver and cuts the power. The last version whose save had returned.
    qint64 SaveAndCut(qint64 next, int finished, qint64 delayUs)
    {
        QProcess saver;
        saver.start(HelperProgram("document_saver"), {"save", Kind(), document, QString::number(next)});
        EXPECT_TRUE(saver.waitForStarted());
        qint64 lastSaved = next - 1;
        auto readLines = [&] {
            while (saver.canReadLine()) {
                const QByteArray line = saver.readLine().trimmed();
                if (line.startsWith("saved "))
                    lastSaved = line.mid(6).toLongLong();
            }
        };
        while (lastSaved < next - 1 + finished && saver.waitForReadyRead(kHelperTimeoutMs))
            readLines();
        QThread::usleep(quint64(delayUs));
        saver.kill();
        saver.waitForFinished(-1);
        readLines();
        EXPECT_TRUE(disk.PowerCut()) << "LazyFS did not drop its cache";
        return lastSaved;
    }
};

TEST_P(PowerCutSave, TheDocumentIsWholeAfterEveryCutAndTheNextSaveLeavesNoTemporaryFile)
{
    SaveVersions(1, 2);
    const QStringList entriesOfASave = FolderEntries();
    const qint64 saveUs = MeasureSaveUs(3, 4);
    ASSERT_TRUE(disk.Settle(disk.Path()));
    qint64 version = 7; // the last one saved

    const int cuts = qEnvironmentVariableIsSet("QX_SAVE_CUT_COUNT") ? qEnvironmentVariableIntValue("QX_SAVE_CUT_COUNT")
                                                                    : kDefaultCuts;
    const quint32 seed = qEnvironmentVariableIsSet("QX_SAVE_CUT_SEED") ? quint32(qEnvironmentVariableIntValue("QX_SAVE_CUT_SEED"))
                                                                       : 25;
    QRandomGenerator random(seed);
    int midSave = 0;
    int keptOld = 0;
    int tookNew = 0;
    for (int cut = 0; cut < cuts; ++cut) {
        SCOPED_TRACE("cut " + std::to_string(cut) + ", seed " + std::to_string(seed));
        // A moment anywhere in a save: after one or two whole saves, up to two saves' time on.
        const qint64 lastSaved = SaveAndCut(version + 1, 1 + int(random.bounded(2)), qint64(random.bounded(2 * saveUs)));

        QString damage;
        const qint64 onDisk = VersionOnDisk(&damage);
        ASSERT_NE(onDisk, -1) << "the document after the cut: " << damage.toStdString();
        // A temporary file beside the document shows that the cut came in the middle of a save.
        midSave += FolderEntries() != entriesOfASave ? 1 : 0;
        EXPECT_TRUE(onDisk == lastSaved || onDisk == lastSaved + 1)
            << "holds version " << onDisk << ", the last save that returned was " << lastSaved;
        (onDisk == lastSaved ? keptOld : tookNew) += 1;

        version = onDisk + 1;
        SaveVersions(version, version);
        EXPECT_EQ(FolderEntries(), entriesOfASave) << "after the next save, nothing of the cut one is left";
        ASSERT_EQ(VersionOnDisk(&damage), version) << damage.toStdString();
    }
    std::cout << "  " << GetParam().name << ": " << cuts << " cuts, " << midSave << " in the middle of a save, " << keptOld << " kept the version saved last, "
              << tookNew << " had the next one; one save takes about " << saveUs << " us\n";
}

INSTANTIATE_TEST_SUITE_P(Documents, PowerCutSave, ::testing::ValuesIn(kDocuments),
                         [](const ::testing::TestParamInfo<DocumentCase> &info) { return info.param.name; });

} // namespace
