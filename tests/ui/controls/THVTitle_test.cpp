/*
 * Checks THVTitle's banner by grabbing it into an image and measuring where non-background pixels
 * fall. A flat banner shows the glyph at the right, the caption left of it and edge lines at the
 * bottom. A sub-caption goes below the middle. The shade style blends between two colours.
 * TextArea leaves room for margins and glyph, and CaptionLines wraps between words. FlatBanner
 * builds the 614x50 flat, top-aligned banner with the small logo that most tests share. The last
 * test checks the sizes of the LogoStore pictures.
 */
#include "ui/controls/LogoStore.h"
#include "ui/controls/THVTitle.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// The bounding box of pixels that are not the background colour within a column range.
QRect InkBox(const QImage &image, const QColor &background, int fromX, int toX)
{
    // An empty rect to start: if no pixel differs, the box stays empty, which the tests check with
    // isEmpty.
    QRect box;
    // Skips the bottom three rows, so the edge lines at rows 48 and 49 never count as ink.
    for (int y = 0; y < image.height() - 3; ++y) {
        for (int x = fromX; x < toX; ++x) {
            if (image.pixelColor(x, y).rgb() != background.rgb())
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

THVTitle *FlatBanner(QWidget &host)
{
    auto *title = new THVTitle(&host);
    title->SetTitleStyle(tsFlat);
    title->SetAlign(alTop);
    title->SetGlyph(LogoSmallPicture());
    // The banner is 614x50. The small logo is 49x40, as the last test checks.
    title->setGeometry(0, 0, 614, 50);
    return title;
}

TEST(THVTitle, FlatBannerShowsGlyphAtTheRightAndCaptionLeftOfIt)
{
    QWidget host;
    THVTitle *title = FlatBanner(host);
    title->SetCaption(QStringLiteral("QUORVEX program update in Progress..."));
    const QImage image = title->grab().toImage();
    const QColor white = title->palette().color(QPalette::Base);

    // Columns 557 to 605: the logo's 49 pixels plus an 8-pixel right margin, counted back from
    // 614.
    const QRect glyph = InkBox(image, white, 614 - 49 - 8, 614 - 8);
    EXPECT_FALSE(glyph.isEmpty());
    EXPECT_GE(glyph.left(), 614 - 49 - 8);

    // Columns 0 to 555 stop short of the logo's columns, so only caption pixels are measured.
    const QRect text = InkBox(image, white, 0, 614 - 49 - 8 - 1);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.left(), 8);
    // right() + 1 is the text area's edge, so no ink may reach past it.
    EXPECT_LT(text.right(), title->TextArea().right() + 1);
    // Centred as a block.
    EXPECT_NEAR(text.center().y(), 25, 3);
    // The edge lines above the bottom.
    EXPECT_EQ(image.pixelColor(300, 48).rgb(), title->palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(image.pixelColor(300, 49).rgb(), title->palette().color(QPalette::Light).rgb());
}

TEST(THVTitle, SubCaptionPutsCaptionAboveAndSubCaptionBelowTheMiddle)
{
    QWidget host;
    THVTitle *title = FlatBanner(host);
    title->SetCaption(QStringLiteral("Oben"));
    title->SetSubCaption(QStringLiteral("unten"));
    const QImage image = title->grab().toImage();
    const QColor white = title->palette().color(QPalette::Base);
    // The first 100 columns hold both short words, the caption and the sub-caption.
    const QRect upper = InkBox(image, white, 0, 100);
    ASSERT_FALSE(upper.isEmpty());
    EXPECT_LT(upper.top(), 25);
    EXPECT_GT(upper.bottom(), 26); // both lines drawn
    // The sub-caption starts further right (2 x margin).
    const QRect lowerHalf = [&] {
        QRect box;
        for (int y = 26; y < 45; ++y)
            for (int x = 0; x < 200; ++x)
                if (image.pixelColor(x, y).rgb() != white.rgb())
                    box |= QRect(x, y, 1, 1);
        return box;
    }();
    ASSERT_FALSE(lowerHalf.isEmpty());
    // Twice the 8-pixel margin.
    EXPECT_GE(lowerHalf.left(), 16);
}

TEST(THVTitle, ShadeRunsFromStartToEndColour)
{
    QWidget host;
    auto *title = new THVTitle(&host);
    // No style or glyph is set, so the banner is painted in its default style over the whole
    // width.
    title->setGeometry(0, 0, 400, 50);
    title->SetFromColor(QColor(0, 0, 0));
    title->SetToColor(QColor(255, 255, 255));
    QImage image = title->grab().toImage();
    EXPECT_LT(qGray(image.pixel(1, 2)), 8);
    EXPECT_GT(qGray(image.pixel(398, 2)), 245);
    // Halfway along, the gray should be near the midpoint of black and white.
    EXPECT_NEAR(qGray(image.pixel(200, 2)), 128, 8);

    // With the direction switched, the shade runs from top to bottom. Column 390 is read at rows 0
    // and 49.
    title->SetDirection(false);
    image = title->grab().toImage();
    EXPECT_LT(qGray(image.pixel(390, 0)), 20);
    EXPECT_GT(qGray(image.pixel(390, 49)), 235);
}

TEST(THVTitle, TextAreaLeavesRoomForGlyphAndMargins)
{
    QWidget host;
    THVTitle *title = FlatBanner(host);
    EXPECT_EQ(title->TextArea().left(), 8);
    // 614 minus the 8-pixel right margin, the 49-pixel glyph and an 8-pixel gap is 549. right() is
    // the last pixel column, hence 548.
    EXPECT_EQ(title->TextArea().right(), 614 - 8 - 49 - 8 - 1);
    title->SetTitleStyle(tsShade);
    title->SetBorderWidth(4);
    // A border width of 4 adds to the 8-pixel margin on the left and sets the top to 4.
    EXPECT_EQ(title->TextArea().left(), 12);
    EXPECT_EQ(title->TextArea().top(), 4);
}

// The banner of the main window: a caption too long for one line breaks between words,
// never inside one that fits on a line.
TEST(THVTitle, CaptionWrapsBetweenWords)
{
    const QString caption = QStringLiteral("QUORVEX Demo-Katalog - Aktualisierung der Anwendung wird durchgeführt...");
    QWidget host;
    THVTitle *title = FlatBanner(host);
    title->SetCaption(caption);
    // A text area that ends just short of the caption's last characters: where a break
    // anywhere would cut "durchgeführt...", a word wrap moves the whole word down.
    const QFontMetrics metrics(title->font(), title);
    // The caption is too wide by the width of "hrt...", so a break is needed somewhere inside
    // "durchgeführt..." or before it.
    const int areaWidth = metrics.horizontalAdvance(caption) - metrics.horizontalAdvance(QStringLiteral("hrt..."));
    // The parts outside the text area (margins and glyph) keep their width, so widget width minus
    // text width stays constant. The assertion after the resize checks this.
    title->resize(areaWidth + 614 - title->TextArea().width(), 50);
    ASSERT_EQ(title->TextArea().width(), areaWidth);

    const QStringList lines = title->CaptionLines();
    ASSERT_GE(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    // Joined back together, the lines must give the caption unchanged: blanks at breaks are kept
    // at line ends, not dropped.
    EXPECT_EQ(lines.join(QString()), caption);
    EXPECT_TRUE(lines.last().contains(QStringLiteral("durchgeführt..."))) << lines.join(QLatin1Char('|')).toStdString();
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QChar end = lines.at(i).back();
        // Every line but the last must end at a blank or a hyphen, never inside a word.
        EXPECT_TRUE(end == QLatin1Char(' ') || end == QLatin1Char('-')) << "broken inside a word: " << lines.at(i).toStdString();
    }
    const QImage image = title->grab().toImage();
    EXPECT_FALSE(InkBox(image, title->palette().color(QPalette::Base), 0, title->TextArea().right()).isEmpty());
}

TEST(THVTitle, AWordLongerThanTheLineStillBreaks)
{
    QWidget host;
    THVTitle *title = FlatBanner(host);
    // 200 W's are wider than the text area, so the word has to be cut.
    const QString word(200, QLatin1Char('W'));
    title->SetCaption(QStringLiteral("Kurz ") + word);
    const QStringList lines = title->CaptionLines();
    ASSERT_GE(lines.size(), 3) << "the word alone needs more than one line";
    EXPECT_EQ(lines.first(), QStringLiteral("Kurz ")) << "the break before the long word comes first";
    const QFontMetrics metrics(title->font(), title);
    for (const QString &line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), title->TextArea().width()) << line.toStdString();
}

TEST(THVTitle, EveryStylePaintsHostileCaptions)
{
    QString hostile = QString(10000, QLatin1Char('W'));
    // 10,000 W's, then markup, an entity, control characters, a lone high surrogate and a NUL
    // character.
    hostile += QStringLiteral("<b>&amp;\r\n\t\a") + QChar(0xD800) + QChar(0);
    for (TTitleStyle style : {tsShade, tsCool, tsFlat}) {
        QWidget host;
        THVTitle *title = FlatBanner(host);
        title->SetTitleStyle(style);
        title->SetCaption(hostile);
        EXPECT_FALSE(title->grab().isNull());
        title->SetSubCaption(hostile);
        EXPECT_FALSE(title->grab().isNull());
        // The caption is stored exactly as given, whatever painting did with it.
        EXPECT_EQ(title->Caption(), hostile);
    }
}

TEST(LogoStore, PicturesHaveTheirSizesAndTransparency)
{
    const QPixmap small = LogoSmallPicture();
    EXPECT_EQ(small.size(), QSize(49, 40));
    EXPECT_TRUE(small.hasAlphaChannel());
    // The top-left corner is fully transparent.
    EXPECT_EQ(small.toImage().pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(LogoLinePicture().size(), QSize(750, 50));
}

} // namespace
