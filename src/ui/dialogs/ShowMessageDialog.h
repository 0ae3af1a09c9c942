#pragma once

#include <QString>
#include <cstdint>
#include <exception>

// kind: a TMsgDlgType (mtWarning .. mtCustom, which shows no icon). buttons: an or-ed set
// of TMsgDlgBtn, shown in bit order: mbYes "Ja" (mrYes), mbNo "Nein" (mrNo), mbOK (mrOk,
// the default button), mbCancel "Abbrechen" (mrCancel), mbAbort "Abbruch" (mrAbort),
// mbRetry "Wiederholen" (mrRetry), mbIgnore "Ignorieren" (mrIgnore), mbAll "Alle" (mrAll),
// mbNoToAll "Alle Nein" (mrNoToAll), mbYesToAll "Alle Ja" (mrYesToAll); mbHelp is never
// shown. Returns the pressed button's TModalResult. The text is shown literally (no
// markup), with CR LF as line break.
int ShowMessageDialog(const QString &text, int kind, uint16_t buttons);

void ShowInformation(const QString &text);
int ShowWarning(const QString &text);
void ShowError(const QString &text);
void ShowError(const char *text);
void ShowExceptionMessage(const std::exception &e);

// The message text as markup for the dialog: every character that could be read as
// markup, and every character from code 128 on, as a character reference; blanks as
// non-breaking blanks; CR LF as line break except at the very end; other CR and LF
// dropped. Unpaired surrogates become U+FFFD.
QString EscapeMessageText(const QString &text);

// The dialog title: the application's title, without a trailing " - " + existing file.
QString MessageDialogTitle();
