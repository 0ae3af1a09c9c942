/*
 * Runs the task dialog modally and lets handlers change it while it is open. Execute builds a
 * THVCustomTaskDialog on its own stack and points m_window at it only for the time of Build and
 * exec. Every setter first stores the value in the configuration fields this object inherits, and
 * only when m_window is set also pushes it to the live window. A call made before or after Execute
 * therefore shapes only the next build. The window, a friend, may write m_modalResult while exec
 * runs; Execute falls back to exec's return value.
 */
#include "ui/dialogs/THVTaskDialog.h"

#include "ui/dialogs/THVCustomTaskDialog.h"

#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>

THVTaskDialog::~THVTaskDialog() = default;

bool THVTaskDialog::Execute(QWidget *parent)
{
    // Cleared so that a result from an earlier run cannot be taken as this run's.
    m_modalResult = 0;
    int result = 0;
    try {
        THVCustomTaskDialog window(*this, parent);
        // Set before Build and exec so that handlers running during them reach the live window; it
        // points at a stack object, so it is cleared on every exit path.
        m_window = &window;
        window.Build();
        if (OnDialogConstructed)
            OnDialogConstructed();
        result = window.exec();
        m_window = nullptr;
        if (window.Failed()) {
            m_modalResult = 0;
            return false;
        }
    } catch (...) {
        // A failure while the window is built or open (a handler that raised) ends the
        // dialog without a result.
        m_window = nullptr;
        m_modalResult = 0;
        return false;
    }
    // Runs only on the successful path, after the window has been destroyed.
    if (OnDestroyed)
        OnDestroyed();
    // The window's own result wins; for example, if the window recorded nothing and exec returned
    // IDYES, ModalResult becomes IDYES.
    if (m_modalResult == 0 && result != 0)
        m_modalResult = result;
    // Cancel counts as no result: ModalResult stays IDCANCEL, but Execute returns false.
    return m_modalResult != 0 && m_modalResult != IDCANCEL;
}

void THVTaskDialog::Navigate(const THVTaskDialogConfig &config)
{
    // Replaces the whole configuration, buttons and radio buttons included; with no open window,
    // the next Execute uses it.
    static_cast<THVTaskDialogConfig &>(*this) = config;
    if (!m_window)
        return;
    m_window->Build();
    if (OnNavigated)
        OnNavigated();
}

void THVTaskDialog::ClickButton(int buttonId)
{
    if (m_window)
        m_window->ClickButton(buttonId);
}

void THVTaskDialog::SetProgressBarRange(int min, int max)
{
    ProgressBar.Min = min;
    ProgressBar.Max = max;
    // The stored Min and Max always change, but a marquee bar keeps its range; qMax keeps the
    // range valid, so min 10 and max 5 give the range 10..10.
    if (m_window && m_window->ProgressBarControl() && !ProgressBar.Marquee)
        m_window->ProgressBarControl()->setRange(min, qMax(min, max));
}

void THVTaskDialog::SetProgressBarPosition(int position)
{
    ProgressBar.Position = position;
    if (m_window && m_window->ProgressBarControl())
        m_window->ProgressBarControl()->setValue(position);
}

void THVTaskDialog::SetProgressBarState(TLMDTaskDlgProgressState state)
{
    ProgressBar.State = state;
    if (!m_window || !m_window->ProgressBarControl())
        return;
    // Error shows red, paused yellow, as the bar's chunk colour.
    QPalette pal = m_window->ProgressBarControl()->palette();
    // Any state other than error or paused restores the window's own highlight colour.
    pal.setColor(QPalette::Highlight, state == tdpsError    ? QColor(218, 38, 38)
                                      : state == tdsPaused ? QColor(218, 203, 38)
                                                           : m_window->palette().color(QPalette::Highlight));
    m_window->ProgressBarControl()->setPalette(pal);
}

void THVTaskDialog::SetContent(const QString &text)
{
    Content = text;
    if (m_window)
        m_window->SetContent(text);
}

void THVTaskDialog::SetExpandedInformation(const QString &text)
{
    ExpandedInformation = text;
    if (m_window)
        m_window->SetExpandedInformation(text);
}

void THVTaskDialog::SetFooterText(const QString &text)
{
    FooterText = text;
    if (m_window)
        m_window->SetFooterText(text);
}

void THVTaskDialog::SetMainInstruction(const QString &text)
{
    MainInstruction = text;
    if (m_window)
        m_window->SetMainInstruction(text);
}

void THVTaskDialog::ClickRadioButton(int buttonId)
{
    if (!m_window)
        return;
    const QList<QRadioButton *> radios = m_window->RadioButtonControls();
    // The i-th radio control belongs to RadioButtons[i]; the bound on both sizes stops at the
    // shorter list, and only the first matching identifier is clicked.
    for (int i = 0; i < RadioButtons.size() && i < radios.size(); ++i) {
        if (RadioButtons[i].ButtonId == buttonId) {
            radios[i]->click();
            return;
        }
    }
}

void THVTaskDialog::EnableButton(int buttonId, bool enabled)
{
    // Every button with this identifier is updated in the configuration, while the window changes
    // only the one that FindButton returns.
    for (THVTaskDlgButton &button : Buttons) {
        if (button.ButtonId == buttonId)
            button.Enabled = enabled;
    }
    if (m_window) {
        if (QPushButton *button = m_window->FindButton(buttonId))
            button->setEnabled(enabled);
    }
}

void THVTaskDialog::EnableRadioButton(int buttonId, bool enabled)
{
    // There is no early exit, so every radio button that shares the identifier changes.
    for (int i = 0; i < RadioButtons.size(); ++i) {
        if (RadioButtons[i].ButtonId != buttonId)
            continue;
        RadioButtons[i].Enabled = enabled;
        if (m_window && i < m_window->RadioButtonControls().size())
            m_window->RadioButtonControls()[i]->setEnabled(enabled);
    }
}

void THVTaskDialog::ClickVerification(bool checked)
{
    // Nothing is stored, so the call has no effect unless the window is open.
    if (m_window && m_window->VerificationBox())
        m_window->VerificationBox()->setChecked(checked);
}

void THVTaskDialog::SetButtonElevationRequired(int buttonId, bool required)
{
    for (THVTaskDlgButton &button : Buttons) {
        if (button.ButtonId == buttonId)
            button.IsElevationButton = required;
    }
    if (!m_window)
        return;
    if (QPushButton *button = m_window->FindButton(buttonId))
        button->setIcon(required ? THVCustomTaskDialog::ElevationIcon() : QIcon());
}

void THVTaskDialog::UpdateMainIcon(TLMDTaskDlgIcon icon)
{
    MainIcon = icon;
    if (m_window) {
        m_window->UpdateMainIcon(icon);
        m_window->Relayout();
    }
}

void THVTaskDialog::UpdateFooterIcon(TLMDTaskDlgIcon icon)
{
    FooterIcon = icon;
    if (m_window) {
        m_window->UpdateFooterIcon(icon);
        m_window->Relayout();
    }
}

void THVTaskDialog::SetFlags(TLMDTaskDialogFlags flags)
{
    Flags = flags;
    if (m_window)
        m_window->Relayout();
}
