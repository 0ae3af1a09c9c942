// Under a real X server (Xvfb): while the updater waits for the host to end, its window
// answers the desktop's liveness ping, so the desktop never offers to force-quit it in
// the middle of an update.
#include "app/EndToEndFixture.h"

#include <QStandardPaths>

using namespace testsupport;

namespace {

// An Xvfb server on a free display for the test's life.
class XServer
{
public:
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        // -displayfd 1: the server picks a free display and prints its number.
        m_process.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        if (!m_process.waitForStarted())
            return;
        while (m_display.isEmpty() && m_process.waitForReadyRead(30000))
            if (m_process.canReadLine())
                m_display = QStringLiteral(":") + QString::fromLatin1(m_process.readLine()).trimmed();
    }
    ~XServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }
    const QString &Display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

class WindowLiveness : public EndToEndFixture
{
};

} // namespace

TEST_F(WindowLiveness, TheWindowAnswersTheDesktopWhileTheHostRuns)
{
    XServer server;
    if (server.Display().isEmpty())
        GTEST_SKIP() << "no Xvfb";
    QFile::remove(updater);
    ASSERT_TRUE(QFile::copy(HelperProgram("interactive_updater"), updater));
    QFile::setPermissions(updater, QFile::permissions(HelperProgram("interactive_updater")));

    Stage("lib/catalog.so", "version 2");
    QProcess running;
    StartHost(running, {"--run-ms", "8000"});
    WriteJob(hostProgram, int32_t(running.processId()), "--record " + root.File("restarted"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", server.Display());
    environment.insert("QX_HELPER_USE_DISPLAY", "1");
    environment.insert("QX_DIALOG_LOG", root.File("dialogs.txt"));
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("WAYLAND_DISPLAY");
    QProcess window;
    window.setProcessEnvironment(environment);
    window.setProcessChannelMode(QProcess::ForwardedChannels);
    window.start(updater, {});
    ASSERT_TRUE(window.waitForStarted());

    // The desktop's check: four pings while the updater waits for the host, each to be
    // answered before the desktop would give up on the window.
    QProcess desktop;
    desktop.setProcessEnvironment(environment);
    desktop.setProcessChannelMode(QProcess::MergedChannels);
    desktop.start(HelperProgram("x11_ping"), {QString::number(window.processId()), "4", "250", "5000"});
    ASSERT_TRUE(desktop.waitForFinished(60000));
    const QByteArray seen = desktop.readAll();
    EXPECT_EQ(desktop.exitCode(), 0) << seen.constData();
    EXPECT_EQ(running.state(), QProcess::Running) << "the pings fell into the host wait";
    std::printf("%s", seen.constData());

    ASSERT_TRUE(running.waitForFinished(30000));
    ASSERT_TRUE(window.waitForFinished(120000));
    EXPECT_EQ(window.exitCode(), 0);
    EXPECT_EQ(Installed("lib/catalog.so"), "version 2");
}
