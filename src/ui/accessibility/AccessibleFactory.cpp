#include "ui/accessibility/AccessibleFactory.h"

#include "ui/accessibility/AccessibleForm.h"
#include "ui/accessibility/AccessibleHtmlLabel.h"
#include "ui/accessibility/AccessibleProgressBar.h"
#include "ui/accessibility/AccessibleTitle.h"
#include "ui/controls/THVProgressBar.h"
#include "ui/controls/THVTitle.h"
#include "ui/dialogs/THVHtmlLabel.h"
#include "ui/forms/THVForm.h"

#include <QAccessible>

namespace {

// Qt asks with each class name of the object's class chain, most derived first, and
// the most recently installed factory first: the program's classes are answered here
// before Qt's own factory sees their Qt base classes.
QAccessibleInterface *ProgramAccessibleInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("THVTitle"))
        return new AccessibleTitle(static_cast<THVTitle *>(object));
    if (className == QLatin1String("THVProgressBar"))
        return new AccessibleProgressBar(static_cast<THVProgressBar *>(object));
    if (className == QLatin1String("THVHtmlLabel"))
        return new AccessibleHtmlLabel(static_cast<THVHtmlLabel *>(object));
    if (className == QLatin1String("THVForm") && static_cast<THVForm *>(object)->isWindow())
        return new AccessibleForm(static_cast<THVForm *>(object));
    return nullptr;
}

} // namespace

void InstallAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&ProgramAccessibleInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
