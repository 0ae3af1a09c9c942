/*
 * Builds and runs the application's message dialogs on THVTaskDialog. The text is escaped into
 * markup so it shows literally, the kind picks the icon, and each set bit of the button mask adds
 * a translated custom button. The pressed button's id comes back as the modal result. The title is
 * the application's display name, cut before " - " when the rest names an existing file. The short
 * helpers fix the kind to information, warning or error, always with the OK button.
 */
#include "ui/dialogs/ShowMessageDialog.h"

#include "common/HVException.h"
#include "common/MessageKinds.h"
#include "platform/files/FileEntry.h"
#include "text/translation/Translation.h"
#include "ui/dialogs/THVTaskDialog.h"

#include <QApplication>
#include <iterator>

namespace {

// Caption carries the translation marker and is translated when the button is added; Result is the
// modal result the button returns.
struct MessageButton {
    const char *Caption;
    int Result;
};

// Indexed by bit number: mbYes (bit 0) .. mbYesToAll (bit 9); mbHelp is never shown.
const MessageButton kMessageButtons[] = {
    {"!!&Ja", mrYes},      {"!!&Nein", mrNo},        {"!!OK", mrOk},    {"!!Abbrechen", mrCancel},
    {"!!&Abbruch", mrAbort}, {"!!&Wiederholen", mrRetry}, {"!!&Ignorieren", mrIgnore}, {"!!&Alle", mrAll},
    {"!!&Alle Nein", mrNoToAll}, {"!!A&lle Ja", mrYesToAll},
};
// mbHelp, the bit after the last one shown, never appears.
constexpr int kShownButtonBits = 10;
// The table covers bits 0 to 9 and mbHelp is bit 10, so masking with the shown bits can only index
// inside the table.
static_assert(std::size(kMessageButtons) == kShownButtonBits && (1u << kShownButtonBits) == mbHelp);

// mtCustom and any unknown kind give no icon.
TLMDTaskDlgIcon IconOfKind(int kind)
{
    switch (kind) {
    case mtWarning:
        return tdiWarning;
    case mtError:
        return tdiError;
    case mtInformation:
        return tdiInformation;
    case mtConfirmation:
        return tdiQuestion;
    default:
        return tdiBlank;
    }
}

QString Reference(uint code)
{
    // Decimal character reference, e.g. 0xE9 gives "&#233;".
    return QStringLiteral("&#%1;").arg(code);
}

} // namespace

QString EscapeMessageText(const QString &text)
{
    QString markup;
    // Only a size hint; references can make the markup longer than this.
    markup.reserve(text.size() * 2);
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text[i];
        const ushort code = c.unicode();
        // A valid pair becomes one reference of the full code point, e.g. U+1F600 gives
        // "&#128512;"; i then skips the low half.
        if (c.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            markup += Reference(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else if (c.isSurrogate()) {
            // A lone half of a pair becomes the replacement character.
            markup += Reference(0xFFFD);
        } else if (code == '\r') {
            // A CR not followed by LF is dropped. "a\r\nb" gives "a<br>b", but "a\r\n" gives just
            // "a", because no break is written when nothing follows.
            if (i + 1 < size && text[i + 1] == QLatin1Char('\n')) {
                if (i + 2 < size)
                    markup += QStringLiteral("<br>");
                ++i;
            }
        } else if (code == '\n') {
            // An LF without CR before it is dropped.
        } else if (code == ' ') {
            // Non-breaking, so runs of blanks keep their width instead of collapsing.
            markup += QStringLiteral("&#160;");
        } else if (code >= 128 || code == '"' || code == '&' || code == '<' || code == '>') {
            // E.g. 'ä' (228) gives "&#228;" and '<' gives "&#60;".
            markup += Reference(code);
        } else {
            markup += c;
        }
    }
    return markup;
}

QString MessageDialogTitle()
{
    QString title = QGuiApplication::applicationDisplayName();
    // Only the first " - " counts: "Editor - report.txt" becomes "Editor" only when report.txt
    // exists as a file.
    const int separator = title.indexOf(QStringLiteral(" - "));
    if (separator >= 0) {
        const QString tail = title.mid(separator + 3);
        if (!tail.isEmpty() && QueryFileEntry(tail).IsFile())
            title.truncate(separator);
    }
    return title;
}

int ShowMessageDialog(const QString &text, int kind, uint16_t buttons)
{
    THVTaskDialog dialog;
    dialog.Title = MessageDialogTitle();
    dialog.MainInstruction = EscapeMessageText(text);
    dialog.MainIcon = IconOfKind(kind);
    // No common buttons, so only the custom buttons added below appear.
    dialog.CommonButtons = TLMDTaskDialogCommonButtons();
    dialog.VerificationText.clear();
    dialog.ExpandedInformation.clear();
    // A dialog without any button could not be answered: it gets the OK button.
    constexpr uint16_t kShownButtons = (1u << kShownButtonBits) - 1;
    // kShownButtons is 0x3FF, so a mask that is zero or holds only mbHelp shows OK.
    if ((buttons & kShownButtons) == 0)
        buttons = mbOK;
    for (int bit = 0; bit < kShownButtonBits; ++bit) {
        if (!(buttons & (1u << bit)))
            continue;
        THVTaskDlgButton button;
        button.Caption = TranslateText(kMessageButtons[bit].Caption);
        button.ButtonId = kMessageButtons[bit].Result;
        // Only OK can be the default button; a set without OK has none.
        button.IsDefault = (1u << bit) == mbOK;
        dialog.Buttons.append(button);
    }
    // Parented to the active window, which may be null.
    dialog.Execute(QApplication::activeWindow());
    return dialog.ModalResult();
}

void ShowInformation(const QString &text)
{
    ShowMessageDialog(text, mtInformation, mbOK);
}

int ShowWarning(const QString &text)
{
    return ShowMessageDialog(text, mtWarning, mbOK);
}

void ShowError(const QString &text)
{
    ShowMessageDialog(text, mtError, mbOK);
}

void ShowError(const char *text)
{
    ShowError(QString::fromUtf8(text));
}

void ShowExceptionMessage(const std::exception &e)
{
    ShowError(ExceptionMessageText(e));
}
