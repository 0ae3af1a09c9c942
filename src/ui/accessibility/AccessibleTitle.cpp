/*
 * Exposes THVTitle as static text. Its name and description fall back to the shown caption and
 * sub-caption, with control characters as blanks, whenever no explicit accessible name or
 * description is set.
 */
#include "ui/accessibility/AccessibleTitle.h"

#include "ui/controls/THVTitle.h"

AccessibleTitle::AccessibleTitle(THVTitle *title) : QAccessibleWidget(title, QAccessible::StaticText) {}

THVTitle *AccessibleTitle::Title() const
{
    return static_cast<THVTitle *>(widget());
}

QString AccessibleTitle::text(QAccessible::Text kind) const
{
    switch (kind) {
    case QAccessible::Name:
        return Title()->accessibleName().isEmpty() ? Title()->ShownCaption() : Title()->accessibleName();
    case QAccessible::Description:
        return Title()->accessibleDescription().isEmpty() ? Title()->ShownSubCaption()
                                                           : Title()->accessibleDescription();
    default:
        return QAccessibleWidget::text(kind);
    }
}
