#pragma once

#include "ui/dialogs/THVTaskDialog.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QRect>

class QCheckBox;
class QCommandLinkButton;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTextBrowser;
class QTimer;

// The window of a THVTaskDialog: main icon and main instruction, content, expandable
// information, progress bar, radio buttons, command links, a grey button panel (expand
// button, verification box, push buttons) and a footer, stacked from the top.
class THVCustomTaskDialog : public QDialog
{
    Q_OBJECT
public:
    THVCustomTaskDialog(THVTaskDialog &owner, QWidget *parent);

    // Rebuilds the whole window from the owner's settings.
    void Build();
    void Relayout();

    // Parts, for the operations of THVTaskDialog and for tests.
    QTextBrowser *MainInstructionLabel() const { return m_mainInstruction; }
    QTextBrowser *ContentLabel() const { return m_content; }
    QTextBrowser *FooterLabel() const { return m_footer; }
    QLabel *MainIconLabel() const { return m_mainIcon; }
    QLabel *FooterIconLabel() const { return m_footerIcon; }
    QProgressBar *ProgressBarControl() const { return m_progress; }
    QCheckBox *VerificationBox() const { return m_verification; }
    QPushButton *ExpandButton() const { return m_expandButton; }
    QWidget *ButtonPanel() const { return m_buttonPanel; }
    // Push buttons from left to right (custom ones first, then the common ones).
    QList<QPushButton *> PushButtons() const;
    QList<QRadioButton *> RadioButtonControls() const { return m_radios; }
    QList<QCommandLinkButton *> CommandLinks() const { return m_commandLinks; }
    QPushButton *FindButton(int buttonId) const;
    bool Expanded() const { return m_expanded; }
    // The icon a main-icon value shows (32 x 32 or 16 x 16); null for the blank ones.
    static QPixmap IconPicture(TLMDTaskDlgIcon icon, int size);
    // The shield a push button shows when it needs elevation.
    static QIcon ElevationIcon();

    // The text Ctrl+C and Ctrl+Insert put on the clipboard.
    QString ClipboardText() const;
    // A handler raised while the window was open; the window then closed without result.
    bool Failed() const { return m_failed; }

    void ClickButton(int buttonId);
    void SetMainInstruction(const QString &text);
    void SetContent(const QString &text);
    void SetFooterText(const QString &text);
    void SetExpandedInformation(const QString &text);
    void UpdateMainIcon(TLMDTaskDlgIcon icon);
    void UpdateFooterIcon(TLMDTaskDlgIcon icon);

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct PushButtonInfo {
        QPushButton *Button;
        int Id;
        bool Common;
        int CustomIndex; // index in the owner's Buttons; -1 for common buttons
    };

    // What the measuring steps of Relayout find and its placing steps use.
    struct ButtonSize {
        int Width;
        bool CaptionCut; // the caption is too wide even for the widest button
    };
    struct Metrics {
        // Spacings, the screen and the text column.
        int margin = 0;
        int gap = 0;
        int buttonGap = 0;
        QRect screen;
        int iconSize = 0;
        int footerIconSize = 0;
        bool hasMainIcon = false;
        int textLeft = 0;
        // Button panel: push buttons in placement order, the left column (expand button
        // above verification box).
        int buttonHeight = 0;
        QList<ButtonSize> buttonSizes;
        int buttonsWidth = 0; // push buttons with a gap each
        int expandButtonWidth = 0;
        int leftPartsWidth = 0;
        int leftColumnHeight = 0;
        int panelHeight = 0;
        // Window width and the texts at that width.
        int clientWidth = 0;
        int textWidth = 0;
        bool hasInstruction = false;
        bool hasContent = false;
        bool hasFooter = false;
        bool expandedInContent = false;
        bool expandedInFooter = false;
        int instructionHeight = 0;
        int contentHeight = 0;
        int footerTextLeft = 0;
        int footerTextWidth = 0;
        int footerTextHeight = 0;
    };

    // Build steps, top to bottom.
    void ClearParts();
    void ApplyWindowSettings(const THVTaskDialogConfig &config);
    void BuildInstructionAndContent(const THVTaskDialogConfig &config);
    void BuildExpandedInformation(const THVTaskDialogConfig &config);
    void BuildProgressBar(const THVTaskDialogConfig &config);
    void BuildRadioButtons(const THVTaskDialogConfig &config);
    void BuildButtonPanel(const THVTaskDialogConfig &config);
    void BuildFooter(const THVTaskDialogConfig &config);
    void BuildTimer(const THVTaskDialogConfig &config);
    void ShowNewParts();
    QTextBrowser *NewHtmlLabel(const QFont &font);
    void AddCommonButtons();
    void AddCustomButtons();

    // Layout steps: measuring, then placing from the top (each placing step takes the y
    // where it starts and gives the y where it ends).
    void UpdateExpandButtonCaption();
    Metrics BaseMetrics() const;
    void MeasureButtonPanel(Metrics &m);
    void MeasureWidth(Metrics &m);
    void MeasureTexts(Metrics &m);
    int HeightBesideTexts(const Metrics &m) const;
    int PlaceContentArea(const Metrics &m);
    int PlaceButtonPanel(const Metrics &m, int y);
    int PlaceFooter(const Metrics &m, int y);
    void PlaceWindow(const Metrics &m, int height);

    void ButtonClicked(int id, bool common, int customIndex, QObject *sender);
    void RadioClicked(int index);
    void ToggleExpanded();
    void TimerTick();
    int Scaled(int pixels) const;
    // An icon's size: scaled only on screens of more than 120 DPI.
    int IconSize(int pixels) const;
    // Runs an event handler of the owner. Nothing may pass through Qt's event loop:
    // a failure closes the window without result.
    template <typename F>
    void Guarded(F &&handler);
    QRect AvailableScreen() const;

    THVTaskDialog &m_owner;
    QLabel *m_mainIcon = nullptr;
    QTextBrowser *m_mainInstruction = nullptr;
    QTextBrowser *m_content = nullptr;
    QPlainTextEdit *m_expandedInfo = nullptr;
    QProgressBar *m_progress = nullptr;
    QList<QRadioButton *> m_radios;
    QList<QCommandLinkButton *> m_commandLinks;
    QWidget *m_buttonPanel = nullptr;
    QFrame *m_panelLine = nullptr;
    QPushButton *m_expandButton = nullptr;
    QCheckBox *m_verification = nullptr;
    QList<PushButtonInfo> m_pushButtons; // in placement order, right to left
    QWidget *m_footerPanel = nullptr;
    QLabel *m_footerIcon = nullptr;
    QFrame *m_footerLine = nullptr;
    QTextBrowser *m_footer = nullptr;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_ticks;
    bool m_expanded = false;
    bool m_hookCalled = false;
    bool m_failed = false;
};

// Markup of a text for an HTML label: every CR LF, then every remaining CR becomes <br>.
QString TaskDialogMarkup(const QString &text);
