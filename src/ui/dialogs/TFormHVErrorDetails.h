#pragma once

#include "ui/forms/TZavForm.h"

#include <QStringList>
#include <functional>

class QFileDialog;
class QPlainTextEdit;
class THVButtonPanel;
class THVControlButton;

// A list of text lines (the parse errors of a document, for one) in a scrollable text
// field, with "Speichern..." to keep them as a log file and "Schließen".
class TFormHVErrorDetails : public TZavForm
{
    Q_OBJECT
public:
    explicit TFormHVErrorDetails(QWidget *owner = nullptr);

    QPlainTextEdit *Memo = nullptr;
    THVButtonPanel *ButtonPanel = nullptr;
    THVControlButton *btnSave = nullptr;
    QFileDialog *SaveDialog = nullptr;

    // Runs the save dialog; when the user confirms, SaveLines to the chosen file.
    void btnSaveClick(QObject *sender);
    void btnCloseClick(QObject *sender);
    // The memo's lines as UTF-16 with byte-order mark when the registry value
    // "UnicodeLogFile" (under the settings document's registry key) is true, else as
    // 8-bit text. Raises HVException when the file cannot be written.
    void SaveLines(const QString &fileName);

private:
    void FormCreate();
    bool UnicodeLogFile();
};

// Creates the window owned by the application's main window, shows the lines, gives the
// save dialog the default folder and file name, sets the caption (else the translated
// "Fehlerdetails"), shows it modally and frees it.
void ShowErrorDetails(const QStringList &lines, const QString &defaultFolder, const QString &defaultFileName,
                      const QString &caption);

// Called with the window once it is shown, inside its modal loop (tests and the
// screenshot tool look at it and close it); the program installs none.
void SetErrorDetailsHook(std::function<void(TFormHVErrorDetails &window)> hook);
