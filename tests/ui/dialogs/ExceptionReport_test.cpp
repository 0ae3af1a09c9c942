/*
 * Checks the exception report. HandleException appends an entry to a UTF-16 LE fail log under
 * HOME/Documents, and shows the message, passes it to a sink or, for EAbort, only logs it. A full
 * log is moved aside to NRBFail_2.log. Odd log paths must neither raise nor write through a link.
 * The crash handler is checked in the helper program crash_probe. The fixture points HOME and
 * XDG_CONFIG_HOME at a temporary folder and turns on throw stack tracking and silent reporting
 * with a collecting sink before each test. TearDown undoes this in reverse order.
 */
#include "common/HVException.h"
#include "platform/system/CallStack.h"
#include "ui/dialogs/DialogProbe.h"
#include "ui/dialogs/ExceptionReport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <csignal>
#include <stdexcept>

using testsupport::EnvGuard;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

// One line of 40 dashes begins each entry, so counting this line counts entries.
const QString kDashes(40, QLatin1Char('-'));

// noinline keeps ThrowFromHere as its own frame in the recorded stack, which one test searches for
// by name.
[[gnu::noinline]] void ThrowFromHere()
{
    throw HVException(QStringLiteral("Datei kaputt"));
}

QString Utf16Text(const QByteArray &bytes)
{
    // Skips the two-byte mark and halves the rest into code units. An odd trailing byte is dropped
    // by the integer division.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

class ExceptionReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tracking must be on before anything is thrown, or the throw's stack is not captured.
        SetThrowStackTracking(true);
        SetExceptionReportSilent(true);
        // In silent mode, messages go to this sink instead of a dialog, so the tests can read them
        // from sunk.
        SetExceptionReportSink([this](const QString &message) { sunk.append(message); });
    }
    void TearDown() override
    {
        SetExceptionReportSink(nullptr);
        SetExceptionReportSilent(false);
        SetThrowStackTracking(false);
    }
    // The path under the temporary HOME where the report is expected.
    QString FailLog() const { return home.File(QStringLiteral("Documents/NRBFail.log")); }
    void ReportThrown()
    {
        try {
            ThrowFromHere();
        } catch (const std::exception &e) {
            HandleException(e);
        }
    }

    TempFolder home;
    // Members start in declaration order, so home exists before the guards read its path. They are
    // destroyed in reverse, so the variables are restored before the folder goes.
    EnvGuard homeGuard{"HOME", home.Path().toUtf8()};
    EnvGuard configGuard{"XDG_CONFIG_HOME", home.File(QStringLiteral("config")).toUtf8()};
    QStringList sunk;
};

} // namespace

TEST(ExceptionReportText, Form)
{
    // The expected text drops the seconds: 14:05:59 appears as "14:05".
    const QDateTime time(QDate(2026, 12, 12), QTime(14, 5, 59));
    // The form is: date and time, blank line, message, blank line, one frame per line, blank line,
    // "---", with CRLF line ends.
    EXPECT_EQ(ExceptionReportText(time, QStringLiteral("Meldung"), {QStringLiteral("f1"), QStringLiteral("f2")}),
              QStringLiteral("12.12.2026 14:05\r\n\r\nMeldung\r\n\r\nf1\r\nf2\r\n\r\n---"));
}

TEST_F(ExceptionReportTest, TwoReportsGiveTwoEntriesWithTheStackOfTheThrow)
{
    ReportThrown();
    ReportThrown();
    EXPECT_EQ(FailLog(), FailLogFileName());
    const QByteArray bytes = ReadBytes(FailLog());
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE")) << "UTF-16 LE with mark";
    const QString text = Utf16Text(bytes);
    // Each entry's dash line stands on a line of its own.
    EXPECT_EQ(text.count(QStringLiteral("\r\n") + kDashes + QStringLiteral("\r\n")), 2) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("\r\nDatei kaputt\r\n")), 2);
    EXPECT_EQ(text.count(QStringLiteral("\r\n---\r\n\r\n")), 2) << "each entry ends with --- and an empty line";
    EXPECT_TRUE(text.contains(QStringLiteral("ThrowFromHere"))) << "the stack of the throw:\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ExceptionReport_test.cpp:"))) << "file and line";
    EXPECT_EQ(sunk, QStringList({QStringLiteral("Datei kaputt"), QStringLiteral("Datei kaputt")}));
}

TEST_F(ExceptionReportTest, SizeLimitStartsANewGeneration)
{
    // The BOM plus kFailLogMaxSize bytes puts the file just past the limit.
    const QByteArray old = "\xFF\xFE" + QByteArray(kFailLogMaxSize, 'x');
    WriteBytes(FailLog(), old);
    ReportThrown();
    // The full log moves to NRBFail_2.log unchanged, and the new log holds only the new entry.
    EXPECT_EQ(ReadBytes(home.File(QStringLiteral("Documents/NRBFail_2.log"))), old);
    const QByteArray fresh = ReadBytes(FailLog());
    EXPECT_TRUE(fresh.startsWith("\xFF\xFE"));
    EXPECT_EQ(Utf16Text(fresh).count(kDashes), 1);
}

TEST_F(ExceptionReportTest, MessagesAfterTheReport)
{
    SetExceptionReportSilent(false);
    DialogProbe probe;
    HandleException(HVException(QStringLiteral("Gezeigt")));
    // An EAbort is logged but not shown. The plain std::exception is shown with its what() text.
    HandleException(EAbort(QStringLiteral("Abbruch ohne Meldung")));
    HandleException(std::runtime_error("plain failure"));
    HandleException(HVException(QString())); // no message: ignored
    EXPECT_EQ(probe.Shown, QStringList({QStringLiteral("Gezeigt"), QStringLiteral("plain failure")}));
    const QString text = Utf16Text(ReadBytes(FailLog()));
    // Three entries for four calls: the one without a message is not logged.
    EXPECT_EQ(text.count(kDashes), 3) << "the abort is logged too";
    EXPECT_TRUE(text.contains(QStringLiteral("Abbruch ohne Meldung")));
    // With silent mode off, messages go to the dialog, not to the sink.
    EXPECT_TRUE(sunk.isEmpty()) << "the silent sink is for silent runs";
}

TEST_F(ExceptionReportTest, HostileFailLogsNeverRaiseNorWriteThroughALink)
{
    TempFolder elsewhere;
    const QString victim = elsewhere.File(QStringLiteral("victim.txt"));
    WriteBytes(victim, "keep");
    // Each case spoils the log's path in one way. check confirms that nothing was written where it
    // should not be, and the message must still reach the sink.
    const struct {
        const char *name;
        std::function<void()> prepare;
        std::function<void()> check;
    } cases[] = {
        {"link",
         [&] {
             QDir().mkpath(home.File(QStringLiteral("Documents")));
             // The log path is a symlink to a file elsewhere. Writing through it would change
             // victim.txt.
             ASSERT_TRUE(QFile::link(victim, FailLog()));
         },
         [&] {
             EXPECT_EQ(ReadBytes(victim), QByteArray("keep"));
             EXPECT_TRUE(QFileInfo(FailLog()).isSymLink());
         }},
        {"folder", [&] { QDir().mkpath(FailLog()); }, [&] { EXPECT_TRUE(QFileInfo(FailLog()).isDir()); }},
        {"documents is a file", [&] { WriteBytes(home.File(QStringLiteral("Documents")), "file"); },
         [&] { EXPECT_EQ(ReadBytes(home.File(QStringLiteral("Documents"))), QByteArray("file")); }},
        {"2 GB",
         [&] {
             WriteBytes(FailLog(), "\xFF\xFE");
             QFile big(FailLog());
             // resize extends the file to 2 << 30 bytes (2 GiB) without writing them.
             ASSERT_TRUE(big.open(QIODevice::ReadWrite) && big.resize(qint64(2) << 30));
         },
         [&] {
             EXPECT_EQ(QFileInfo(home.File(QStringLiteral("Documents/NRBFail_2.log"))).size(), qint64(2) << 30);
             // The big file moves to NRBFail_2.log, and a new, small log starts.
             EXPECT_LT(QFileInfo(FailLog()).size(), 100000);
         }},
    };
    for (const auto &c : cases) {
        // Clears both a Documents folder and a Documents file, so each case starts from nothing.
        QDir(home.File(QStringLiteral("Documents"))).removeRecursively();
        QFile::remove(home.File(QStringLiteral("Documents")));
        sunk.clear();
        c.prepare();
        ReportThrown();
        c.check();
        EXPECT_EQ(sunk, QStringList({QStringLiteral("Datei kaputt")})) << c.name << ": the message still goes out";
    }
}

// Runs crash_probe once per mode. For a signal, the process must end by that signal after the
// handler has written the log. The event exception ends normally, exit code 0, and prints its
// message.
TEST_F(ExceptionReportTest, CrashesAndEventExceptionsInAProgram)
{
    const struct {
        const char *mode;
        int signal; // 0: a normal end with exit code 0
        const char *expected;
    } cases[] = {
        {"segv", SIGSEGV, "signal SIGSEGV (11) at address 0x"},
        {"abort", SIGABRT, "signal SIGABRT (6)"},
        {"bus", SIGBUS, "signal SIGBUS (7)"},
        {"event-exception", 0, "Fehler im Ereignis"},
    };
    for (const auto &c : cases) {
        // Starts each mode from no log, so exactly one entry is expected.
        QFile::remove(FailLog());
        QProcess probe;
        // Merged channels, so readAll also holds standard error, where silent runs print the
        // message.
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(testsupport::HelperProgram(QStringLiteral("crash_probe")), {QString::fromLatin1(c.mode)});
        ASSERT_TRUE(probe.waitForFinished(60000)) << c.mode;
        const QByteArray output = probe.readAll();
        if (c.signal) {
            EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit) << c.mode;
            EXPECT_EQ(probe.exitCode(), c.signal) << c.mode << " ends with its signal";
        } else {
            EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(probe.exitCode(), 0) << output.constData();
            EXPECT_TRUE(output.contains(c.expected)) << "silent: the message on standard error";
        }
        const QByteArray bytes = ReadBytes(FailLog());
        ASSERT_TRUE(bytes.startsWith("\xFF\xFE")) << c.mode;
        const QString text = Utf16Text(bytes);
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.expected))) << c.mode << "\n" << text.toStdString();
        EXPECT_EQ(text.count(kDashes), 1) << c.mode;
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n---\r\n\r\n"))) << c.mode;
        if (c.signal) {
            // Frames of the helper program appear as its name plus an offset.
            EXPECT_TRUE(text.contains(QStringLiteral("crash_probe+0x"))) << c.mode << ": frames of the program\n"
                                                                       << text.toStdString();
        }
    }
}
