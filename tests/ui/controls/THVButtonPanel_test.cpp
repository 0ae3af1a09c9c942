/*
 * Checks how THVButtonPanel lays out, creates and wires its buttons. Visible standard buttons
 * stand in type order at the inner panel's right edge, 8 pixels in and 4 apart. Custom buttons
 * line up beside them or at the left edge. The dialog style decides which standard buttons exist
 * at all. Click handlers and Escape reach the handlers. Each test builds a Panel shown at 614x40,
 * then measures geometry with RightGap and GapBetween, both in pixels between edges.
 */
#include "ui/controls/THVButtonPanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// A panel laid out at the main window's width.
struct Panel {
    Panel()
    {
        // Shown so the panel lays its buttons out before any geometry is read.
        panel.resize(614, 40);
        panel.show();
    }
    // Pixels between a button's right edge and the inner panel's right side.
    int RightGap(const QWidget *button) const { return panel.InnerPanel()->width() - (button->geometry().right() + 1); }
    THVButtonPanel panel;
};

// Pixels between two buttons as they are seen, left one first (negative when they overlap
// or stand the other way round).
int GapBetween(const QWidget *left, const QWidget *right)
{
    // Example: left at x 8, 75 wide, right() 82, edge 83. A right button at x 87 gives a gap of 4.
    return right->x() - (left->geometry().right() + 1);
}

TEST(THVButtonPanel, SingleCancelButtonSitsEightPixelsFromTheRight)
{
    Panel p;
    p.panel.SetButtonsVisible({btAbbrechen});
    THVControlButton *cancel = p.panel.FindButton(btAbbrechen);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    // A hidden standard button still exists: FindButton returns it, and the test dereferences it.
    EXPECT_FALSE(p.panel.FindButton(btOK)->isVisible());
    EXPECT_EQ(p.RightGap(cancel), 8);
    // The inner panel starts one pixel down (0, 1, 614, 39), and the 25-high button sits 7 pixels
    // from its top.
    EXPECT_EQ(cancel->geometry().top(), 7);
    EXPECT_EQ(cancel->size(), QSize(75, 25));
    EXPECT_EQ(p.panel.InnerPanel()->geometry(), QRect(0, 1, 614, 39));
}

TEST(THVButtonPanel, StandardButtonsReadInTypeOrderFourPixelsApart)
{
    Panel p;
    p.panel.SetButtonsVisible({btOK, btAbbrechen, btUebernehmen});
    const THVControlButton *ok = p.panel.FindButton(btOK);
    const THVControlButton *cancel = p.panel.FindButton(btAbbrechen);
    const THVControlButton *apply = p.panel.FindButton(btUebernehmen);
    EXPECT_EQ(GapBetween(ok, cancel), 4);
    EXPECT_EQ(GapBetween(cancel, apply), 4);
    EXPECT_EQ(p.RightGap(apply), 8);
    // The apply button is wider than the 75 pixels of OK and Cancel.
    EXPECT_EQ(apply->width(), 81);
    EXPECT_TRUE(ok->isDefault());
}

TEST(THVButtonPanel, DialogStyleDecidesWhichButtonsExist)
{
    Panel p;
    // Added before the style change, to check that custom buttons survive it.
    p.panel.AddCustomButton(QStringLiteral("btnSave"), QStringLiteral("Speichern..."), 105);
    p.panel.SetDialogStyle(dsInfo);
    EXPECT_NE(p.panel.FindButton(btOK), nullptr);
    for (THVButtonType gone : {btAbbrechen, btUebernehmen, btWeiter})
        EXPECT_EQ(p.panel.FindButton(gone), nullptr) << gone;
    ASSERT_NE(p.panel.FindCustomButton(QStringLiteral("btnSave")), nullptr);
    EXPECT_TRUE(p.panel.FindCustomButton(QStringLiteral("btnSave"))->isVisible());

    p.panel.SetDialogStyle(dsWizard);
    EXPECT_EQ(p.panel.FindButton(btOK), nullptr);
    for (THVButtonType present : {btUebernehmen, btEnde, btSchliessen, btZurueck, btWeiter, btStarten})
        EXPECT_NE(p.panel.FindButton(present), nullptr) << present;
    // The wizard style also makes btStarten visible.
    EXPECT_TRUE(p.panel.ButtonsVisible().Contains(btStarten));
}

TEST(THVButtonPanel, CustomButtonsGoLeftOrBesideTheStandardOnes)
{
    Panel p;
    p.panel.SetDialogStyle(dsWizard);
    // btCustom in the visible set is what lets the custom buttons show.
    p.panel.SetButtonsVisible({btSchliessen, btCustom});
    THVControlButton *save = p.panel.AddCustomButton(QStringLiteral("btnSave"), QStringLiteral("Speichern"), 105);
    THVControlButton *print = p.panel.AddCustomButton(QStringLiteral("btnPrint"), QStringLiteral("Drucken"), 80);
    ASSERT_NE(save, nullptr);
    ASSERT_NE(print, nullptr);
    // A second button with an existing name is refused with nullptr. The first one keeps its size,
    // checked next.
    EXPECT_EQ(p.panel.AddCustomButton(QStringLiteral("btnSave"), QStringLiteral("again"), 50), nullptr);
    EXPECT_EQ(save->size(), QSize(105, 25));

    // Beside the standard ones, in the order they were added: Speichern, Drucken, Schließen.
    const THVControlButton *close = p.panel.FindButton(btSchliessen);
    EXPECT_EQ(p.RightGap(close), 8);
    // Laid out from the right: close at the edge, print 4 pixels left of it, save 4 further left.
    EXPECT_EQ(GapBetween(print, close), 4);
    EXPECT_EQ(GapBetween(save, print), 4);

    // At the left edge instead; the standard ones stay.
    p.panel.SetCustomButtonsLeft(true);
    // The left margin matches the 8-pixel right margin.
    EXPECT_EQ(save->x(), 8);
    EXPECT_EQ(GapBetween(save, print), 4);
    EXPECT_EQ(p.RightGap(close), 8);
}

TEST(THVButtonPanel, ResizingRearrangesFromTheNewRightEdge)
{
    Panel p;
    p.panel.SetButtonsVisible({btAbbrechen});
    // Resizing the outer panel resizes the inner panel and moves the buttons to the new right
    // edge.
    p.panel.resize(400, 40);
    EXPECT_EQ(p.panel.InnerPanel()->width(), 400);
    EXPECT_EQ(p.RightGap(p.panel.FindButton(btAbbrechen)), 8);
}

TEST(THVButtonPanel, ClicksAndEscapeReachTheHandlers)
{
    Panel p;
    p.panel.SetButtonsVisible({btOK, btAbbrechen});
    QStringList clicked;
    p.panel.SetOnClick(btOK, [&](QObject *) { clicked << QStringLiteral("ok"); });
    p.panel.SetOnClick(btAbbrechen, [&](QObject *sender) {
        EXPECT_EQ(sender, p.panel.FindButton(btAbbrechen));
        clicked << QStringLiteral("cancel");
    });
    QObject *customSender = nullptr;
    p.panel.AddCustomButton(QStringLiteral("btnX"), QStringLiteral("X"), 60, [&](QObject *s) { customSender = s; });

    p.panel.FindButton(btOK)->click();
    p.panel.FindCustomButton(QStringLiteral("btnX"))->click();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape is sent to the panel itself. The test expects it to reach the cancel handler.
    QApplication::sendEvent(&p.panel, &press);

    EXPECT_EQ(customSender, p.panel.FindCustomButton(QStringLiteral("btnX")));
    // Clicks run their handlers at once, so "ok" is first. Cancel is only required to appear, not
    // to appear exactly once.
    EXPECT_EQ(clicked.first(), QStringLiteral("ok"));
    EXPECT_TRUE(clicked.contains(QStringLiteral("cancel")));
}

TEST(THVButtonPanel, EscapeInTheWindowPressesTheCancelButton)
{
    QWidget window;
    window.resize(614, 100);
    auto *panel = new THVButtonPanel(&window);
    // The panel is a child at the bottom of a larger window, and Escape goes to the window, not to
    // the panel.
    panel->setGeometry(0, 60, 614, 40);
    panel->SetButtonsVisible({btAbbrechen});
    int cancels = 0;
    panel->SetOnClick(btAbbrechen, [&](QObject *) { ++cancels; });
    window.show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    // Exactly one cancel per Escape press.
    EXPECT_EQ(cancels, 1);
}

} // namespace
