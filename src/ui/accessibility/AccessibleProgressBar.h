#pragma once

#include <QAccessibleWidget>

class THVProgressBar;

// The progress bar as assistive technology sees it: the role progress bar with its
// position, minimum and maximum as values and its caption ("57 %") as value text. The
// bar announces every change of its position (QAccessibleValueChangeEvent).
class AccessibleProgressBar : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit AccessibleProgressBar(THVProgressBar *bar);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;

    // QAccessibleValueInterface: read only, the update drives the bar.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    THVProgressBar *Bar() const;
};
