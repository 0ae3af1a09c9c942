// Writes pictures of the updater's window and of each kind of dialog as PNG files, so
// that their look can be reviewed without running an update.
//   qxscreenshots [output folder]     (default: build/screenshots next to build/bin)
#include "app/TFormQXUpdater.h"
#include "common/FormatText.h"
#include "common/HVException.h"
#include "common/MessageKinds.h"
#include "common/ProgressLevel.h"
#include "platform/files/FileChanges.h"
#include "platform/files/PathText.h"
#include "text/translation/Translation.h"
#include "ui/controls/THVButtonPanel.h"
#include "ui/controls/THVProgressBar.h"
#include "ui/controls/THVTitle.h"
#include "ui/dialogs/ModalDialogHook.h"
#include "ui/dialogs/ShowMessageDialog.h"
#include "ui/dialogs/TFormHVErrorDetails.h"
#include "ui/dialogs/THVCustomTaskDialog.h"
#include "ui/dialogs/THVTaskDialog.h"

#include <QApplication>
#include <QDialog>
#include <QTextStream>
#include <functional>

namespace {

// Pictures the tool takes; fewer written files mean a failure.
constexpr int kShotCount = 13;
// The output folder is set once in main before any picture is taken, and Save builds every path
// from it.
QString g_folder;
// Each path that was saved successfully; main prints them and compares their number with
// kShotCount.
QStringList g_written;

void Save(QWidget &widget, const QString &name)
{
    // For example, g_folder "/tmp/s" and name "dialog-error" give "/tmp/s/dialog-error.png". A
    // failed save is only reported on standard error; the count check in main turns it into the
    // exit code.
    const QString path = g_folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (widget.grab().save(path))
        g_written << path;
    else
        QTextStream(stderr) << "cannot write " << path << "\n";
}

// Shows a dialog through `show`, takes its picture under `name` and closes it.
void ShotOfDialog(const QString &name, const std::function<void()> &show)
{
    // The hook gets the shown dialog. processEvents lets layout and painting finish before the
    // grab, and done(0) closes the dialog so that show() can return.
    SetModalDialogHook([name](QDialog &dialog) {
        QCoreApplication::processEvents();
        Save(dialog, name);
        dialog.done(0);
    });
    show();
    // Clearing the hook keeps later dialogs from being grabbed under this name.
    SetModalDialogHook({});
}

void MainWindow()
{
    TFormQXUpdater form(QStringList{QStringLiteral("qxupdater")});
    form.StartJobOnShow = false;
    form.setWindowTitle(QStringLiteral("Katalog 7"));
    // The "!!" marker makes TranslateText look the German key up in the current language. It falls
    // back to the German text when no plugin manager is registered or it has no entry.
    form.HVTitle->SetCaption(QStringLiteral("Katalog 7 - ") +
                             TranslateText("!!Aktualisierung der Anwendung wird durchgeführt..."));
    form.show();
    // The lines of a real run, in the language of the loaded catalogue.
    const QString backup = QStringLiteral("/opt/katalog/backup/progupdate");
    const QString lines[] = {
        FormatText(TranslateText("!!Aktualisiere Anwendung \"%s\""), {QStringLiteral("katalog")}),
        QStringLiteral("Stop Service?"),
        TranslateText("!!Warte auf Programmende..."),
        TranslateText("!!Anwendung beendet. Update starten..."),
        FormatText(TranslateText("!!%d Dateien aktualisieren"), {QString::number(214)}),
        TranslateText("!!Backupverzeichnis anlegen"),
        FormatText(TranslateText("!!Verzeichnis %s angelegt"), {backup}),
        TranslateText("!!Konfiguration wird aktualisiert"),
    };
    for (const QString &line : lines)
        form.AddProgressLine(line, plNormal);
    // A maximum of 100 with position 57 shows the bar partly filled in the first picture and full
    // (100) in the second.
    form.SetProgressMax(100);
    form.SetProgressPosition(57);
    QCoreApplication::processEvents();
    Save(form, QStringLiteral("main-window"));

    // A run of 200 "x" with no spaces shows how the list handles a line wider than itself, at
    // warning level.
    form.AddProgressLine(QStringLiteral("Ein sehr langer Fortschrittstext, der nicht in eine Zeile der Liste passt: ") +
                             QString(200, QLatin1Char('x')),
                         plWarning);
    form.SetProgressPosition(100);
    QCoreApplication::processEvents();
    Save(form, QStringLiteral("main-window-long-line"));

    // The form stays alive until MainWindow returns, because the lambda captures it by reference;
    // the dialog opened by the click is grabbed and closed by the hook.
    ShotOfDialog(QStringLiteral("dialog-cancel-question"),
                 [&] { form.ButtonPanel->FindButton(btAbbrechen)->click(); });
}

void MessageDialogs()
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Katalog 7"));
    ShotOfDialog(QStringLiteral("dialog-warning"),
                 [] { ShowWarning(QStringLiteral("Die Datei katalog.exe wird noch benutzt.")); });
    ShotOfDialog(QStringLiteral("dialog-error"), [] {
        // The text holds a CR LF pair, so the picture shows how a line break inside a message
        // comes out.
        ShowError(QStringLiteral("Fehler beim Kopieren der Datei lang_de.DLL!\r\nDie vorherige Version wird "
                                 "wiederhergestellt."));
    });
    ShotOfDialog(QStringLiteral("dialog-information"),
                 [] { ShowInformation(QStringLiteral("Die Aktualisierung wurde erfolgreich durchgeführt.")); });
    ShotOfDialog(QStringLiteral("dialog-confirmation"),
                 [] { ShowMessageDialog(QStringLiteral("Wollen Sie das Update abbrechen?"), mtConfirmation, mbYes | mbNo); });
    ShotOfDialog(QStringLiteral("dialog-custom-buttons"), [] {
        // "<", ">" and "&" appear in the text so that the picture shows whether they are displayed
        // literally.
        ShowMessageDialog(QStringLiteral("Die Datei <Zav.hvk> existiert bereits & ist neuer."), mtCustom,
                          mbRetry | mbIgnore | mbAbort);
    });
    ShotOfDialog(QStringLiteral("dialog-exception"),
                 [] { ShowExceptionMessage(HVException(QStringLiteral("Zugriff verweigert: /opt/katalog/x.dll"))); });
    ShotOfDialog(QStringLiteral("dialog-long-message"), [] {
        // 12 copies of a 49-character sentence give 588 characters on one line, with no line
        // break.
        ShowError(QString(QStringLiteral("Ein sehr langer Meldungstext ohne Zeilenumbruch. ")).repeated(12));
    });
}

void TaskDialog()
{
    ShotOfDialog(QStringLiteral("dialog-task-full"), [] {
        // The dialog lives only inside the lambda; Execute runs while the modal hook is set, so
        // the dialog is grabbed and closed there.
        THVTaskDialog dialog;
        dialog.Title = QStringLiteral("Katalog 7");
        dialog.MainInstruction = QStringLiteral("Installationsprogramme ausführen?");
        dialog.Content = QStringLiteral("Mit dem Update wurden <b>zwei</b> Installationsprogramme geliefert.");
        dialog.MainIcon = tdiShield;
        dialog.CommonButtons = {tdcbOk, tdcbCancel};
        dialog.Flags = {tdfShowProgressBar, tdfExpandedByDefault, tdfAllowDialogCancellation};
        dialog.ProgressBar.Position = 40;
        dialog.VerificationText = QStringLiteral("Nicht mehr fragen");
        dialog.ExpandedInformation = QStringLiteral("viewer_setup.exe /S\nruntime_setup.exe /quiet");
        dialog.ExpandedControlText = QStringLiteral("Details ausblenden");
        dialog.CollapsedControlText = QStringLiteral("Details einblenden");
        dialog.FooterText = QStringLiteral("Die Programme laufen mit Administratorrechten.");
        dialog.FooterIcon = tdiInformation;
        THVTaskDlgRadioButton first;
        first.ButtonId = 100;
        first.Caption = QStringLiteral("Alle ausführen");
        first.IsDefault = true;
        THVTaskDlgRadioButton second;
        second.ButtonId = 101;
        second.Caption = QStringLiteral("Nur das erste ausführen");
        // Only the first button is marked IsDefault, so the picture shows which one starts
        // selected.
        dialog.RadioButtons = {first, second};
        dialog.Execute();
    });
    ShotOfDialog(QStringLiteral("dialog-task-command-links"), [] {
        THVTaskDialog dialog;
        dialog.Title = QStringLiteral("Katalog 7");
        dialog.MainInstruction = QStringLiteral("Wie soll fortgefahren werden?");
        dialog.MainIcon = tdiQuestion;
        dialog.CommonButtons = {tdcbCancel};
        dialog.Flags = {tdfUseCommandLinks};
        THVTaskDlgButton retry;
        retry.ButtonId = 200;
        retry.Caption = QStringLiteral("Erneut versuchen\nDie Datei wird noch einmal kopiert.");
        THVTaskDlgButton skip;
        skip.ButtonId = 201;
        skip.Caption = QStringLiteral("Überspringen\nDie alte Version bleibt erhalten.");
        dialog.Buttons = {retry, skip};
        dialog.Execute();
    });
}

void ErrorDetails()
{
    // The error-details window goes through its own hook rather than the modal one, and is ended
    // with close() instead of done().
    SetErrorDetailsHook([](TFormHVErrorDetails &window) {
        QCoreApplication::processEvents();
        Save(window, QStringLiteral("error-details"));
        window.close();
    });
    ShowErrorDetails({QStringLiteral("Zeile 12, Spalte 8: Ende-Tag \"Plugin\" erwartet"),
                      QStringLiteral("Zeile 40: unbekanntes Zeichen '&'"), QStringLiteral("/opt/katalog/Zav.hvk")},
                     QStringLiteral("/opt/katalog"), QStringLiteral("Zav.log"), QString());
    SetErrorDetailsHook({});
}

} // namespace

int main(int argc, char **argv)
{
    // Without a chosen platform, the offscreen one lets the tool run with no display, while a
    // value already set is kept. This must happen before QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("QUORVEX Update"));
    // Default: build/screenshots beside build/bin, where the program sits.
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : ExtractFileDir(GetOwnFolder()) + QStringLiteral("/screenshots");
    // An empty folder argument, or a folder that cannot be created, ends the run with 1 before any
    // picture is taken.
    if (g_folder.isEmpty() || !ForceFolders(g_folder)) {
        QTextStream(stderr) << "cannot create " << g_folder << "\n";
        return 1;
    }
    // MainWindow takes 3 pictures, MessageDialogs 7, TaskDialog 2 and ErrorDetails 1, which makes
    // the 13 of kShotCount.
    MainWindow();
    MessageDialogs();
    TaskDialog();
    ErrorDetails();
    QTextStream out(stdout);
    for (const QString &path : g_written)
        out << path << "\n";
    // Any save that failed, or any hook that never fired, leaves fewer paths than 13 and so gives
    // exit code 1.
    return g_written.size() == kShotCount ? 0 : 1;
}
