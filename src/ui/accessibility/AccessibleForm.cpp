#include "ui/accessibility/AccessibleForm.h"

#include <QWidget>

AccessibleForm::AccessibleForm(QWidget *window) : QAccessibleWidget(window, QAccessible::Window) {}

QAccessible::Role AccessibleForm::role() const
{
    // Asked each time: the same window may be shown modally later.
    return widget()->isModal() ? QAccessible::Dialog : QAccessible::Window;
}
