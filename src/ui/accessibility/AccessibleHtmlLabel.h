#pragma once

#include <QAccessibleWidget>

class THVHtmlLabel;

// A text of the task dialog as assistive technology sees it: a label whose name and
// text are the plain text with ordinary blanks (THVHtmlLabel::AccessibleText), so that
// a screen reader reads the message word by word. Offsets are those of the label's
// document, so character positions map onto the painted text.
class AccessibleHtmlLabel : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessibleHtmlLabel(THVHtmlLabel *label);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    // QAccessibleTextInterface: read only, no selection; the word, line and sentence
    // boundaries come from the base class over text().
    void selection(int, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    THVHtmlLabel *Label() const;
};
