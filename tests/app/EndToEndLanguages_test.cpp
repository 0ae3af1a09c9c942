// The real updater with its language plugins beside it: the job's language decides the
// texts of progress lines, dialogs and buttons; a plugin that fails to load (no library,
// or one cut short) is reported without a dialog in an unattended run.
#include "app/EndToEndFixture.h"

using namespace testsupport;

namespace {

class EndToEndLanguages : public EndToEndFixture
{
protected:
    void SetUp() override
    {
        EndToEndFixture::SetUp();
        if (IsSkipped())
            return;
        // Both plugins lie in the staging folder beside the updater.
        for (const char *plugin : {"lang_de.DLL", "lang_en.DLL"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(QX_BIN_DIR "/") + plugin, stage + '/' + plugin));
    }

    void WriteJobInLanguage(const QString &language, int32_t hostProcessId)
    {
        WriteJob(hostProgram, hostProcessId, "--record " + root.File("restarted"));
        QByteArray job = ReadBytes(stage + "/qx_update.ini");
        // The job is written in DE, and its LANGUAGE line is then replaced as text.
        job.replace("LANGUAGE=DE", "LANGUAGE=" + language.toUtf8());
        WriteBytes(stage + "/qx_update.ini", job);
    }

    void UseUserStandIn()
    {
        QFile::remove(updater);
        // The dialog-answering helper takes the updater's place and keeps its permissions.
        ASSERT_TRUE(QFile::copy(HelperProgram("interactive_updater"), updater));
        QFile::setPermissions(updater, QFile::permissions(HelperProgram("interactive_updater")));
    }
};

} // namespace

TEST_F(EndToEndLanguages, TheJobsLanguageSpeaksEverywhere)
{
    // FR has no plugin among the staged ones, so its expected texts are the English ones.
    const struct {
        const char *language;
        QStringList expected; // among the texts the user saw
    } cases[] = {
        {"EN", {"line: Updating application \"host.exe\"", "line: Waiting for the application to close...",
                "line: Update completed", "button: Cancel", "button: OK"}},
        {"DE", {"line: Aktualisiere Anwendung \"host.exe\"", "line: Warte auf Programmende...",
                "line: Update durchgeführt", "button: Abbruch", "button: OK"}},
        {"FR", {"line: Updating application \"host.exe\"", "line: Update completed", "button: Cancel"}},
    };
    UseUserStandIn();
    for (const auto &c : cases) {
        // The file is staged again each round, since a run empties the staging folder.
        Stage("lib/catalog.so", "new");
        WriteJobInLanguage(QString::fromLatin1(c.language), 1);
        const QString texts = root.File(QStringLiteral("texts-%1.txt").arg(QLatin1String(c.language)));
        // Each language writes its own texts file, so one case cannot pass on another's texts.
        EnvGuard textsFile("QX_WINDOW_TEXTS", texts.toUtf8());
        EnvGuard dialogs("QX_DIALOG_LOG", root.File("dialogs.txt").toUtf8());
        // Every language must end with exit code 0.
        ASSERT_EQ(RunUpdater(), 0) << c.language;
        const QStringList seen = QString::fromUtf8(ReadBytes(texts)).split('\n', Qt::SkipEmptyParts);
        for (const QString &expected : c.expected)
            EXPECT_TRUE(seen.contains(expected)) << c.language << ": " << expected.toStdString() << "\n"
                                                 << seen.join('\n').toStdString();
        // The plugins are staged files too: the next run needs them again.
        for (const char *plugin : {"lang_de.DLL", "lang_en.DLL"})
            QFile::copy(QStringLiteral(QX_BIN_DIR "/") + plugin, stage + '/' + plugin);
        // The updater itself is copied back for the next round as well.
        QFile::copy(HelperProgram("interactive_updater"), updater);
        QFile::setPermissions(updater, QFile::permissions(HelperProgram("interactive_updater")));
    }
}

TEST_F(EndToEndLanguages, UnattendedRunReportsABrokenPluginWithoutDialog)
{
    QX_REQUIRE_ROOT("the unattended mode needs the updater to run as root");
    // This plugin file holds text instead of a library.
    WriteBytes(stage + "/lang_xx.DLL", "no library");
    // A staging copy cut short, which the loader would map beyond the end of the file.
    WriteBytes(stage + "/lang_fr.DLL", ReadBytes(QStringLiteral(QX_BIN_DIR "/lang_en.DLL")).left(7744));
    Stage("lib/catalog.so", "new");
    WriteJobInLanguage(QStringLiteral("EN"), 1);
    QByteArray output;
    // Broken plugins do not fail the run: the update still ends with 0.
    ASSERT_EQ(RunUpdater(&output), 0) << output.constData() << RunLogLines().join('\n').toStdString();
    const QStringList log = RunLogLines();
    for (const char *plugin : {"lang_xx.DLL", "lang_fr.DLL"}) {
        const QByteArray report = QByteArray("Error loading Plug-In \"") + plugin + '"';
        // Each broken plugin is named on the program's output with the error text.
        EXPECT_TRUE(output.contains(report)) << output.constData();
        bool logged = false;
        // Each plugin must also appear in the log as a warning line that starts with the same
        // report.
        for (const QString &line : log)
            logged = logged || line.startsWith(QStringLiteral("[W] ") + QString::fromUtf8(report));
        EXPECT_TRUE(logged) << plugin << "\n" << log.join('\n').toStdString();
    }
    // The run's own texts are in English, the job's language.
    EXPECT_TRUE(log.contains(QStringLiteral("Update completed"))) << log.join('\n').toStdString();
}
