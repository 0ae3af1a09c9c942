#pragma once

#include <QTextBrowser>

// A text of the task dialog (main instruction, content, footer): read-only markup
// shown like a label, without frame or focus. Message texts keep their blanks
// non-breaking so that the window grows in width instead of wrapping; what the label
// tells assistive technology (AccessibleText) has ordinary blanks instead, so that a
// screen reader moving word by word finds the words.
class THVHtmlLabel : public QTextBrowser
{
    Q_OBJECT
public:
    explicit THVHtmlLabel(const QFont &font, QWidget *parent = nullptr);

    // The text as read: plain, with every non-breaking blank an ordinary one.
    QString AccessibleText() const;
};
