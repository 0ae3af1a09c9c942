#pragma once

#include <QAccessibleWidget>

// A top-level window of the program as assistive technology sees it: a frame named
// by its caption, or a dialog while it is shown modally. (Qt would expose a window of
// a plain widget class as an unnamed filler, which a screen reader does not announce.)
class AccessibleForm : public QAccessibleWidget
{
public:
    explicit AccessibleForm(QWidget *window);

    QAccessible::Role role() const override;
};
