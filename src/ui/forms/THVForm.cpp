#include "ui/forms/THVForm.h"

#include "ui/accessibility/AccessibleFactory.h"
#include "ui/forms/InterfaceFont.h"

#include <QShowEvent>

THVForm::THVForm(QWidget *owner, Qt::WindowFlags flags) : QWidget(owner, flags)
{
    // Before any window is shown: the program's controls and windows expose what a
    // screen reader needs.
    InstallAccessibleFactory();
    QFont windowFont = font();
    windowFont.setFamily(InterfaceFontName());
    setFont(windowFont);
}

QString THVForm::Caption() const
{
    const QString title = windowTitle();
    const QLatin1String debugPrefix("DEBUG - ");
    return title.startsWith(debugPrefix) ? title.mid(debugPrefix.size()) : title;
}

void THVForm::SetCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void THVForm::DoCreate()
{
    if (OnCreate)
        OnCreate();
}

void THVForm::DoShow()
{
    if (OnShow)
        OnShow();
}

void THVForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the window's own show, not the desktop's showing of a minimised window.
    if (!event->spontaneous())
        DoShow();
}
