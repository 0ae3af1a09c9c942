// What the program's own controls tell assistive technology (through Qt's accessibility
// framework, which the AT-SPI bridge serves to screen readers).
#include "ui/accessibility/AccessibleFactory.h"
#include "ui/controls/THVProgressBar.h"
#include "ui/controls/THVTitle.h"
#include "ui/dialogs/THVHtmlLabel.h"
#include "ui/forms/THVForm.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Each test installs the program's accessible factory first, so Qt's queries for these controls
// reach its interfaces.
class Accessible : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallAccessibleFactory();
    }

    // Returns null when Qt has no interface for the object, which is why each test asserts
    // non-null before using it.
    static QAccessibleInterface *Of(QObject *object) { return QAccessible::queryAccessibleInterface(object); }
};

TEST_F(Accessible, TheBannerIsALabelNamedByItsCaption)
{
    THVForm window;
    auto *title = new THVTitle(&window);
    title->SetTitleStyle(tsCool); // the style whose caption also sits in an inner label
    // The line break in the caption is expected to turn into a single blank in the accessible
    // name.
    title->SetCaption(QStringLiteral("Katalog - Aktualisierung\nläuft"));
    title->SetSubCaption(QStringLiteral("Schritt 2"));

    QAccessibleInterface *banner = Of(title);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->role(), QAccessible::StaticText);
    EXPECT_EQ(banner->text(QAccessible::Name), QStringLiteral("Katalog - Aktualisierung läuft"));
    EXPECT_EQ(banner->text(QAccessible::Description), QStringLiteral("Schritt 2"));
    // With the inner label exposed as a child, a screen reader would get the caption from both
    // banner and label.
    EXPECT_EQ(banner->childCount(), 0) << "the inner label would read the caption twice";
}

// The value-change events go out only with a real accessibility bridge: the AT-SPI
// check (app/Accessibility_test) sees them.
TEST_F(Accessible, TheProgressBarExposesItsValues)
{
    THVForm window;
    auto *bar = new THVProgressBar(&window);
    bar->SetMax(6);
    bar->SetPosition(99); // clamped to 6
    bar->SetMax(4);       // clamps the position to 4

    QAccessibleInterface *accessible = Of(bar);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
    QAccessibleValueInterface *value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 4);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 4);
    // Position 4 in the range 0..4 is the whole range, hence "100 %".
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("100 %"));
}

TEST_F(Accessible, AMessageIsReadWithOrdinaryBlanksWordByWord)
{
    THVForm window;
    auto *label = new THVHtmlLabel(window.font(), &window);
    // As the message dialog writes a text: every blank non-breaking, a line break as <br>.
    label->setHtml(QStringLiteral("Wollen&#160;Sie&#160;das&#160;Update&#160;abbrechen?<br>Ja&#160;oder&#160;nein"));
    // Each &#160; becomes an ordinary blank and <br> becomes "\n". Without this, word navigation
    // would treat each line as one word.
    const QString expected = QStringLiteral("Wollen Sie das Update abbrechen?\nJa oder nein");

    QAccessibleInterface *accessible = Of(label);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), expected);
    QAccessibleTextInterface *text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), expected.size());
    EXPECT_EQ(text->text(0, text->characterCount()), expected);
    int start = -1;
    int end = -1;
    // Offset 8 is the "i" in "Sie" ("Wollen" takes 0-5, the blank 6, "S" 7). Only ordinary blanks
    // let the word boundary stop there.
    EXPECT_EQ(text->textAtOffset(8, QAccessible::WordBoundary, &start, &end), QStringLiteral("Sie"));
    EXPECT_EQ(text->text(-5, 500), expected) << "offsets outside the text are clamped";
}

TEST_F(Accessible, AWindowIsAFrameNamedByItsCaptionOrADialogWhileModal)
{
    THVForm window;
    window.SetCaption(QStringLiteral("Testkatalog"));
    QAccessibleInterface *accessible = Of(&window);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Window);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Testkatalog"));
    window.setWindowModality(Qt::ApplicationModal);
    // The same interface is asked again after the modality change, so the role must be worked out
    // on each call, not fixed when the interface was made.
    EXPECT_EQ(accessible->role(), QAccessible::Dialog);

    THVForm embedded;
    // Qt::Widget makes the form a child widget of another form rather than a window of its own.
    auto *inner = new THVForm(&embedded, Qt::Widget);
    EXPECT_NE(Of(inner)->role(), QAccessible::Window) << "only a top-level window is a frame";
}

} // namespace
