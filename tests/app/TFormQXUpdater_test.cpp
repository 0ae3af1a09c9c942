/*
 * Tests of the updater window: its fixed layout, the progress list, result and exception reports,
 * the cancel question, keyboard handling, reading the job when shown, and the failing-job paths
 * that close the window with exit code 1. Most tests build a window from the program name alone
 * and set StartJobOnShow to false, so showing it starts no job. FormFor builds one with a job file
 * and an attendance instead. The fixture's DialogProbe answers task dialogs through handlers
 * queued with Then and records their texts in Shown. WaitUntilClosed polls the event loop while
 * the window closes itself.
 */
#include "app/TFormQXUpdater.h"

#include "common/HVException.h"
#include "common/ProgressLevel.h"
#include "support/TestSupport.h"
#include "text/translation/Translation.h"
#include "ui/controls/THVButtonPanel.h"
#include "ui/controls/THVProgressBar.h"
#include "ui/controls/THVTitle.h"
#include "ui/dialogs/DialogProbe.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

// Returns the list rows' texts in order, so a test can compare the whole list, including the
// closing "Close" and empty lines, in one check.
QStringList Lines(const TFormQXUpdater &form)
{
    QStringList lines;
    for (int i = 0; i < form.lbxMain->count(); ++i)
        lines << form.lbxMain->item(i)->text();
    return lines;
}

// Runs the event loop until the window has closed itself; bounded so a fault shows
// as a failure, not as a hanging test.
bool WaitUntilClosed(const TFormQXUpdater &form)
{
    // Thirty seconds in all; each processEvents pass returns after at most 50 ms, so the deadline
    // is checked often.
    QDeadlineTimer deadline(30000);
    while (form.isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // False when the deadline ran out with the window still visible.
    return !form.isVisible();
}

class FormTest : public ::testing::Test
{
protected:
    // Showing a window with a job switches the language (to EN in ShowReadsTheJobAndSetsCaptions)
    // and sets the application display name to the host's caption. Both are global, so they are
    // put back here, or later tests would see the previous test's texts.
    void TearDown() override
    {
        SetLanguage(QStringLiteral("DE"));
        QGuiApplication::setApplicationDisplayName(QString());
    }

    // A window whose job is the given file (two arguments, so the first one counts).
    std::unique_ptr<TFormQXUpdater> FormFor(const QString &jobFile, bool silent)
    {
        // The first entry stands where argv[0] would, so the job file is the first real argument.
        auto form = std::make_unique<TFormQXUpdater>(QStringList{"qxupdater", jobFile, "x"});
        // silent maps to Unattended, where no dialog is shown and the run log sink is used.
        form->Attendance = silent ? RunAttendance::Unattended : RunAttendance::WithUser;
        return form;
    }

    // Folder for the job files the tests write.
    TempFolder temp;
    // Catches every task dialog the window opens: answers it with the next handler from Then and
    // records its text in Shown.
    DialogProbe probe;
};

TEST_F(FormTest, LayoutFromTopToBottom)
{
    TFormQXUpdater form(QStringList{"qxupdater"});
    form.StartJobOnShow = false;
    form.show();
    QCoreApplication::processEvents();

    // Fixed size: the minimum and maximum sizes are equal.
    EXPECT_EQ(form.size(), QSize(614, 341));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("QUORVEX Update"));
    // The bands stack without gaps: header 41 + title 50 + panel 210 + buttons 40 = 341, the
    // window's height.
    EXPECT_EQ(form.pnlHeader->geometry(), QRect(0, 0, 614, 41));
    EXPECT_EQ(form.imgHeader->geometry(), QRect(0, 0, 614, 41));
    EXPECT_EQ(form.imgHeader->pixmap().size(), QSize(614, 41));
    EXPECT_EQ(form.HVTitle->geometry(), QRect(0, 41, 614, 50));
    EXPECT_EQ(form.HVTitle->TitleStyle(), tsFlat);
    EXPECT_EQ(form.HVTitle->Glyph().size(), QSize(49, 40));
    EXPECT_EQ(form.HVTitle->Caption(), QStringLiteral("QUORVEX program update in Progress..."));
    EXPECT_EQ(form.ElPanel1->geometry(), QRect(0, 91, 614, 210));
    // Inside the panel: list from 8 to 174, an 8-pixel spacer to 182, the bar to 202, leaving an
    // 8-pixel bottom margin in the 210-pixel panel.
    EXPECT_EQ(form.lbxMain->geometry(), QRect(8, 8, 598, 166));
    EXPECT_EQ(form.ElPanel2->geometry(), QRect(8, 174, 598, 8));
    EXPECT_EQ(form.ProgressBar->geometry(), QRect(8, 182, 598, 20));
    EXPECT_EQ(form.ProgressBar->Step(), 1);
    EXPECT_EQ(form.ButtonPanel->geometry(), QRect(0, 301, 614, 40));
    EXPECT_EQ(form.lbxMain->currentRow(), -1);

    THVControlButton *cancel = form.ButtonPanel->FindButton(btAbbrechen);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->text(), QStringLiteral("Abbruch"));
    // right() is the last pixel column, so right() + 1 is the button's outer edge, 8 pixels inside
    // the inner panel's right edge.
    EXPECT_EQ(cancel->geometry().right() + 1, form.ButtonPanel->InnerPanel()->width() - 8);
    EXPECT_FALSE(form.ButtonPanel->FindButton(btOK)->isVisible());

    EXPECT_EQ(form.tmrStart->interval(), 100);
    // The start timer is idle because StartJobOnShow is false.
    EXPECT_FALSE(form.tmrStart->isActive());
}

TEST_F(FormTest, ProgressLinesKeepTheNewestSelected)
{
    TFormQXUpdater form(QStringList{"qxupdater"});
    QStringList logged;
    // Records each run-log call as "level:text", so the test can check both what is logged and at
    // which level.
    form.RunLogSink = [&](const QString &text, int level) { logged << QStringLiteral("%1:%2").arg(level).arg(text); };
    form.Attendance = RunAttendance::WithUser;
    for (int i = 1; i <= 5; ++i)
        form.AddProgressLine(QStringLiteral("Zeile %1").arg(i), plNormal);
    EXPECT_EQ(form.lbxMain->count(), 5);
    // The newest row (index 4 of 5) is the current, selected one.
    EXPECT_EQ(form.lbxMain->currentRow(), 4);
    EXPECT_TRUE(form.lbxMain->item(4)->isSelected());
    EXPECT_TRUE(logged.isEmpty()) << "the run log is written only in silent mode";

    form.Attendance = RunAttendance::Unattended;
    // In silent mode the line also reaches the run log; the expected "1:Warnung" shows that
    // plWarning is passed as level 1.
    form.AddProgressLine(QStringLiteral("Warnung"), plWarning);
    EXPECT_EQ(logged, QStringList{QStringLiteral("1:Warnung")});
}

TEST_F(FormTest, ReportsAddLinesAndAskOnlyWhenNotSilent)
{
    TFormQXUpdater form(QStringList{"qxupdater"});
    form.Attendance = RunAttendance::Unattended;
    // The first argument selects the error form: true gives the error icon, false the information
    // icon, as the dialog checks below show.
    form.ReportResult(true, QStringLiteral("Fehler A"));
    form.ReportResult(false, QStringLiteral("Fertig B"));
    form.ReportException(HVException(QStringLiteral("kaputt")));
    // While unattended, the reports only add list lines and open no dialog.
    EXPECT_TRUE(probe.Shown.isEmpty());

    form.Attendance = RunAttendance::WithUser;
    // Each Then handler answers the next dialog; clicking its first push button closes it, so the
    // report call returns.
    probe.Then([](THVCustomTaskDialog &dialog) {
        EXPECT_EQ(dialog.MainIconLabel()->property("TaskDialogIcon").toInt(), int(tdiError));
        dialog.PushButtons().at(0)->click();
    });
    form.ReportResult(true, QStringLiteral("Fehler C"));
    probe.Then([](THVCustomTaskDialog &dialog) {
        EXPECT_EQ(dialog.MainIconLabel()->property("TaskDialogIcon").toInt(), int(tdiInformation));
        dialog.PushButtons().at(0)->click();
    });
    form.ReportResult(false, QStringLiteral("Fertig D"));
    probe.Then([](THVCustomTaskDialog &dialog) { dialog.PushButtons().at(0)->click(); });
    // A plain std::exception is reported like an HVException: the dialog shows the bare message,
    // the list row gets the "Meldung: " prefix.
    form.ReportException(std::runtime_error("plain"));

    EXPECT_EQ(probe.Shown, (QStringList{"Fehler C", "Fertig D", "plain"}));
    EXPECT_EQ(Lines(form), (QStringList{"Fehler A", "Fertig B", "Meldung: kaputt", "Fehler C", "Fertig D",
                                        "Meldung: plain"}));
    // No dialog was left without a queued answer.
    EXPECT_EQ(probe.Unanswered, 0);
}

TEST_F(FormTest, CancelAsksAndOnlyYesSetsTheFlag)
{
    TFormQXUpdater form(QStringList{"qxupdater"});
    form.StartJobOnShow = false;
    form.show();
    probe.Then([](THVCustomTaskDialog &dialog) {
        EXPECT_EQ(DialogProbe::PlainInstruction(dialog), QStringLiteral("Wollen Sie das Update abbrechen?"));
        PressButton(dialog, QStringLiteral("Nein"));
    });
    // Clicking Cancel opens the question; "Nein" leaves the flag unset.
    form.ButtonPanel->FindButton(btAbbrechen)->click();
    EXPECT_FALSE(form.CancelConfirmed());

    probe.Then([](THVCustomTaskDialog &dialog) { PressButton(dialog, QStringLiteral("Ja")); });
    form.ButtonPanel->FindButton(btAbbrechen)->click();
    EXPECT_TRUE(form.CancelConfirmed());
    // Both clicks asked, one dialog each.
    EXPECT_EQ(probe.Shown.size(), 2);
}

// Keys as the window system delivers them: to the window's focus widget.
void Press(QWidget &window, Qt::Key key)
{
    // ASSERT_NE in a void helper ends only this function, not the calling test.
    QWidget *target = window.focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers synchronously, so the key's effect is complete when Press returns.
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

TEST_F(FormTest, TabReachesCancelAndEscapeAsksOnlyWhileTheRunCanStop)
{
    TFormQXUpdater form(QStringList{"qxupdater"});
    form.StartJobOnShow = false;
    form.show();
    form.lbxMain->setFocus();
    QWidget *cancel = form.ButtonPanel->FindButton(btAbbrechen);

    // Tab from the list moves focus to the Cancel button.
    Press(form, Qt::Key_Tab);
    EXPECT_EQ(form.focusWidget(), cancel);
    form.lbxMain->setFocus();
    probe.Then([](THVCustomTaskDialog &dialog) { PressButton(dialog, QStringLiteral("Nein")); });
    // Escape with focus in the list asks the same cancel question as the button.
    Press(form, Qt::Key_Escape);
    EXPECT_EQ(probe.Shown, QStringList{"Wollen Sie das Update abbrechen?"}) << "Escape from the list";
    EXPECT_FALSE(form.CancelConfirmed());

    // The copy begins: the button is disabled (and says so), and nothing asks any more,
    // also not after an installer gave the window back.
    form.CancelNoLongerPossible();
    form.ExternalProgramStarted();
    form.ExternalProgramFinished();
    EXPECT_FALSE(cancel->isEnabled());
    // Accessibility is switched on only for the query and off again afterwards.
    QAccessible::setActive(true);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(cancel)->state().disabled);
    QAccessible::setActive(false);
    Press(form, Qt::Key_Escape);
    form.ButtonPanelClickAbbrechen(nullptr);
    // Neither Escape nor a direct call to the click handler opened another dialog; the count stays
    // at the one from before.
    EXPECT_EQ(probe.Shown.size(), 1);
    EXPECT_EQ(probe.Unanswered, 0);
}

TEST_F(FormTest, CloseUpdaterWritesClosingLinesThenCloses)
{
    TFormQXUpdater form(QStringList{"qxupdater"});
    form.StartJobOnShow = false;
    form.show();
    // CloseUpdater appends "Close" and an empty line at once, but the window closes later from the
    // event loop, hence the wait.
    form.CloseUpdater();
    EXPECT_EQ(Lines(form), (QStringList{"Close", ""}));
    EXPECT_TRUE(WaitUntilClosed(form));
}

TEST_F(FormTest, ShowReadsTheJobAndSetsCaptions)
{
    const QString job = temp.File(QStringLiteral("job.ini"));
    // ini text with CRLF line ends; PROGID=0x10 is read as hexadecimal, giving the process id 16
    // checked below.
    WriteBytes(job, "[COMMON]\r\nORGEXECAPTION=Katalog 7\r\nORGEXE=/opt/host/katalog\r\nPROGID=0x10\r\n");
    auto form = FormFor(job, true);
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Katalog 7"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Katalog 7"));
    // The host caption replaces the default title text and is followed by the German update text.
    EXPECT_EQ(form->HVTitle->Caption(),
              QStringLiteral("Katalog 7 - Aktualisierung der Anwendung wird durchgeführt..."));
    ASSERT_NE(form->Run(), nullptr);
    EXPECT_EQ(form->Run()->Job().HostProgram, QStringLiteral("/opt/host/katalog"));
    EXPECT_EQ(form->Run()->Job().HostProcessId, 16);
    // The job has no LANGUAGE key, and the language ends as EN.
    EXPECT_EQ(GetLanguage(), QStringLiteral("EN"));
    EXPECT_TRUE(form->tmrStart->isActive());
    // Stopped so the job does not start once the test returns to the event loop.
    form->tmrStart->stop();
}

TEST_F(FormTest, EmptyHostCaptionKeepsTheDefaultTexts)
{
    const QString job = temp.File(QStringLiteral("job.ini"));
    // An empty caption is treated like a missing one; LANGUAGE=DE sets the language.
    WriteBytes(job, "[COMMON]\r\nORGEXECAPTION=\r\nLANGUAGE=DE\r\n");
    auto form = FormFor(job, true);
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("QUORVEX Update"));
    EXPECT_EQ(form->HVTitle->Caption(), QStringLiteral("QUORVEX program update in Progress..."));
    EXPECT_EQ(GetLanguage(), QStringLiteral("DE"));
    form->tmrStart->stop();
}

TEST_F(FormTest, MissingOrInvalidJobEndsWithExitCodeOne)
{
    struct Case {
        const char *name;
        // An empty job is used to mean that no file is written at all, so the first case really
        // has no job file.
        QByteArray job; // empty: no job file at all
    };
    const Case cases[] = {
        {"no job file", QByteArray()},
        {"no host program", "[COMMON]\r\nPROGID=12\r\n"},
        {"no process id", "[COMMON]\r\nORGEXE=/opt/host/prog\r\n"},
    };
    // Each broken job is run once silently and once with a user; only the interactive run shows
    // the message as a dialog.
    for (bool silent : {true, false}) {
        for (const Case &c : cases) {
            const QString job = temp.File(QStringLiteral("job%1.ini").arg(silent));
            // Removes the file from an earlier case, because the same name is used for each case
            // of one mode.
            QFile::remove(job);
            if (!c.job.isEmpty())
                WriteBytes(job, c.job);
            // Shown is cleared per case so each check sees only this run's dialogs.
            probe.Shown.clear();
            auto form = FormFor(job, silent);
            form->show();
            // Every broken job makes the window close itself, with the message line followed by
            // the closing lines.
            ASSERT_TRUE(WaitUntilClosed(*form)) << c.name;
            EXPECT_EQ(form->ExitCode(), 1) << c.name;
            EXPECT_EQ(Lines(*form), (QStringList{"Kein Updateinformationen gefunden!", "Close", ""})) << c.name;
            EXPECT_EQ(probe.Shown, silent ? QStringList() : QStringList{"Kein Updateinformationen gefunden!"})
                << c.name;
        }
    }
}

TEST_F(FormTest, UnreadableJobFileIsReportedAndEndsTheRun)
{
    const QString folder = temp.File(QStringLiteral("job.ini"));
    // A folder at the job's path makes reading the file fail instead of finding no file.
    QDir().mkpath(folder);
    for (bool silent : {true, false}) {
        probe.Shown.clear();
        auto form = FormFor(folder, silent);
        form->show();
        ASSERT_TRUE(WaitUntilClosed(*form));
        EXPECT_EQ(form->ExitCode(), 1);
        const QStringList lines = Lines(*form);
        ASSERT_EQ(lines.size(), 3);
        // The failure is reported as an exception: the "Meldung: " prefix, with the folder's path
        // in the text.
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Meldung: "))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(folder)) << lines[0].toStdString();
        EXPECT_EQ(probe.Shown.size(), silent ? 0 : 1);
        // A failed read does not start the job timer.
        EXPECT_FALSE(form->tmrStart->isActive());
    }
}

TEST_F(FormTest, HostileTextsFromTheJobAndTheLines)
{
    // Ten thousand characters, markup, an entity and control characters as the host caption.
    QByteArray caption(10000, 'C');
    caption += "<b>&amp;\x01\x1b";
    const QString job = temp.File(QStringLiteral("job.ini"));
    WriteBytes(job, "[COMMON]\r\nORGEXECAPTION=" + caption + "\r\n");
    auto form = FormFor(job, true);
    form->show();
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("CCCC")));
    // Control characters, a lone surrogate (0xD800) and a NUL in a progress line.
    QString line = QString(10000, QLatin1Char('L')) + QStringLiteral("<i>\r\n\t") + QChar(0xD800) + QChar(0);
    form->AddProgressLine(line, plError);
    form->AddProgressLine(QString(), plNormal);
    // The window still renders with such texts.
    EXPECT_FALSE(form->grab().isNull());
    // Control characters become blanks in the list row; the rest stays as it was.
    EXPECT_EQ(form->lbxMain->item(0)->text().size(), line.size());
    EXPECT_FALSE(form->lbxMain->item(0)->text().contains(QLatin1Char('\n')));
    // This job names no host program, so the run ends like the broken jobs above, with exit code
    // 1.
    ASSERT_TRUE(WaitUntilClosed(*form));
    EXPECT_EQ(form->ExitCode(), 1);
}

TEST_F(FormTest, ProgressOperationsDriveTheBar)
{
    TFormQXUpdater form(QStringList{"qxupdater"});
    form.SetProgressMax(200);
    // 50 of 200 gives 25 %.
    form.SetProgressPosition(50);
    EXPECT_EQ(form.ProgressBar->Caption(), QStringLiteral("25 %"));
    // A position beyond the maximum shows 100 %, not 250 %.
    form.SetProgressPosition(500);
    EXPECT_EQ(form.ProgressBar->Caption(), QStringLiteral("100 %"));
}

} // namespace
