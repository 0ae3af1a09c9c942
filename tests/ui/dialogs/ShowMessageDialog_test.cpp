/*
 * Tests for ShowMessageDialog and its helpers. Each test first hands the fixture's DialogProbe a
 * callback through Then, expecting it to receive the open THVCustomTaskDialog to inspect and
 * answer. The test then calls the dialog function and checks the result it returns. SetUp fixes
 * the application display name because the window title and the text copied to the clipboard are
 * both expected to equal it. The cases cover button captions, order, defaults, Escape, copying
 * with Ctrl+C, literal text display, width limits, malformed input, the shortcut functions, title
 * trimming and escaping.
 */
#include "ui/dialogs/DialogProbe.h"

#include "common/HVException.h"
#include "common/MessageKinds.h"
#include "ui/dialogs/ShowMessageDialog.h"
#include "ui/dialogs/THVCustomTaskDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Sends only a key press, with no release. QApplication::sendEvent delivers it synchronously, so
// the dialog has handled the key before this returns.
void SendKey(QWidget &widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &press);
}

// The updater's one question.
int AskToCancel()
{
    // A Yes/No confirmation with no Cancel button. The tests expect it to answer mrYes or mrNo,
    // and to answer mrNo on Escape too.
    return ShowMessageDialog(QStringLiteral("Wollen Sie das Update abbrechen?"), mtConfirmation, mbYes | mbNo);
}

// Collects the raw button texts in PushButtons order, so mnemonic markers such as the & in "&Ja"
// stay part of each caption.
QStringList Captions(const THVCustomTaskDialog &dialog)
{
    QStringList captions;
    for (QPushButton *button : dialog.PushButtons())
        captions << button->text();
    return captions;
}

// Estimates the number of wrapped lines by dividing the document height by the default font's line
// spacing and rounding. For example, a spacing of 16 and a height of 34 gives qRound(2.125) = 2.
int InstructionLines(const THVCustomTaskDialog &dialog)
{
    const QTextBrowser *label = dialog.MainInstructionLabel();
    const int lineHeight = QFontMetrics(label->document()->defaultFont()).lineSpacing();
    return qRound(label->document()->size().height() / lineHeight);
}

class ShowMessageDialogTest : public ::testing::Test
{
protected:
    // Runs before every test here, because the dialogs are expected to take their window title
    // from the application display name.
    void SetUp() override { QGuiApplication::setApplicationDisplayName(QStringLiteral("QUORVEX Update")); }
    DialogProbe probe;
};

// Button order and the absence of a default are checked only on the first showing. The later calls
// check that the second button gives mrNo and that Escape also gives mrNo, since no Cancel button
// exists to take it.
TEST_F(ShowMessageDialogTest, YesNoQuestionShowsJaThenNeinWithoutDefault)
{
    probe.Then([](THVCustomTaskDialog &dialog) {
        EXPECT_EQ(Captions(dialog), (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein")}));
        for (QPushButton *button : dialog.PushButtons())
            EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
        // The kind mtConfirmation must pick the question icon, read back through the
        // "TaskDialogIcon" property, and a real pixmap must be loaded for it.
        EXPECT_EQ(dialog.MainIconLabel()->property("TaskDialogIcon").toInt(), int(tdiQuestion));
        EXPECT_FALSE(dialog.MainIconLabel()->pixmap().isNull());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("QUORVEX Update"));
        dialog.PushButtons().at(0)->click();
    });
    EXPECT_EQ(AskToCancel(), mrYes);

    probe.Then([](THVCustomTaskDialog &dialog) { dialog.PushButtons().at(1)->click(); });
    EXPECT_EQ(AskToCancel(), mrNo);

    probe.Then([](THVCustomTaskDialog &dialog) { SendKey(dialog, Qt::Key_Escape); });
    EXPECT_EQ(AskToCancel(), mrNo);
    // Expected to be zero once all three dialogs have been answered by the callbacks queued above.
    EXPECT_EQ(probe.Unanswered, 0);
}

// When OK is the only button it becomes the default, and Escape presses it, so the result is mrOk
// rather than a cancel value.
TEST_F(ShowMessageDialogTest, OkOnlyIsDefaultAndEscapePressesIt)
{
    probe.Then([](THVCustomTaskDialog &dialog) {
        ASSERT_EQ(Captions(dialog), QStringList{QStringLiteral("OK")});
        EXPECT_TRUE(dialog.PushButtons().at(0)->isDefault());
        SendKey(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowMessageDialog(QStringLiteral("Fertig."), mtInformation, mbOK), mrOk);
}

TEST_F(ShowMessageDialogTest, EveryButtonBitInOrderWithItsResult)
{
    // Captions are listed in the bit order of the mb flags, and results[i] is the answer for bit
    // i. For example, clicking index 3 ("Abbrechen") must return mrCancel.
    const QStringList expected{"&Ja",          "&Nein",         "OK",    "Abbrechen",  "&Abbruch",
                               "&Wiederholen", "&Ignorieren",   "&Alle", "&Alle Nein", "A&lle Ja"};
    const int results[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll};
    const uint16_t everyButton = mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry | mbIgnore | mbAll | mbNoToAll |
                                 mbYesToAll | mbHelp;
    // The dialog is shown once per shown bit, and the button at index bit is clicked each time.
    // mbHelp is part of the set but never appears, so there are only ten indices.
    for (int bit = 0; bit < 10; ++bit) {
        // bit is captured by value. The expected list is captured by reference, which is enough
        // because the callback runs inside ShowMessageDialog during the same iteration.
        probe.Then([&, bit](THVCustomTaskDialog &dialog) {
            // Bit 10 (Hilfe) is never shown.
            EXPECT_EQ(Captions(dialog), expected);
            dialog.PushButtons().at(bit)->click();
        });
        EXPECT_EQ(ShowMessageDialog(QStringLiteral("?"), mtCustom, everyButton), results[bit]) << "bit " << bit;
    }
}

// Both an empty button set and one holding only the never-shown help bit leave nothing visible. In
// both cases the dialog falls back to a single OK button, and Escape answers mrOk.
TEST_F(ShowMessageDialogTest, NoShownButtonStillGivesAnOkButton)
{
    for (uint16_t buttons : {uint16_t(0), uint16_t(mbHelp)}) {
        probe.Then([](THVCustomTaskDialog &dialog) {
            EXPECT_EQ(Captions(dialog), QStringList{QStringLiteral("OK")});
            SendKey(dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(ShowMessageDialog(QStringLiteral("x"), mtInformation, buttons), mrOk);
    }
}

TEST_F(ShowMessageDialogTest, CtrlCAndCtrlInsertCopyTitleQuestionAndButtons)
{
    // The copy uses CR LF line ends and bracketed section headers. Each button caption appears
    // without its & marker, in brackets, followed by one space, so the text ends in a space.
    const QString expected = QStringLiteral("[Window Title]\r\nQUORVEX Update\r\n\r\n[Content]\r\n"
                                            "Wollen Sie das Update abbrechen?\r\n\r\n[Ja] [Nein] ");
    for (auto modifiersAndKey : {std::pair{Qt::ControlModifier, int(Qt::Key_C)},
                                 std::pair{Qt::ControlModifier, int(Qt::Key_Insert)}}) {
        // The clipboard is reset before each key combination, so text left by the previous
        // iteration cannot make the check pass.
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        probe.Then([&](THVCustomTaskDialog &dialog) {
            SendKey(dialog, modifiersAndKey.second, modifiersAndKey.first);
            dialog.PushButtons().at(1)->click();
        });
        // The result is ignored here; only the clipboard content matters.
        AskToCancel();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    }
}

TEST_F(ShowMessageDialogTest, TextIsShownLiterallyWithItsLineBreaks)
{
    struct Case {
        const char *name;
        QString text;
        QString shown;
    };
    // Markup and entities must appear as typed and must not be interpreted. A CR LF pair becomes
    // one line break, a final CR LF adds no empty line, a lone LF or CR disappears, and runs of
    // blanks are not collapsed.
    const Case cases[] = {
        {"markup tag", QStringLiteral("<b>fett</b> <a href=\"x\">Link</a>"),
         QStringLiteral("<b>fett</b> <a href=\"x\">Link</a>")},
        {"ampersand and entity", QStringLiteral("A & B &amp; C"), QStringLiteral("A & B &amp; C")},
        {"umlauts", QStringLiteral("Größe ändern"), QStringLiteral("Größe ändern")},
        {"CR LF in the middle", QStringLiteral("Zeile 1\r\nZeile 2"), QStringLiteral("Zeile 1\nZeile 2")},
        {"final CR LF adds no line", QStringLiteral("Zeile 1\r\n"), QStringLiteral("Zeile 1")},
        {"lone LF and CR dropped", QStringLiteral("a\nb\rc"), QStringLiteral("abc")},
        {"several blanks kept", QStringLiteral("a   b"), QStringLiteral("a   b")},
    };
    for (const Case &c : cases) {
        probe.Then([&](THVCustomTaskDialog &dialog) {
            EXPECT_EQ(DialogProbe::PlainInstruction(dialog), c.shown) << c.name;
            dialog.PushButtons().at(0)->click();
        });
        ShowMessageDialog(c.text, mtInformation, mbOK);
    }
}

// Checks three widths. A medium sentence widens the window past the short-text width of 444 while
// staying on one line. A very long text reaches the cap of the available screen width minus 100. A
// short text keeps exactly 444.
TEST_F(ShowMessageDialogTest, LongLineWidensTheWindowUpToTheScreenLessHundred)
{
    // availableGeometry is the screen area usable by windows, so the expected limit is based on
    // the same area the dialog must fit into.
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    int mediumWidth = 0;
    probe.Then([&](THVCustomTaskDialog &dialog) {
        mediumWidth = dialog.width();
        EXPECT_EQ(InstructionLines(dialog), 1);
        dialog.PushButtons().at(0)->click();
    });
    ShowMessageDialog(QStringLiteral("Die Datei konnte nicht kopiert werden, sie wird noch benutzt."), mtError, mbOK);
    EXPECT_GT(mediumWidth, 444);
    EXPECT_LE(mediumWidth, screenWidth - 100);

    probe.Then([&](THVCustomTaskDialog &dialog) {
        EXPECT_EQ(dialog.width(), screenWidth - 100);
        // Too long for one line even then: it wraps instead of being cut off.
        EXPECT_GT(InstructionLines(dialog), 1);
        dialog.PushButtons().at(0)->click();
    });
    // 80 repetitions of "Wort " make 400 characters, with spaces where the text can wrap.
    ShowMessageDialog(QString(QStringLiteral("Wort ")).repeated(80), mtError, mbOK);

    probe.Then([&](THVCustomTaskDialog &dialog) {
        EXPECT_EQ(dialog.width(), 444);
        dialog.PushButtons().at(0)->click();
    });
    ShowMessageDialog(QStringLiteral("Kurz."), mtError, mbOK);
}

// Texts meant to defeat layout and parsing: 10000 characters with no break, 2000 unclosed table
// tags, 2000 lines, every control character 0 to 31 repeated 300 times, and unpaired surrogates.
// Each dialog must fit the available screen and still close on Escape with mrOk.
TEST_F(ShowMessageDialogTest, HostileTextsStayInsideTheScreenAndCanBeAnswered)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QString controls;
    for (ushort code = 0; code < 32; ++code)
        controls += QChar(code);
    const QString texts[] = {
        QString(10000, QLatin1Char('x')),
        QString(QStringLiteral("<table><tr><td>")).repeated(2000),
        QString(QStringLiteral("Zeile\r\n")).repeated(2000),
        controls.repeated(300),
        QString(QChar(0xD800)) + QStringLiteral("mitte") + QChar(0xDC00) + QString(5000, QChar(0xDBFF)),
    };
    for (const QString &text : texts) {
        probe.Then([&](THVCustomTaskDialog &dialog) {
            EXPECT_LE(dialog.width(), screen.width());
            EXPECT_LE(dialog.height(), screen.height());
            SendKey(dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(ShowMessageDialog(text, mtError, mbOK), mrOk);
    }
    EXPECT_EQ(probe.Unanswered, 0);
}

// Each shortcut must open a dialog with the icon of its kind, one OK button, and the given text.
// The const char* overload of ShowError must produce the same characters as the QString literal.
// Only ShowWarning's return value is checked.
TEST_F(ShowMessageDialogTest, ShortcutsShowTheirKindWithOneOkButton)
{
    struct Case {
        const char *name;
        std::function<void()> show;
        TLMDTaskDlgIcon icon;
        QString text;
    };
    const Case cases[] = {
        {"information", [] { ShowInformation(QStringLiteral("info")); }, tdiInformation, QStringLiteral("info")},
        {"warning", [] { EXPECT_EQ(ShowWarning(QStringLiteral("warn")), mrOk); }, tdiWarning, QStringLiteral("warn")},
        {"error", [] { ShowError(QStringLiteral("err")); }, tdiError, QStringLiteral("err")},
        {"error from 8-bit", [] { ShowError("Größe"); }, tdiError, QStringLiteral("Größe")},
        {"exception", [] { ShowExceptionMessage(HVException(QStringLiteral("Zugriff verweigert"))); }, tdiError,
         QStringLiteral("Zugriff verweigert")},
    };
    for (const Case &c : cases) {
        probe.Then([&](THVCustomTaskDialog &dialog) {
            EXPECT_EQ(dialog.MainIconLabel()->property("TaskDialogIcon").toInt(), int(c.icon)) << c.name;
            EXPECT_EQ(Captions(dialog), QStringList{QStringLiteral("OK")}) << c.name;
            EXPECT_EQ(DialogProbe::PlainInstruction(dialog), c.text) << c.name;
            dialog.PushButtons().at(0)->click();
        });
        c.show();
    }
    EXPECT_EQ(probe.Unanswered, 0);
}

// The suffix " - <path>" is removed from the display name only when the path names an existing
// file. The running executable's path qualifies, while a path that does not exist is left in the
// title.
TEST(MessageDialogTitle, CutsATrailingExistingFileName)
{
    const QString program = QCoreApplication::applicationFilePath();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Katalog - ") + program);
    EXPECT_EQ(MessageDialogTitle(), QStringLiteral("Katalog"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Katalog - /no/such/file"));
    EXPECT_EQ(MessageDialogTitle(), QStringLiteral("Katalog - /no/such/file"));
}

// Each blank becomes a non-breaking-space reference. The four markup characters and non-ASCII
// letters become decimal references. A CR LF pair becomes <br>, and a trailing one is dropped.
TEST(EscapeMessageText, ProducesCharacterReferencesAndBreaks)
{
    EXPECT_EQ(EscapeMessageText(QStringLiteral("a b")), QStringLiteral("a&#160;b"));
    EXPECT_EQ(EscapeMessageText(QStringLiteral("<\"&>")), QStringLiteral("&#60;&#34;&#38;&#62;"));
    EXPECT_EQ(EscapeMessageText(QStringLiteral("ä\r\nb\r\n")), QStringLiteral("&#228;<br>b"));
    // A character outside the 16-bit range must become one reference to the whole code point, not
    // one reference per surrogate half.
    EXPECT_EQ(EscapeMessageText(QString::fromUtf8("\xF0\x9F\x98\x80")), QStringLiteral("&#128512;"));
    // A lone surrogate is replaced by the reference to the replacement character U+FFFD.
    EXPECT_EQ(EscapeMessageText(QString(QChar(0xDC00))), QStringLiteral("&#65533;"));
}

} // namespace
