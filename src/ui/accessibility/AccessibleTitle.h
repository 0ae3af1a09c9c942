#pragma once

#include <QAccessibleWidget>

class THVTitle;

// The title banner as assistive technology sees it: a label whose name is the caption
// and whose description is the sub-caption. Its painted text has no widget of its own,
// so the banner has no children.
class AccessibleTitle : public QAccessibleWidget
{
public:
    explicit AccessibleTitle(THVTitle *title);

    QString text(QAccessible::Text kind) const override;
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

private:
    THVTitle *Title() const;
};
