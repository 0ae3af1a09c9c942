/*
 * Connects the configuration store's hooks to the user interface. Each handler first checks
 * ExceptionReportSilent and, in a silent run, passes the text to WriteSilentMessage instead of
 * opening any window.
 */
#include "ui/dialogs/ConfigStoreDialogs.h"

#include "config/ConfigHooks.h"
#include "platform/files/PathText.h"
#include "ui/dialogs/ExceptionReport.h"
#include "ui/dialogs/ShowMessageDialog.h"
#include "ui/dialogs/TFormHVErrorDetails.h"

namespace {

// The error lines, the document's file name as the last line.
void ShowParseErrors(const QStringList &lines)
{
    if (ExceptionReportSilent()) {
        WriteSilentMessage(lines.join(QLatin1Char('\n')));
        return;
    }
    // The last line names the document: the details window gets its directory and its file name
    // with the extension replaced by .log. An empty list gives empty strings there.
    const QString file = lines.isEmpty() ? QString() : lines.last();
    ShowErrorDetails(lines, ExtractFileDir(file), RemoveFileExtension(ExtractFileName(file)) + QStringLiteral(".log"),
                     QString());
}

void ShowStoreMessage(ConfigMessageKind kind, const QString &text)
{
    if (ExceptionReportSilent()) {
        WriteSilentMessage(text);
        return;
    }
    // Each message kind has its own dialog; a kind not listed here shows nothing.
    switch (kind) {
    case ConfigMessageKind::Information:
        ShowInformation(text);
        break;
    case ConfigMessageKind::Warning:
        ShowWarning(text);
        break;
    case ConfigMessageKind::Error:
        ShowError(text);
        break;
    }
}

} // namespace

void InstallConfigStoreDialogs()
{
    // Both hooks are set together, so parse errors and messages always take the same route.
    SetConfigParseErrorHook(&ShowParseErrors);
    SetConfigMessageHook(&ShowStoreMessage);
}

void UninstallConfigStoreDialogs()
{
    SetConfigParseErrorHook(nullptr);
    SetConfigMessageHook(nullptr);
}
