/*
 * Gives the focus back to RememberedChild after the base class has handled activation.
 */
#include "ui/forms/THVFormWithDLLSupport.h"

#include <QEvent>

bool THVFormWithDLLSupport::event(QEvent *event)
{
    const bool handled = THVForm::event(event);
    // QPointer is null once the child is deleted; isAncestorOf skips a child that now belongs to
    // another window.
    if (event->type() == QEvent::WindowActivate && RememberedChild && isAncestorOf(RememberedChild))
        RememberedChild->setFocus(Qt::ActiveWindowFocusReason);
    return handled;
}
