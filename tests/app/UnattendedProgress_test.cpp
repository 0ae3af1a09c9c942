// An unattended run (root) reports each progress line, as it happens, to the system
// journal and, when started from a terminal, on that terminal; the run log stays the
// record. The journal is a socket of the test's own (tests/helpers/journal_capture), the
// terminal a pseudo-terminal (tests/helpers/pty_capture).
#include "app/EndToEndFixture.h"
#include "text/translation/Translation.h"

#include <QRegularExpression>

using namespace testsupport;

namespace {

// Translates the German source text into the current language, so the expectations match whatever
// language the run uses.
QString T(const char *text)
{
    return TranslateText(text);
}

class UnattendedProgress : public EndToEndFixture
{
protected:
    // File the capture helper writes to: journal entries or terminal output.
    QString captured = root.File("captured");

    void SetUp() override
    {
        QX_REQUIRE_ROOT("the unattended mode is the root run");
        EndToEndFixture::SetUp();
    }

    // The run log's lines without the separator, split into level mark and text.
    QList<std::pair<QString, QString>> LoggedLines() const
    {
        // Blank lines are separators in the run log and are skipped.
        QList<std::pair<QString, QString>> lines;
        for (const QString &line : RunLogLines()) {
            if (line.isEmpty())
                continue;
            // The marks are three characters followed by a blank: "[W] Datei" gives ("[W]",
            // "Datei"); unmarked lines get an empty mark and their whole text.
            const bool marked = line.startsWith("[W] ") || line.startsWith("[E] ");
            lines.append({marked ? line.left(3) : QString(), marked ? line.mid(4) : line});
        }
        return lines;
    }

    // A copy that fails after its retries: warnings, errors and a rolled-back outcome.
    void StageAFailingCopy()
    {
        // a.dll can be replaced; z.dll's target is taken by a folder holding a non-empty folder of
        // the same name, so its copy fails after its retries and the run rolls back.
        Install("a.dll", "old a");
        Install("z.dll/z.dll/inner", "a folder where the file belongs");
        Stage("a.dll", "new a");
        Stage("z.dll", "new z");
        WriteJob(hostProgram, 1);
    }
};

// One journal entry per block of "NAME=value" lines (see journal_capture).
QList<QMap<QString, QString>> JournalEntries(const QByteArray &bytes)
{
    // A blank line ends an entry; several blank lines in a row add no empty entries.
    QList<QMap<QString, QString>> entries;
    QMap<QString, QString> entry;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.isEmpty()) {
            if (!entry.isEmpty())
                entries.append(entry);
            entry.clear();
            continue;
        }
        // Splits at the first '=', so a value may contain '=' itself.
        const qsizetype equals = line.indexOf('=');
        entry.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return entries;
}

TEST_F(UnattendedProgress, EveryLineGoesToTheJournalWithItsPriorityAndTheLastTellsTheOutcome)
{
    StageAFailingCopy();

    QByteArray output;
    // The updater runs under journal_capture, which records what is sent to the journal socket
    // into captured; the failed copy gives exit code 1.
    ASSERT_EQ(RunUpdater(&output, 120000, {HelperProgram("journal_capture"), captured, "--"}), 1) << output.constData();

    const QList<QMap<QString, QString>> entries = JournalEntries(ReadBytes(captured));
    const auto logged = LoggedLines();
    ASSERT_EQ(entries.size(), logged.size() + 1) << "one entry per line of the run log, then the outcome";
    // Syslog priorities: 6 informational, 4 warning, 3 error, mapped from the run log's marks.
    const QMap<QString, QString> priorityOfMark{{"", "6"}, {"[W]", "4"}, {"[E]", "3"}};
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto &entry = entries[i];
        EXPECT_EQ(entry.value("SYSLOG_IDENTIFIER"), "qxupdater");
        EXPECT_EQ(entry.value("QX_HOST_FOLDER"), host);
        EXPECT_EQ(entry.value("QX_UPDATE_NUMBER"), "7");
        // The extra last entry is the outcome: it shares the common fields checked above, and its
        // own fields are checked after the loop.
        if (i == logged.size())
            break;
        EXPECT_EQ(entry.value("MESSAGE"), logged[i].second);
        EXPECT_EQ(entry.value("PRIORITY"), priorityOfMark.value(logged[i].first)) << logged[i].second.toStdString();
        // Only the outcome entry carries QX_OUTCOME.
        EXPECT_FALSE(entry.contains("QX_OUTCOME"));
    }
    const QStringList marks = [&] {
        QStringList all;
        for (const auto &line : logged)
            all << line.first;
        return all;
    }();
    EXPECT_TRUE(marks.contains("[W]") && marks.contains("[E]")) << "the run had warnings and errors";
    const auto &last = entries.last();
    // The outcome message adds the exit code to the outcome text; its priority is the error level
    // 3.
    EXPECT_EQ(last.value("MESSAGE"), T("!!Update abgebrochen") + " (exit code 1)");
    EXPECT_EQ(last.value("QX_OUTCOME"), T("!!Update abgebrochen"));
    EXPECT_EQ(last.value("QX_EXIT_CODE"), "1");
    EXPECT_EQ(last.value("PRIORITY"), "3");
}

TEST_F(UnattendedProgress, WithoutAJournalTheRunIsTheSame)
{
    Install("a.dll", "old a");
    Stage("a.dll", "new a");
    WriteJob(hostProgram, 1);

    QByteArray output;
    // --no-socket gives the run no journal to write to; the update must still succeed with exit
    // code 0 and nothing captured.
    ASSERT_EQ(RunUpdater(&output, 120000, {HelperProgram("journal_capture"), captured, "--no-socket", "--"}), 0)
        << output.constData();

    EXPECT_EQ(Installed("a.dll"), "new a");
    EXPECT_TRUE(ReadBytes(captured).isEmpty());
    // The run log still records the outcome line.
    EXPECT_TRUE(LoggedLines().contains(std::pair<QString, QString>({}, T("!!Update durchgeführt"))));
}

TEST_F(UnattendedProgress, OnATerminalEachLineIsPrintedWithTimeAndLevelAndTheLastTellsTheOutcome)
{
    StageAFailingCopy();

    QByteArray output;
    // pty_capture runs the updater on a pseudo-terminal and stores what it prints.
    ASSERT_EQ(RunUpdater(&output, 120000, {HelperProgram("pty_capture"), captured, "--"}), 1) << output.constData();

    // Date, time, the level word padded with blanks, then the line's text.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (info|warning|error) +(.*)$"));
    const QMap<QString, QString> levelOfMark{{"", "info"}, {"[W]", "warning"}, {"[E]", "error"}};
    QList<std::pair<QString, QString>> printed;
    // Terminal output has CRLF line ends; empty parts are dropped.
    for (const QString &line : QString::fromUtf8(ReadBytes(captured)).split("\r\n", Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = form.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        printed.append({match.captured(1), match.captured(2)});
    }
    const auto logged = LoggedLines();
    // One printed line per run-log line, then the outcome line.
    ASSERT_EQ(printed.size(), logged.size() + 1);
    for (qsizetype i = 0; i < logged.size(); ++i)
        EXPECT_EQ(printed[i], std::make_pair(levelOfMark.value(logged[i].first), logged[i].second));
    EXPECT_EQ(printed.last(), std::make_pair(QString("error"), T("!!Update abgebrochen") + " (exit code 1)"));
}

TEST_F(UnattendedProgress, ToAPipeNothingIsPrinted)
{
    Install("a.dll", "old a");
    Stage("a.dll", "new a");
    WriteJob(hostProgram, 1);

    QByteArray output;
    // With output to a pipe, neither a progress text nor the outcome line with its exit code is
    // printed.
    ASSERT_EQ(RunUpdater(&output), 0);

    EXPECT_FALSE(output.contains(T("!!Warte auf Programmende...").toUtf8())) << output.constData();
    EXPECT_FALSE(output.contains("exit code")) << output.constData();
}

} // namespace
