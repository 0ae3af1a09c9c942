/*
 * Exposes THVProgressBar as a progress bar with a read-only value interface. Every query reads the
 * bar afresh, and the value text is its percentage followed by a percent sign.
 */
#include "ui/accessibility/AccessibleProgressBar.h"

#include "ui/controls/THVProgressBar.h"

AccessibleProgressBar::AccessibleProgressBar(THVProgressBar *bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

THVProgressBar *AccessibleProgressBar::Bar() const
{
    return static_cast<THVProgressBar *>(widget());
}

void *AccessibleProgressBar::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleProgressBar::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return QStringLiteral("%1 %").arg(Bar()->Percent());
    return QAccessibleWidget::text(kind);
}

QVariant AccessibleProgressBar::currentValue() const
{
    return Bar()->Position();
}

QVariant AccessibleProgressBar::maximumValue() const
{
    // Reporting the larger of Min and Max keeps the maximum from falling below the minimum: Min 50
    // and Max 20 report 50 for both.
    return qMax(Bar()->Min(), Bar()->Max());
}

QVariant AccessibleProgressBar::minimumValue() const
{
    return Bar()->Min();
}

QVariant AccessibleProgressBar::minimumStepSize() const
{
    return 1;
}
