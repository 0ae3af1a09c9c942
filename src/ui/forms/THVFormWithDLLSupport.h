#pragma once

#include "ui/forms/THVForm.h"

#include <QPointer>

// A window that can host a panel of a library: when it is activated, the remembered
// child window of that panel gets the focus back. The updater hosts no such panel.
class THVFormWithDLLSupport : public THVForm
{
    Q_OBJECT
public:
    using THVForm::THVForm;

    // The hosted panel's child that had the focus last.
    QPointer<QWidget> RememberedChild;

protected:
    bool event(QEvent *event) override;
};
