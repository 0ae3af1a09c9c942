/*
 * Checks THVProgressBar's arithmetic and painting. The position is clamped into the range, and the
 * caption shows the rounded percentage, or nothing when captions are off. StepIt adds the step
 * without passing the maximum, even near INT_MAX. Painting fills the bar up to the position. The
 * plain caption colour switches at 46 %. A repaint comes only when the percentage changes.
 * PaintCountingBar counts paintEvent calls to check that last rule.
 */
#include "ui/controls/THVProgressBar.h"

#include <QCoreApplication>
#include <QImage>
#include <climits>
#include <gtest/gtest.h>

namespace {

TEST(THVProgressBar, CaptionFollowsPositionAndRange)
{
    struct Case {
        const char *name;
        int min, max, position;
        QString caption;
    };
    // "rounded to nearest": 2 of 3 is 66.7, shown as 67. "offset range": (15 - 10) / (20 - 10) =
    // 50. An empty range shows 0 %. INT_MIN..INT_MAX spans more than an int, yet INT_MAX must
    // still read 100 %.
    const Case cases[] = {
        {"start", 0, 100, 0, QStringLiteral("0 %")},
        {"middle", 0, 100, 57, QStringLiteral("57 %")},
        {"rounded to nearest", 0, 3, 2, QStringLiteral("67 %")},
        {"offset range", 10, 20, 15, QStringLiteral("50 %")},
        {"empty range", 5, 5, 5, QStringLiteral("0 %")},
        {"beyond max clamps", 0, 100, 150, QStringLiteral("100 %")},
        {"below min clamps", 0, 100, -20, QStringLiteral("0 %")},
        {"huge range", INT_MIN, INT_MAX, INT_MAX, QStringLiteral("100 %")},
    };
    for (const Case &c : cases) {
        THVProgressBar bar;
        // The range is set first, so the position is clamped against the final range.
        bar.SetMin(c.min);
        bar.SetMax(c.max);
        bar.SetPosition(c.position);
        EXPECT_EQ(bar.Caption(), c.caption) << c.name;
        EXPECT_GE(bar.Position(), bar.Min()) << c.name;
        // The upper bound is the larger of Min and Max, so the check holds even if a range ends
        // with Max below Min.
        EXPECT_LE(bar.Position(), qMax(bar.Min(), bar.Max())) << c.name;
    }
}

TEST(THVProgressBar, StepItAddsStepAndStopsAtMax)
{
    THVProgressBar bar;
    bar.SetStep(1);
    bar.SetMax(3);
    // Five steps of 1 against a maximum of 3 give 1, 2, 3, 3, 3.
    for (int i = 0; i < 5; ++i)
        bar.StepIt();
    EXPECT_EQ(bar.Position(), 3);

    bar.SetMax(INT_MAX);
    bar.SetPosition(INT_MAX - 1);
    bar.SetStep(INT_MAX);
    // INT_MAX - 1 plus INT_MAX would overflow an int. The expected INT_MAX shows that the step
    // stops at the maximum instead of wrapping.
    bar.StepIt();
    EXPECT_EQ(bar.Position(), INT_MAX);
}

TEST(THVProgressBar, WithoutShowCaptionTheCaptionIsEmpty)
{
    THVProgressBar bar;
    bar.SetPosition(40);
    bar.SetShowCaption(false);
    EXPECT_TRUE(bar.Caption().isEmpty());
    bar.SetShowCaption(true);
    EXPECT_EQ(bar.Caption(), QStringLiteral("40 %"));
}

TEST(THVProgressBar, PlainCaptionColourSwitchesAtFortySixPercent)
{
    THVProgressBar bar;
    // Turns themes off, so the plain caption colour is the one that applies.
    bar.SetUseXPThemes(false);
    // The default range makes positions percentages here, as 40 gives "40 %" above: 45 % is still
    // below the switch.
    bar.SetPosition(45);
    EXPECT_EQ(bar.PlainCaptionColor(), bar.palette().color(QPalette::ButtonText));
    bar.SetPosition(46);
    EXPECT_EQ(bar.PlainCaptionColor(), bar.palette().color(QPalette::HighlightedText));
}

TEST(THVProgressBar, OverfullPositionPaintsAFullBar)
{
    THVProgressBar bar;
    bar.resize(200, 20);
    bar.SetShowCaption(false);
    bar.SetMax(100);
    const QColor highlight = bar.palette().color(QPalette::Highlight);

    // 150 against a maximum of 100 clamps to a full bar.
    bar.SetPosition(150);
    QImage full = bar.grab().toImage();
    // Columns 3 and 196 lie just inside both ends of the 200-pixel bar, on row 10 halfway down.
    EXPECT_EQ(full.pixelColor(3, 10).rgb(), highlight.rgb());
    EXPECT_EQ(full.pixelColor(196, 10).rgb(), highlight.rgb());

    bar.SetPosition(50);
    QImage half = bar.grab().toImage();
    EXPECT_EQ(half.pixelColor(3, 10).rgb(), highlight.rgb());
    // At 50 % the right end stays unfilled.
    EXPECT_NE(half.pixelColor(196, 10).rgb(), highlight.rgb());
}

class PaintCountingBar : public THVProgressBar
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        THVProgressBar::paintEvent(event);
    }
};

// A copy of 10,000 files sets the position 10,000 times: the bar is painted at once each
// time what it shows changes (fill and caption follow the percentage), and only then.
TEST(THVProgressBar, PaintsAtOnceWhenThePercentageChangesAndOnlyThen)
{
    PaintCountingBar bar;
    bar.resize(200, 20);
    bar.SetMax(10000);
    bar.show();
    // Lets the paint from show() happen before counting starts.
    QCoreApplication::processEvents();
    int unexpected = 0;
    for (int position = 1; position <= 10000; ++position) {
        const int percent = bar.Percent();
        const int paints = bar.paints;
        bar.SetPosition(position);
        // No event loop runs here: a paint can only come from SetPosition itself.
        const int expected = bar.Percent() != percent ? paints + 1 : paints;
        // Only the first three mismatches are reported, so 10,000 steps cannot flood the output.
        // unexpected still counts them all.
        if (bar.paints != expected && ++unexpected <= 3)
            ADD_FAILURE() << "position " << position << ": " << bar.paints - paints << " paints";
    }
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(bar.Caption(), QStringLiteral("100 %"));
    const QImage full = bar.grab().toImage();
    // The last paint must have filled the bar to its right end.
    EXPECT_EQ(full.pixelColor(196, 10).rgb(), bar.palette().color(QPalette::Highlight).rgb());
}

} // namespace
