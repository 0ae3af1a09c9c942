/*
 * Paints the title banner in one of three styles and places its caption. Setters store a value and
 * request a repaint. paintEvent picks PaintShade, PaintFlat or PaintCool for the background and
 * then PaintTexts, except in the cool style, where a child QLabel shows the caption instead;
 * PlaceCoolLabel repositions that label on each resize, caption, glyph or style change. TextArea
 * is shared by painting and CaptionLines, so both wrap the caption at the same width. Caption and
 * sub-caption changes notify assistive technology.
 */
#include "ui/controls/THVTitle.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QtMath>
#include <cmath>

namespace {

// Captions come from job files and messages: draw them as plain text with control
// characters (except tab) made visible as blanks, so nothing is interpreted.
QString DisplayText(const QString &text)
{
    // A newline is a control character, so "A\nB" is shown as "A B".
    QString shown = text;
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    return shown;
}

// Lays the text out in lines of the given width, word-wrapped: a line breaks between
// words, and inside a word only when that word alone does not fit. Returns the height
// of all lines together.
qreal LayOutWordWrapped(QTextLayout &layout, qreal width, Qt::Alignment align)
{
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    // Lines are created until the text runs out, each stacked directly below the previous one, so
    // three lines of 16 pixels return 48.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

THVTitle::THVTitle(QWidget *parent) : QWidget(parent)
{
    const QPalette pal = palette();
    m_fromColor = pal.color(QPalette::Dark);  // button shadow
    m_toColor = pal.color(QPalette::Button);  // button face
    QFont titleFont = font();
    // Fixed at 13 pixels and bold; PaintTexts derives the sub-caption font from this font.
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    setFont(titleFont);
    // Each style's paint method fills the whole rectangle first, so Qt need not erase the
    // background beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_coolLabel = new QLabel(this);
    // Plain text format, so the label never interprets a caption as rich text.
    m_coolLabel->setTextFormat(Qt::PlainText);
    m_coolLabel->hide();
}

int THVTitle::Margin() const
{
    // Scales 8 pixels at 96 DPI: at 144 DPI the margin is qRound(12.0) = 12.
    return qRound(8 * logicalDpiX() / 96.0);
}

void THVTitle::SetTitleStyle(TTitleStyle style)
{
    m_style = style;
    // The label is visible only in the cool style, the one style where paintEvent skips
    // PaintTexts.
    m_coolLabel->setVisible(style == tsCool);
    PlaceCoolLabel();
    update();
}

void THVTitle::SetFromColor(const QColor &color)
{
    m_fromColor = color;
    update();
}

void THVTitle::SetToColor(const QColor &color)
{
    m_toColor = color;
    update();
}

void THVTitle::SetDirection(bool alongWidth)
{
    m_direction = alongWidth;
    update();
}

void THVTitle::SetGlyph(const QPixmap &glyph)
{
    // A deep copy, so later changes to the caller's pixmap do not alter the banner.
    m_glyph = glyph.copy();
    PlaceCoolLabel();
    update();
}

void THVTitle::SetCaption(const QString &caption)
{
    m_caption = caption;
    // The label gets the displayed form; m_caption keeps the raw text that Caption() returns.
    m_coolLabel->setText(DisplayText(caption));
    PlaceCoolLabel();
    update();
    // The caption is the banner's accessible name: a screen reader reads the new one.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void THVTitle::SetSubCaption(const QString &subCaption)
{
    m_subCaption = subCaption;
    update();
    // The sub-caption is the accessible description; this event lets a screen reader read the new
    // one.
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

QString THVTitle::ShownCaption() const
{
    return DisplayText(m_caption);
}

QString THVTitle::ShownSubCaption() const
{
    return DisplayText(m_subCaption);
}

void THVTitle::SetBorderWidth(int width)
{
    // Negative widths become 0.
    m_borderWidth = qMax(0, width);
    update();
}

void THVTitle::SetAlign(TAlign align)
{
    m_align = align;
    update();
}

void THVTitle::SetRightAligned(bool value)
{
    m_rightAligned = value;
    update();
}

int THVTitle::GradientSteps() const
{
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    // Screens of 8 bits per pixel or less get a single band, a flat fill in FromColor; when no
    // screen is found, 256 steps are used.
    return shown && shown->depth() < 9 ? 1 : 256;
}

QRect THVTitle::TextArea() const
{
    const int m = Margin();
    const int glyphWidth = m_glyph.isNull() ? 0 : m_glyph.width();
    int left = m;
    // Example: width 300, margin 8, glyph 32 wide: right = 300 - 8 - 32 - 8 = 252, and right
    // alignment takes another margin, giving 244. The rectangle's corner is right - 1 because
    // QRect's bottom-right is inclusive.
    int right = width() - m - glyphWidth - m;
    if (m_rightAligned)
        right -= m;
    int top = 0;
    int bottom = height();
    // Only the shade style insets by the border: always at the left, and at the top or bottom when
    // docked there.
    if (m_style == tsShade) {
        left += m_borderWidth;
        if (m_align == alTop)
            top += m_borderWidth;
        else if (m_align == alBottom)
            bottom -= m_borderWidth;
    }
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QStringList THVTitle::CaptionLines() const
{
    const QString text = DisplayText(m_caption);
    QTextLayout layout(text, font(), this);
    // Uses the same width and alignment as PaintTexts uses without a sub-caption, so the returned
    // lines match the painted ones; a negative width counts as 0.
    LayOutWordWrapped(layout, qMax(0, TextArea().width()), m_rightAligned ? Qt::AlignRight : Qt::AlignLeft);
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i)
        lines.append(text.mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength()));
    return lines;
}

void THVTitle::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The label is moved only after the base handler has run, using the new size.
    PlaceCoolLabel();
}

void THVTitle::PlaceCoolLabel()
{
    // The label sits left at the margin, vertically centred 3 pixels above the middle.
    const int m = Margin();
    // A glyph takes its own width plus one margin from the label's width.
    const int glyphWidth = m_glyph.isNull() ? 0 : m_glyph.width() + m;
    const int labelHeight = m_coolLabel->sizeHint().height();
    m_coolLabel->setFont(font());
    // Example: height 50, label 17 high, so top = 25 - 3 - 8 = 14; width 300, margin 8, glyph 32,
    // so width = 300 - 16 - 40 = 244, never below 0.
    m_coolLabel->setGeometry(m, height() / 2 - 3 - labelHeight / 2, qMax(0, width() - 2 * m - glyphWidth),
                             labelHeight);
}

void THVTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    switch (m_style) {
    case tsShade:
        PaintShade(painter);
        break;
    case tsFlat:
        PaintFlat(painter);
        break;
    case tsCool:
        PaintCool(painter);
        return; // the label draws the caption
    }
    PaintTexts(painter);
}

void THVTitle::PaintShade(QPainter &painter)
{
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const int steps = GradientSteps();
    const int border = m_borderWidth;
    // The span is the length the gradient runs along, less the border at both ends; when it is not
    // positive, only the button fill is drawn.
    const int span = (m_direction ? width() : height()) - 2 * border;
    if (span <= 0)
        return;
    // Across the span the bands cover the full extent, less the border at the edge
    // that does not touch the window side.
    const int extent = m_direction ? height() : width();
    int acrossStart = border;
    int acrossEnd = extent - border;
    if (m_align == alTop)
        acrossEnd = extent;
    else if (m_align == alBottom)
        acrossStart = 0;
    const int r0 = m_fromColor.red(), g0 = m_fromColor.green(), b0 = m_fromColor.blue();
    const int r1 = m_toColor.red(), g1 = m_toColor.green(), b1 = m_toColor.blue();
    const double band = double(span) / steps;
    for (int i = 0; i < steps; ++i) {
        // Band i blends linearly from FromColor towards ToColor, and the last band stops one step
        // short of ToColor: with 256 steps and red running from 0 to 255, band 128 gets qRound(128
        // * 255 / 256) = qRound(127.5) = 128.
        const QColor color(r0 + qRound(i * double(r1 - r0) / steps), g0 + qRound(i * double(g1 - g0) / steps),
                           b0 + qRound(i * double(b1 - b0) / steps));
        // Each band starts 2 pixels before its share and reaches 3 pixels past the next one's
        // start: span 512, 256 steps and border 0 give band 1 the pixels 0 to 5.
        const int from = qRound(i * band) + border - 2;
        const int to = from + qRound(band) + 3; // overlapping bands leave no gaps
        const QRect area = m_direction ? QRect(QPoint(from, acrossStart), QPoint(to, acrossEnd - 1))
                                       : QRect(QPoint(acrossStart, from), QPoint(acrossEnd - 1, to));
        painter.fillRect(area, color);
    }
}

void THVTitle::PaintFlat(QPainter &painter)
{
    const QPalette pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Base));
    if (!m_glyph.isNull()) {
        // The glyph sits one margin from the right edge and is centred vertically.
        const int x = width() - m_glyph.width() - Margin();
        const int y = (height() - m_glyph.height()) / 2;
        painter.drawPixmap(x, y, m_glyph);
    }
    // The edge lines face the rest of the window.
    const bool atBottom = m_align == alBottom;
    // Docked at the bottom, the lines lie at y 1 and 2 near the top; otherwise at height - 2 and
    // height - 1, with the light line outermost in both cases.
    const int shadowY = atBottom ? 2 : height() - 2;
    const int lightY = atBottom ? 1 : height() - 1;
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(0, shadowY, width(), shadowY);
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(0, lightY, width(), lightY);
}

void THVTitle::PaintCool(QPainter &painter)
{
    const QPalette pal = palette();
    QLinearGradient bar(0, 0, 0, height());
    // A faint vertical gradient, from 6 percent lighter than the button colour at the top to 4
    // percent darker at the bottom, closed by a dark line on the last row.
    bar.setColorAt(0, pal.color(QPalette::Button).lighter(106));
    bar.setColorAt(1, pal.color(QPalette::Button).darker(104));
    painter.fillRect(rect(), bar);
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(0, height() - 1, width(), height() - 1);
    if (!m_glyph.isNull())
        painter.drawPixmap(width() - m_glyph.width() - Margin(), (height() - m_glyph.height()) / 2, m_glyph);
}

void THVTitle::PaintTexts(QPainter &painter)
{
    const QRect area = TextArea();
    // An empty or inverted text area draws nothing, as in a banner narrower than its margins and
    // glyph.
    if (area.width() <= 0 || area.height() <= 0)
        return;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.setClipRect(area);
    const Qt::Alignment align = m_rightAligned ? Qt::AlignRight : Qt::AlignLeft;
    if (m_subCaption.isEmpty()) {
        // Measured first, then centred as one block.
        QTextLayout layout(DisplayText(m_caption), font(), this);
        const int needed = qCeil(LayOutWordWrapped(layout, area.width(), align));
        // Example: an area 50 high holding three 16-pixel lines needs 48 pixels, so the block
        // starts 1 pixel below the area's top.
        const int top = area.top() + (area.height() - needed) / 2;
        layout.draw(&painter, QPointF(area.left(), top));
        return;
    }
    // With a sub-caption each text takes one line: the caption is elided with an ellipsis and sits
    // with its bottom on the banner's middle, and the sub-caption starts one pixel below.
    const int middle = height() / 2;
    const QFontMetrics captionMetrics(font());
    const QString caption = captionMetrics.elidedText(DisplayText(m_caption), Qt::ElideRight, area.width());
    painter.drawText(QRect(area.left(), middle - captionMetrics.height(), area.width(), captionMetrics.height()),
                     align | Qt::AlignBottom | Qt::TextSingleLine | Qt::TextExpandTabs, caption);
    QFont subFont = font();
    subFont.setBold(false);
    // The font was set in pixels, so the sub-caption size is taken from the resolved point size:
    // unbolded and 2 points smaller.
    subFont.setPointSizeF(QFontInfo(font()).pointSizeF() - 2);
    const QFontMetrics subMetrics(subFont);
    painter.setFont(subFont);
    // The sub-caption is indented to two margins but ends at the text area's right edge; its clip
    // is the banner's rectangle, not the text area.
    const int subLeft = 2 * Margin();
    const QRect subArea(subLeft, middle + 1, area.right() - subLeft + 1, subMetrics.height());
    painter.setClipRect(subArea.intersected(rect()));
    painter.drawText(subArea, align | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs,
                     subMetrics.elidedText(DisplayText(m_subCaption), Qt::ElideRight, subArea.width()));
}
