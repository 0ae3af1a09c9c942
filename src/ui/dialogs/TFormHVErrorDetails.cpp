/*
 * A resizable dialog with a read-only text field of lines, a Close button and a save button.
 * Saving writes the field's lines to a chosen file, as Unicode or 8-bit text depending on a user
 * registry value. The constructor builds the widgets, assigns FormCreate as OnCreate and calls
 * DoCreate. FormCreate sets the save dialog's file types, adds the save button and translates the
 * window. ShowErrorDetails creates the window under the main form and fills it. It runs a local
 * event loop until the window is closed, hidden or destroyed, then deletes the window. An optional
 * hook is queued into that loop.
 */
#include "ui/dialogs/TFormHVErrorDetails.h"

#include "config/TZavConfigExe.h"
#include "platform/files/TextFileWriter.h"
#include "text/registry/UserRegistry.h"
#include "text/translation/Translation.h"
#include "ui/controls/THVButtonPanel.h"
#include "ui/forms/TZavLicMainForm.h"
#include "ui/forms/TranslateComponent.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Queued once per ShowErrorDetails call; empty unless SetErrorDetailsHook set one.
std::function<void(TFormHVErrorDetails &)> g_hook;

// A file type of the save dialog from its "description|mask" text.
QString NameFilter(const QString &fileType)
{
    // "Log Datei (*.log)|*.log" gives "Log Datei (*.log)", since the description already holds
    // '('. "Logs|*.log" gives "Logs (*.log)". Text without '|' is returned as it is.
    const qsizetype bar = fileType.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return fileType;
    const QString description = fileType.left(bar);
    const QString mask = fileType.mid(bar + 1);
    return description.contains(QLatin1Char('(')) ? description : description + QStringLiteral(" (") + mask + QLatin1Char(')');
}

QWidget *ApplicationMainWindow()
{
    // The first top-level widget that is a TZavLicMainForm; null leaves the window without an
    // owner.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<TZavLicMainForm *>(window))
            return window;
    return nullptr;
}

} // namespace

// Maximize and close buttons, but no minimize button.
TFormHVErrorDetails::TFormHVErrorDetails(QWidget *owner)
    : TZavForm(owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormHVErrorDetails"));
    setWindowTitle(QStringLiteral("!!Fehlerdetails"));
    resize(473, 331);
    setMinimumSize(360, 300);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *panel = new QWidget(this);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(8, 8, 8, 8);
    Memo = new QPlainTextEdit(panel);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    panelLayout->addWidget(Memo);
    // Stretch 1: the text field takes all extra height, while the button panel keeps its own.
    layout->addWidget(panel, 1);

    ButtonPanel = new THVButtonPanel(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->SetDialogStyle(dsWizard);
    ButtonPanel->SetCustomButtonsLeft(true);
    ButtonPanel->SetButtonsVisible({btSchliessen, btCustom});
    ButtonPanel->SetOnClick(btSchliessen, [this](QObject *sender) { btnCloseClick(sender); });
    layout->addWidget(ButtonPanel);

    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setOption(QFileDialog::DontUseNativeDialog);

    OnCreate = [this] { FormCreate(); };
    // OnCreate must be set before DoCreate so that FormCreate runs.
    DoCreate();
}

void TFormHVErrorDetails::FormCreate()
{
    SaveDialog->setDefaultSuffix(QStringLiteral("log"));
    // Each file type translated on its own, then joined.
    SaveDialog->setNameFilters({NameFilter(TranslateText("!!Log Datei (*.log)|*.log")),
                                NameFilter(TranslateText("!!Alle Dateien(*.*)|*.*"))});
    // Added here rather than in the constructor so TranslateComponent below also sees its caption.
    btnSave = ButtonPanel->AddCustomButton(QStringLiteral("btnSave"), QStringLiteral("!!Speichern..."), 105,
                                           [this](QObject *sender) { btnSaveClick(sender); });
    // After the custom button exists, so its caption is translated too.
    TranslateComponent(this);
}

bool TFormHVErrorDetails::UnicodeLogFile()
{
    QString keyPath;
    try {
        // If the configuration cannot be reached, a fixed key is used instead.
        keyPath = GetConfig()->RegistryBaseKey();
    } catch (const std::exception &) {
        keyPath = QStringLiteral("SOFTWARE\\Halvren\\Tarvik"); // the settings documents' own key
    }
    try {
        // A missing value defaults to 0 (8-bit), and any read error also gives 8-bit.
        return ReadUserRegistryInteger(keyPath, QStringLiteral("UnicodeLogFile"), 0) != 0;
    } catch (const std::exception &) {
        return false;
    }
}

void TFormHVErrorDetails::SaveLines(const QString &fileName)
{
    // The registry is read on each save, so a changed value applies to the next save.
    TUnicodeFileWriter writer(fileName, UnicodeLogFile(), false, false, false);
    // Splitting at '\n' mirrors the join in ShowErrorDetails, so each shown line is written as one
    // line.
    const QStringList lines = Memo->toPlainText().split(QLatin1Char('\n'));
    for (const QString &line : lines)
        writer.WriteLine(line);
    writer.Close();
}

void TFormHVErrorDetails::btnSaveClick(QObject *)
{
    // Cancelling, or confirming with no file chosen, writes nothing.
    if (SaveDialog->exec() != QDialog::Accepted || SaveDialog->selectedFiles().isEmpty())
        return;
    SaveLines(SaveDialog->selectedFiles().first());
}

void TFormHVErrorDetails::btnCloseClick(QObject *)
{
    close();
}

void ShowErrorDetails(const QStringList &lines, const QString &defaultFolder, const QString &defaultFileName,
                      const QString &caption)
{
    QPointer<TFormHVErrorDetails> window = new TFormHVErrorDetails(ApplicationMainWindow());
    // Not deleted on close: this function deletes it, and the QPointer turns null if something
    // else destroys it first.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->Memo->setPlainText(lines.join(QLatin1Char('\n')));
    if (!defaultFolder.isEmpty())
        window->SaveDialog->setDirectory(defaultFolder);
    if (!defaultFileName.isEmpty())
        window->SaveDialog->selectFile(defaultFileName);
    window->setWindowTitle(caption.isEmpty() ? TranslateText("!!Fehlerdetails") : caption);
    window->setWindowModality(Qt::ApplicationModal);

    QEventLoop loop;
    // If the window is destroyed elsewhere, the loop still ends.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    class CloseWatcher : public QObject
    {
    public:
        explicit CloseWatcher(QEventLoop &loop) : m_loop(loop) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Returns false, so the Close or Hide event still reaches the window.
            if (event->type() == QEvent::Close || event->type() == QEvent::Hide)
                m_loop.quit();
            return false;
        }

    private:
        QEventLoop &m_loop;
    } watcher(loop);
    window->installEventFilter(&watcher);
    window->show();
    if (g_hook)
        QMetaObject::invokeMethod(&loop, [&] {
            if (window && window->isVisible())
                g_hook(*window);
        }, Qt::QueuedConnection);
    // If the window is not visible after show, the loop is skipped so it cannot wait forever.
    if (window->isVisible())
        loop.exec(QEventLoop::DialogExec);
    // The filter is detached while the window is known to be alive, before the watcher goes out of
    // scope.
    if (window)
        window->removeEventFilter(&watcher);
    // Deleting a null QPointer does nothing, which covers a window already destroyed.
    delete window;
}

void SetErrorDetailsHook(std::function<void(TFormHVErrorDetails &)> hook)
{
    // Replaces any earlier hook; an empty function removes it.
    g_hook = std::move(hook);
}
