/*
 * Tests THVTaskDialog. Each test fills fields on the fixture's dialog and queues a probe callback
 * that acts on the open THVCustomTaskDialog while Execute runs. It then checks what Execute
 * returns together with ModalResult, RadioButtonResult or the verification state. The same dialog
 * object is executed several times within a test, so each loop resets every field it varies. The
 * cases cover button order and spacing, the Escape mapping, handlers that keep the window open,
 * radio defaults, the verification and expand controls, live updates and navigation, command
 * links, failing handlers, width and the callback timer.
 */
#include "ui/dialogs/DialogProbe.h"

#include "ui/dialogs/THVTaskDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Builds a custom button with only the identifier and caption set; every other field keeps its
// default.
THVTaskDlgButton Button(int id, const QString &caption)
{
    THVTaskDlgButton button;
    button.ButtonId = id;
    button.Caption = caption;
    return button;
}

THVTaskDlgRadioButton Radio(int id, const QString &caption, bool isDefault = false)
{
    THVTaskDlgRadioButton radio;
    radio.ButtonId = id;
    radio.Caption = caption;
    radio.IsDefault = isDefault;
    return radio;
}

// Sends a single Escape press synchronously, so the window has reacted to it before the callback's
// next check.
void Escape(QWidget &dialog)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
}

QStringList Captions(const THVCustomTaskDialog &window)
{
    QStringList captions;
    for (QPushButton *button : window.PushButtons())
        captions << button->text();
    return captions;
}

class TaskDialogTest : public ::testing::Test
{
protected:
    DialogProbe probe;
    THVTaskDialog dialog;
};

TEST_F(TaskDialogTest, CommonButtonsReadOkToCloseWithCustomButtonsLeftOfThem)
{
    // Common buttons are set in reverse order, yet the window must show them as OK, Yes, No,
    // Cancel, Retry, Close, with the custom buttons to their left.
    dialog.CommonButtons = {tdcbClose, tdcbRetry, tdcbCancel, tdcbNo, tdcbYes, tdcbOk};
    dialog.Buttons = {Button(100, QStringLiteral("Erste")), Button(101, QStringLiteral("Zweite"))};
    // Close answers with the identifier of Abort.
    const int expectedIds[] = {100, 101, IDOK, IDYES, IDNO, IDCANCEL, IDRETRY, IDABORT};
    // Each round clicks one button by index and expects its identifier. Execute returns false only
    // for IDCANCEL.
    for (int index = 0; index < 8; ++index) {
        probe.Then([&, index](THVCustomTaskDialog &window) {
            EXPECT_EQ(Captions(window), (QStringList{"Erste", "Zweite", "OK", "&Ja", "&Nein", "Abbrechen",
                                                     "&Wiederholen", "Schließen"}));
            QList<QPushButton *> buttons = window.PushButtons();
            // Neighbouring buttons are 5 pixels apart, and the last one ends 5 pixels from the
            // right edge. The + 1 is needed because QRect::right() is the last pixel inside the
            // button, not the one after it.
            for (int i = 1; i < buttons.size(); ++i)
                EXPECT_EQ(buttons[i]->x(), buttons[i - 1]->geometry().right() + 1 + 5);
            EXPECT_EQ(buttons.last()->geometry().right() + 1, window.width() - 5);
            buttons[index]->click();
        });
        const bool executed = dialog.Execute();
        EXPECT_EQ(dialog.ModalResult(), expectedIds[index]);
        EXPECT_EQ(executed, expectedIds[index] != IDCANCEL);
    }
}

// The cases show the order of preference for Escape. IDCANCEL is chosen over IDABORT even when
// listed last, IDABORT is chosen over IDNO, a lone OK button is accepted, and a common Cancel
// button works without any custom buttons.
TEST_F(TaskDialogTest, EscapeFollowsTheCustomButtonIdentifiers)
{
    struct Case {
        const char *name;
        QList<int> customIds;
        TLMDTaskDialogCommonButtons common;
        int result;
    };
    const Case cases[] = {
        {"cancel id first", {IDNO, IDABORT, IDCANCEL}, {}, IDCANCEL},
        {"abort before no", {IDNO, IDABORT}, {}, IDABORT},
        {"no", {IDIGNORE, IDNO}, {}, IDNO},
        {"single OK", {IDOK}, {}, IDOK},
        {"common cancel without custom buttons", {}, {tdcbOk, tdcbCancel}, IDCANCEL},
    };
    for (const Case &c : cases) {
        // Cleared because the fixture's dialog still holds the previous case's buttons.
        dialog.Buttons.clear();
        for (int id : c.customIds)
            dialog.Buttons.append(Button(id, QString::number(id)));
        dialog.CommonButtons = c.common;
        probe.Then([](THVCustomTaskDialog &window) { Escape(window); });
        dialog.Execute();
        EXPECT_EQ(dialog.ModalResult(), c.result) << c.name;
    }
}

// With only Ignore and OK present, Escape finds no button to press, so the window stays visible
// until Ignore is clicked.
TEST_F(TaskDialogTest, EscapeWithoutAMatchingButtonLeavesTheDialogOpen)
{
    dialog.CommonButtons = {};
    dialog.Buttons = {Button(IDIGNORE, QStringLiteral("Ignorieren")), Button(IDOK, QStringLiteral("OK"))};
    probe.Then([](THVCustomTaskDialog &window) {
        Escape(window);
        EXPECT_TRUE(window.isVisible());
        window.FindButton(IDIGNORE)->click();
    });
    dialog.Execute();
    EXPECT_EQ(dialog.ModalResult(), IDIGNORE);
}

TEST_F(TaskDialogTest, HandlerCanKeepTheDialogOpen)
{
    int clicks = 0;
    THVTaskDlgButton again = Button(100, QStringLiteral("Nochmal"));
    // On the first click ++clicks is 1, and 1 < 2 sets noClose, so the window stays open. The
    // second click gives 2 < 2, which is false, so the window closes with identifier 100.
    again.OnClick = [&](QObject *, bool &noClose) { noClose = ++clicks < 2; };
    dialog.Buttons = {again};
    dialog.CommonButtons = {};
    probe.Then([](THVCustomTaskDialog &window) {
        window.FindButton(100)->click();
        EXPECT_TRUE(window.isVisible());
        window.FindButton(100)->click();
    });
    dialog.Execute();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(dialog.ModalResult(), 100);

    int commonId = 0;
    dialog.Buttons.clear();
    dialog.CommonButtons = {tdcbRetry, tdcbClose};
    // The handler never sets noClose, so the Retry click both reaches the handler and closes the
    // dialog.
    dialog.OnCommonButtonClick = [&](int id, bool &) { commonId = id; };
    probe.Then([](THVCustomTaskDialog &window) { window.FindButton(IDRETRY)->click(); });
    dialog.Execute();
    EXPECT_EQ(commonId, IDRETRY);
}

// A radio marked IsDefault is checked when tdfNoDefaultRadioButton is set. Without the flag, the
// first radio is checked. With the flag and no radio marked, none is checked and RadioButtonResult
// is 0.
TEST_F(TaskDialogTest, RadioButtonDefaults)
{
    struct Case {
        const char *name;
        QList<THVTaskDlgRadioButton> radios;
        bool noDefault;
        int selected;
    };
    const Case cases[] = {
        {"marked default", {Radio(10, "a"), Radio(11, "b", true)}, true, 11},
        {"first when no default is wanted", {Radio(10, "a"), Radio(11, "b")}, false, 10},
        {"none with tdfNoDefaultRadioButton", {Radio(10, "a"), Radio(11, "b")}, true, 0},
    };
    for (const Case &c : cases) {
        dialog.RadioButtons = c.radios;
        dialog.Flags = c.noDefault ? TLMDTaskDialogFlags{tdfNoDefaultRadioButton} : TLMDTaskDialogFlags{};
        probe.Then([&](THVCustomTaskDialog &window) {
            ASSERT_EQ(window.RadioButtonControls().size(), 2);
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(window.RadioButtonControls()[i]->isChecked(), c.radios[i].ButtonId == c.selected) << c.name;
            window.FindButton(IDOK)->click();
        });
        dialog.Execute();
        EXPECT_EQ(dialog.RadioButtonResult(), c.selected) << c.name;
    }
    // This run keeps the last case's settings, so nothing starts checked, and the second radio is
    // chosen by clicking it.
    probe.Then([&](THVCustomTaskDialog &window) {
        window.RadioButtonControls()[1]->click();
        window.FindButton(IDOK)->click();
    });
    dialog.Execute();
    EXPECT_EQ(dialog.RadioButtonResult(), 11);
}

// tdfVerificationFlagChecked makes the box start checked, and the expand button starts with the
// collapsed text. Expanding switches the text and adds at least 200 pixels of height. Each handler
// must be called exactly once, with the new state.
TEST_F(TaskDialogTest, VerificationBoxAndExpandButton)
{
    dialog.VerificationText = QStringLiteral("Nicht mehr fragen");
    dialog.ExpandedInformation = QStringLiteral("Einzelheiten");
    dialog.ExpandedControlText = QStringLiteral("Weniger");
    dialog.CollapsedControlText = QStringLiteral("Mehr");
    dialog.Flags = {tdfVerificationFlagChecked};
    QList<bool> verification, expando;
    dialog.OnVerificationClicked = [&](bool state) { verification << state; };
    dialog.OnExpandoButtonClicked = [&](bool state) { expando << state; };
    probe.Then([](THVCustomTaskDialog &window) {
        EXPECT_TRUE(window.VerificationBox()->isVisible());
        EXPECT_TRUE(window.VerificationBox()->isChecked());
        EXPECT_TRUE(window.ExpandButton()->isVisible());
        EXPECT_EQ(window.ExpandButton()->text(), QStringLiteral("Mehr"));
        EXPECT_FALSE(window.Expanded());
        const int collapsedHeight = window.height();
        window.ExpandButton()->click();
        EXPECT_EQ(window.ExpandButton()->text(), QStringLiteral("Weniger"));
        EXPECT_GE(window.height(), collapsedHeight + 200);
        window.VerificationBox()->click();
        window.FindButton(IDOK)->click();
    });
    dialog.Execute();
    EXPECT_EQ(expando, QList<bool>{true});
    EXPECT_EQ(verification, QList<bool>{false});
    EXPECT_FALSE(dialog.VerificationFlagChecked());

    // With both texts empty, the verification box and expand button must be hidden on the next
    // Execute.
    dialog.VerificationText.clear();
    dialog.ExpandedInformation.clear();
    probe.Then([](THVCustomTaskDialog &window) {
        EXPECT_FALSE(window.VerificationBox()->isVisible());
        EXPECT_FALSE(window.ExpandButton()->isVisible());
        window.FindButton(IDOK)->click();
    });
    dialog.Execute();
}

TEST_F(TaskDialogTest, OperationsWhileOpen)
{
    dialog.MainInstruction = QStringLiteral("Kopiere");
    dialog.Flags = {tdfShowProgressBar};
    dialog.Buttons = {Button(100, QStringLiteral("Weiter"))};
    // The setters must update the open window at once. Navigate must swap in the new configuration
    // within the same visible window, dropping button 100. ClickButton(IDOK) must then end Execute
    // with a true result.
    probe.Then([&](THVCustomTaskDialog &window) {
        dialog.SetContent(QStringLiteral("Datei 3 von 10"));
        EXPECT_EQ(window.ContentLabel()->toPlainText(), QStringLiteral("Datei 3 von 10"));
        EXPECT_TRUE(window.ContentLabel()->isVisible());
        dialog.SetProgressBarRange(0, 10);
        dialog.SetProgressBarPosition(3);
        EXPECT_EQ(window.ProgressBarControl()->value(), 3);
        dialog.EnableButton(100, false);
        EXPECT_FALSE(window.FindButton(100)->isEnabled());
        dialog.SetFooterText(QStringLiteral("Fuß"));
        EXPECT_TRUE(window.FooterLabel()->isVisible());
        THVTaskDialogConfig next;
        next.MainInstruction = QStringLiteral("Fertig");
        next.Flags = {tdfAllowDialogCancellation};
        dialog.Navigate(next);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.MainInstructionLabel()->toPlainText(), QStringLiteral("Fertig"));
        EXPECT_EQ(window.FindButton(100), nullptr);
        dialog.ClickButton(IDOK);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.ModalResult(), IDOK);
}

// Navigation must show all parts of the new configuration. It must do this both when the window
// flags stay the same and when they change, and parts the configuration does not use must stay
// hidden.
TEST_F(TaskDialogTest, NavigatedWindowShowsItsNewParts)
{
    struct Case {
        const char *name;
        TLMDTaskDialogFlags flags;
    };
    const Case cases[] = {
        {"same window flags", {tdfShowProgressBar}},
        {"other window flags", {tdfShowProgressBar, tdfAllowDialogCancellation}},
    };
    for (const Case &c : cases) {
        dialog.MainInstruction = QStringLiteral("Eins");
        dialog.Flags = {tdfShowProgressBar};
        probe.Then([&](THVCustomTaskDialog &window) {
            THVTaskDialogConfig next;
            next.MainInstruction = QStringLiteral("Zwei");
            next.Flags = c.flags;
            next.Buttons = {Button(100, QStringLiteral("Weiter"))};
            next.RadioButtons = {Radio(10, QStringLiteral("Alle"))};
            dialog.Navigate(next);
            EXPECT_TRUE(window.isVisible()) << c.name;
            EXPECT_TRUE(window.FindButton(100)->isVisible()) << c.name;
            EXPECT_TRUE(window.FindButton(IDOK)->isVisible()) << c.name;
            EXPECT_TRUE(window.RadioButtonControls().at(0)->isVisible()) << c.name;
            EXPECT_TRUE(window.ProgressBarControl()->isVisible()) << c.name;
            EXPECT_FALSE(window.ExpandButton()->isVisible()) << c.name << ": no expanded information";
            EXPECT_FALSE(window.FooterLabel()->isVisible()) << c.name << ": no footer";
            window.FindButton(100)->click();
        });
        dialog.Execute();
        EXPECT_EQ(dialog.ModalResult(), 100) << c.name;
    }
}

// With tdfUseCommandLinks, custom buttons become command links. The caption before the first line
// break is their text and the rest is their description. The common Cancel button stays a push
// button.
TEST_F(TaskDialogTest, CommandLinksReplaceCustomPushButtons)
{
    dialog.Flags = {tdfUseCommandLinks};
    dialog.CommonButtons = {tdcbCancel};
    dialog.Buttons = {Button(200, QStringLiteral("Erneut versuchen\nNoch einmal kopieren")),
                      Button(201, QStringLiteral("Überspringen"))};
    probe.Then([](THVCustomTaskDialog &window) {
        ASSERT_EQ(window.CommandLinks().size(), 2);
        EXPECT_EQ(window.CommandLinks()[0]->text(), QStringLiteral("Erneut versuchen"));
        EXPECT_EQ(window.CommandLinks()[0]->description(), QStringLiteral("Noch einmal kopieren"));
        EXPECT_EQ(Captions(window), QStringList{QStringLiteral("Abbrechen")});
        window.CommandLinks()[1]->click();
    });
    dialog.Execute();
    EXPECT_EQ(dialog.ModalResult(), 201);
}

// An exception from a click handler must end Execute with false and leave ModalResult at 0.
TEST_F(TaskDialogTest, FailingHandlerEndsExecuteWithoutResult)
{
    THVTaskDlgButton failing = Button(100, QStringLiteral("Los"));
    failing.OnClick = [](QObject *, bool &) { throw std::runtime_error("handler failed"); };
    dialog.Buttons = {failing};
    probe.Then([](THVCustomTaskDialog &window) { window.FindButton(100)->click(); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.ModalResult(), 0);
}

// Eight custom buttons must push the width past 444 while keeping the first button at least the
// 5-pixel margin from the left edge.
TEST_F(TaskDialogTest, ManyButtonsWidenTheWindow)
{
    dialog.CommonButtons = {};
    for (int i = 0; i < 8; ++i)
        dialog.Buttons.append(Button(100 + i, QStringLiteral("Knopf %1").arg(i)));
    probe.Then([](THVCustomTaskDialog &window) {
        EXPECT_GT(window.width(), 444);
        EXPECT_GE(window.PushButtons().first()->x(), 5);
        window.FindButton(100)->click();
    });
    dialog.Execute();
}

TEST_F(TaskDialogTest, CallbackTimerReportsTicks)
{
    dialog.Flags = {tdfCallbackTimer};
    int calls = 0;
    // Each tick count must be non-negative. On the second call the handler closes the dialog
    // itself, which is why the queued probe callback below does nothing.
    dialog.OnTimer = [&](int ticks) {
        EXPECT_GE(ticks, 0);
        if (++calls == 2)
            dialog.ClickButton(IDOK);
        return false;
    };
    probe.Then([](THVCustomTaskDialog &) {});
    dialog.Execute();
    EXPECT_EQ(calls, 2);
}

} // namespace
