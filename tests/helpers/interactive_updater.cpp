// The updater's window in interactive mode with a user stand-in, for end-to-end tests:
// the same start as the program, but every dialog is written to the file named by
// QX_DIALOG_LOG (one line each) and answered at once: Yes ("Ja" or its translation) for
// the cancel question, the only button otherwise. With QX_PRESS_CANCEL=1 the user
// presses Cancel (and confirms it) just before the window appears: the start timer is
// armed only once the window is shown, so the update cannot begin inside the question's
// modal loop however slowly that opens. With QX_WINDOW_TEXTS=<file>, the texts the user
// saw are written there at the end: "button: " + each caption of the window's and the
// dialogs' buttons, "line: " + each progress line. The window is interactive even for
// root, so tests under root see the dialogs. QX_HELPER_USE_DISPLAY=1 shows the window on
// the X server named by DISPLAY.
#include "app/TFormQXUpdater.h"
#include "text/translation/Translation.h"
#include "ui/dialogs/ModalDialogHook.h"
#include "ui/dialogs/THVCustomTaskDialog.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

namespace {

QStringList g_seenTexts;

void RecordButtons(const QWidget &window)
{
    for (const QPushButton *button : window.findChildren<QPushButton *>())
        if (button->isVisibleTo(&window))
            g_seenTexts.append(QStringLiteral("button: ") + button->text());
}

void RecordAndAnswer(QDialog &dialog)
{
    RecordButtons(dialog);
    auto *task = qobject_cast<THVCustomTaskDialog *>(&dialog);
    const QString text = task ? task->MainInstructionLabel()->document()->toPlainText()
                              : QStringLiteral("<dialog %1>").arg(QLatin1String(dialog.metaObject()->className()));
    QFile log(qEnvironmentVariable("QX_DIALOG_LOG"));
    if (log.open(QIODevice::Append))
        log.write(text.simplified().toUtf8() + '\n');
    if (task) {
        for (QPushButton *button : task->PushButtons()) {
            if (button->text() == TranslateText("!!&Ja")) {
                button->click();
                return;
            }
        }
        const QList<QPushButton *> buttons = task->PushButtons();
        if (buttons.size() == 1) {
            buttons.first()->click();
            return;
        }
    }
    dialog.done(0);
}

} // namespace

int main(int argc, char **argv)
{
    // On the X server named by DISPLAY when QX_HELPER_USE_DISPLAY=1, off screen otherwise.
    if (qEnvironmentVariable("QX_HELPER_USE_DISPLAY") != QStringLiteral("1"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetModalDialogHook(RecordAndAnswer);

    TFormQXUpdater form(QCoreApplication::arguments());
    form.Attendance = RunAttendance::WithUser;
    if (qEnvironmentVariable("QX_PRESS_CANCEL") == QStringLiteral("1"))
        form.ButtonPanelClickAbbrechen(nullptr);
    form.show();
    RecordButtons(form);
    app.exec();
    const QString textsFile = qEnvironmentVariable("QX_WINDOW_TEXTS");
    if (!textsFile.isEmpty()) {
        for (int i = 0; i < form.lbxMain->count(); ++i)
            g_seenTexts.append(QStringLiteral("line: ") + form.lbxMain->item(i)->text());
        QFile texts(textsFile);
        if (texts.open(QIODevice::WriteOnly))
            texts.write(g_seenTexts.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    return form.ExitCode();
}
