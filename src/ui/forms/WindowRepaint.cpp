#include "ui/forms/WindowRepaint.h"

#include <QApplication>
#include <QWidget>

void RepaintVisibleWindows()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->repaint();
}
