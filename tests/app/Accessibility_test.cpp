// The updater's real window as a screen-reader user meets it: under an X server, with
// the AT-SPI stack a desktop runs, read and driven by an AT-SPI client
// (tests/app/accessibility_check.py, with pyatspi), the updater running as the ordinary
// user 65534 (interactive mode).
#include "app/EndToEndFixture.h"
#include "text/translation/Translation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <sys/stat.h>

using namespace testsupport;

namespace {

// The system's interpreter, where python3-pyatspi installs (not one of a user's own).
const QString kPython = QStringLiteral("/usr/bin/python3");

QString T(const char *text)
{
    return TranslateText(text).remove(QLatin1Char('&'));
}

class Accessibility : public EndToEndFixture
{
protected:
    void SetUp() override
    {
        QX_REQUIRE_ROOT("the window runs as the user 65534, the folders are handed to it");
        // CI installs the packages (scripts/lib/deps.sh): there a missing one is a failure.
        QString missing;
        for (const char *tool : {"Xvfb", "dbus-daemon", "dbus-send"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                missing = QString::fromLatin1(tool);
        }
        if (QProcess::execute(kPython, {"-c", "import pyatspi"}) != 0)
            missing = QStringLiteral("pyatspi");
        if (!missing.isEmpty()) {
            if (RunningUnderCi())
                FAIL() << missing.toStdString() << " is missing";
            GTEST_SKIP() << missing.toStdString() << " is missing (scripts/lib/deps.sh lists its package)";
        }
        EndToEndFixture::SetUp();
    }

    QJsonObject Expected() const
    {
        return QJsonObject{
            {"window", "Testkatalog"},
            {"banner", "Testkatalog - " + T("!!Aktualisierung der Anwendung wird durchgeführt...")},
            {"cancel", T("!!Abbruch")},
            {"question", T("!!Wollen Sie das Update abbrechen?")},
            {"yes", T("!!&Ja")},
            {"no", T("!!&Nein")},
            {"cancelled", T("!!Update abgebrochen")},
            {"waitLine", T("!!Warte auf Programmende...")},
            {"progress", QJsonObject{{"waiting", QJsonArray{0, 100, 0}}, {"ended", QJsonArray{0, 100, 0}}}},
        };
    }

    // Runs the check as the user 65534; its report (exit code of the updater, dialogs).
    QJsonObject RunCheck(const QJsonObject &expected)
    {
        const QString script = root.File("accessibility_check.py");
        const QString expectedFile = root.File("expected.json");
        const QString reportFile = root.File("report.json");
        const QString runtime = root.File("runtime");
        EXPECT_TRUE(QFile::copy(QStringLiteral(QX_TEST_SOURCE_DIR "/app/accessibility_check.py"), script));
        WriteBytes(expectedFile, QJsonDocument(expected).toJson());
        QDir().mkpath(runtime);
        EXPECT_EQ(QProcess::execute("chown", {"-R", "65534:65534", root.Path()}), 0);
        EXPECT_EQ(chmod(QFile::encodeName(root.Path()).constData(), 0755), 0);
        EXPECT_EQ(chmod(QFile::encodeName(runtime).constData(), 0700), 0);

        QByteArray output;
        const int code = RunAsNobody("env", {"HOME=" + root.Path(), "XDG_RUNTIME_DIR=" + runtime, kPython, script,
                                             expectedFile, reportFile, "--", updater},
                                     240000, &output);
        EXPECT_EQ(code, 0) << output.constData();
        return QJsonDocument::fromJson(ReadBytes(reportFile)).object();
    }
};

TEST_F(Accessibility, WhileTheHostRunsCancelIsReachedByKeyboardAndMouseAndEndsTheRun)
{
    Install("a.dll", "old a");
    Stage("a.dll", "new a");
    QProcess running;
    StartHost(running, {"--run-ms", "240000"});
    WriteJob(hostProgram, int32_t(running.processId()), "--record " + root.File("restarted"));
    const auto before = Files(host);

    const QJsonObject report = RunCheck(Expected());

    EXPECT_EQ(report.value("exitCode").toInt(-1), 1);
    EXPECT_EQ(report.value("dialogs").toArray(),
              (QJsonArray{T("!!Wollen Sie das Update abbrechen?"), T("!!Wollen Sie das Update abbrechen?"),
                          T("!!Update abgebrochen")}));
    EXPECT_EQ(running.state(), QProcess::Running) << "the run ended without waiting for the host";
    EXPECT_EQ(Files(host), before);
    running.kill();
    running.waitForFinished();
}

} // namespace
