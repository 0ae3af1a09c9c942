/*
 * Exposes a THVHtmlLabel to assistive technology as static text with a read-only text interface.
 * Names and text ranges come from the label's AccessibleText. Character rectangles and hit tests
 * go through the label's document, its cursor rectangles and its viewport, converting between
 * viewport and global screen coordinates.
 */
#include "ui/accessibility/AccessibleHtmlLabel.h"

#include "ui/dialogs/THVHtmlLabel.h"

#include <QTextCursor>

AccessibleHtmlLabel::AccessibleHtmlLabel(THVHtmlLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

THVHtmlLabel *AccessibleHtmlLabel::Label() const
{
    return static_cast<THVHtmlLabel *>(widget());
}

// The class implements the text interface itself, so it hands out this same object for it; every
// other interface type falls back to the widget base.
void *AccessibleHtmlLabel::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleHtmlLabel::text(QAccessible::Text kind) const
{
    // An explicitly set accessible name wins; only an empty one is replaced by the label's plain
    // text.
    if (kind == QAccessible::Name && Label()->accessibleName().isEmpty())
        return Label()->AccessibleText();
    return QAccessibleWidget::text(kind);
}

void AccessibleHtmlLabel::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
}

QString AccessibleHtmlLabel::text(int startOffset, int endOffset) const
{
    const QString all = Label()->AccessibleText();
    // Both offsets are clamped so the range never runs past the text or backwards: with a
    // 10-character text, (-3, 20) becomes (0, 10) and (8, 5) becomes (8, 8), an empty string.
    startOffset = qBound(0, startOffset, int(all.size()));
    endOffset = qBound(startOffset, endOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int AccessibleHtmlLabel::characterCount() const
{
    return int(Label()->AccessibleText().size());
}

QRect AccessibleHtmlLabel::characterRect(int offset) const
{
    // Out-of-range offsets give an empty rectangle; a character's width is at least 1 pixel.
    if (offset < 0 || offset >= characterCount())
        return QRect();
    QTextCursor cursor(Label()->document());
    cursor.setPosition(offset);
    const QRect before = Label()->cursorRect(cursor);
    cursor.setPosition(offset + 1);
    const QRect after = Label()->cursorRect(cursor);
    // The next character on another line: the rectangle ends at the label's edge.
    const int right = after.top() == before.top() ? after.left() : Label()->viewport()->width();
    const QRect local(before.left(), before.top(), qMax(1, right - before.left()), before.height());
    return QRect(Label()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int AccessibleHtmlLabel::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = Label()->viewport()->mapFromGlobal(point);
    // Points outside the visible viewport report -1, no character.
    if (!Label()->viewport()->rect().contains(local))
        return -1;
    return Label()->cursorForPosition(local).position();
}

QString AccessibleHtmlLabel::attributes(int offset, int *startOffset, int *endOffset) const
{
    // No text attributes are exposed: the whole text is one run.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}
