#include "ui/dialogs/THVCustomTaskDialog.h"

#include "text/translation/Translation.h"
#include "ui/accessibility/AccessibleFactory.h"
#include "ui/dialogs/ModalDialogHook.h"
#include "ui/dialogs/THVHtmlLabel.h"
#include "ui/forms/InterfaceFont.h"
#include "ui/forms/TranslateComponent.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCommandLinkButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

const QColor kHotLight(0, 102, 204);
const QColor kPanelGrey(240, 240, 240);

// Spacings and sizes at 96 DPI; Scaled() adapts them to the screen.
constexpr int kMargin = 10;             // left and right of the texts, inside the panels
constexpr int kContentTop = 10;         // main icon and main instruction start this far down
constexpr int kIconColumnLeft = 10;     // the main icon's left edge
constexpr int kVerticalGap = 13;        // between the stacked parts, and above the button panel
constexpr int kButtonGap = 5;           // between push buttons, radio buttons, command links
constexpr int kRadioIndent = 8;         // radio buttons stand this far right of the text column
constexpr int kCommandLinksGap = 20;    // above the first command link
constexpr int kPanelPaddingTop = 10;    // button panel: above the push buttons
constexpr int kPanelPaddingBottom = 20; // button panel: below the push buttons
constexpr int kLeftColumnPadding = 10;  // button panel: around expand button and check box
constexpr int kProgressBarHeight = 16;
constexpr int kDefaultButtonWidth = 75;
constexpr int kDefaultButtonHeight = 23;
constexpr int kCaptionPadding = 20;     // a push button is this much wider than its caption
constexpr int kInitialClientWidth = 444;
constexpr int kMinTextWidth = 50;       // no text column gets narrower
constexpr int kMinInstructionWidth = 100;
constexpr int kMinTextBudget = 80;      // the texts keep this height however full the screen
constexpr int kMainIconSize = 32;
constexpr int kFooterIconSize = 16;
// Icons keep their size up to this DPI and are scaled above it.
constexpr int kIconScalingFromDpi = 120;

// In pixels as they are, not scaled.
constexpr int kScreenWidthReserve = 100; // the main instruction is measured on a window as
                                         // wide as the screen less this
constexpr int kScreenHeightReserve = 60; // room for the frame and a task bar when the texts
                                         // are limited to the screen
constexpr int kFooterScreenShare = 4;    // the footer text takes at most 1/4 of the screen
constexpr int kExpandedInfoHeight = 200;
constexpr int kSeparatorHeight = 1;      // the lines above the buttons and the footer
constexpr int kElevationIconSize = 16;   // the shield on a push button
constexpr int kCommandLinkIconSize = 20; // the shield on a command link

constexpr int kDialogPointSize = 9;
constexpr int kInstructionPointSize = 11;
// How often the callback timer reports while the window is open.
constexpr int kTimerIntervalMs = 100;

// A thin light line: above the push buttons and above the footer.
QFrame *NewSeparator(QWidget *parent, const QString &name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgb(223, 223, 223);"));
    return line;
}

// The grey background of the button panel and the footer.
void FillWithPanelGrey(QWidget *panel)
{
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, kPanelGrey);
    panel->setPalette(palette);
}

// A push button's caption without its mnemonic markers ("&Ja" -> "Ja", "&&" -> "&").
QString WithoutMnemonic(const QString &caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            plain += caption[++i];
            continue;
        }
        if (caption[i] != QLatin1Char('&'))
            plain += caption[i];
    }
    return plain;
}

// The shield picture for tdiShield, drawn at the size asked for.
QPixmap ShieldPicture(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QPainterPath shield;
    shield.moveTo(s * 0.5, s * 0.04);
    shield.lineTo(s * 0.9, s * 0.18);
    shield.cubicTo(s * 0.9, s * 0.6, s * 0.75, s * 0.82, s * 0.5, s * 0.96);
    shield.cubicTo(s * 0.25, s * 0.82, s * 0.1, s * 0.6, s * 0.1, s * 0.18);
    shield.closeSubpath();
    painter.setPen(QPen(QColor(40, 60, 110), qMax(1.0, s / 24)));
    painter.setBrush(QColor(60, 110, 200));
    painter.drawPath(shield);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 200, 40));
    painter.drawRect(QRectF(s * 0.5, s * 0.12, s * 0.36, s * 0.38));
    painter.drawPath(QPainterPath(shield).intersected([&] {
        QPainterPath lower;
        lower.addRect(QRectF(s * 0.1, s * 0.5, s * 0.4, s * 0.5));
        return lower;
    }()));
    return picture;
}

// Width the markup needs on one line (it wraps only at explicit breaks, since message
// texts use non-breaking blanks).
int NaturalWidth(const QString &markup, const QFont &font)
{
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    document.setHtml(markup);
    document.setTextWidth(-1);
    return qCeil(document.idealWidth());
}

// Measured on a copy: the label's own document is laid out lazily by its widget, at
// the widget's current width.
int DocumentHeight(QTextBrowser *label, int width)
{
    std::unique_ptr<QTextDocument> copy(label->document()->clone());
    copy->setDefaultTextOption(label->document()->defaultTextOption());
    copy->setTextWidth(width);
    return qCeil(copy->size().height());
}

// The last non-breaking blank of each run becomes an ordinary one, so lines may break
// there; the run keeps its width (ordinary blanks alone would collapse into one).
QString WrappableMarkup(const QString &markup)
{
    static const QRegularExpression lastOfRun(QStringLiteral("&#160;(?!&#160;)"));
    QString wrappable = markup;
    return wrappable.replace(lastOfRun, QStringLiteral(" "));
}

} // namespace

QString TaskDialogMarkup(const QString &text)
{
    QString markup = text;
    markup.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    markup.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    return markup;
}

THVCustomTaskDialog::THVCustomTaskDialog(THVTaskDialog &owner, QWidget *parent) : QDialog(parent), m_owner(owner)
{
    // Its texts expose ordinary blanks to a screen reader (THVHtmlLabel).
    InstallAccessibleFactory();
    setModal(true);
    setSizeGripEnabled(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    setPalette(pal);
    setAutoFillBackground(true);
    QFont dialogFont(InterfaceFontName());
    dialogFont.setPointSize(kDialogPointSize);
    setFont(dialogFont);
}

template <typename F>
void THVCustomTaskDialog::Guarded(F &&handler)
{
    try {
        handler();
    } catch (...) {
        m_failed = true;
        m_owner.m_modalResult = 0;
        done(0);
    }
}

int THVCustomTaskDialog::Scaled(int pixels) const
{
    return qRound(pixels * logicalDpiX() / 96.0);
}

int THVCustomTaskDialog::IconSize(int pixels) const
{
    return logicalDpiX() > kIconScalingFromDpi ? Scaled(pixels) : pixels;
}

QRect THVCustomTaskDialog::AvailableScreen() const
{
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    return shown ? shown->availableGeometry() : QRect(0, 0, 1024, 768);
}

QPixmap THVCustomTaskDialog::IconPicture(TLMDTaskDlgIcon icon, int size)
{
    QStyle::StandardPixmap standard;
    switch (icon) {
    case tdiWarning:
        standard = QStyle::SP_MessageBoxWarning;
        break;
    case tdiQuestion:
        standard = QStyle::SP_MessageBoxQuestion;
        break;
    case tdiError:
        standard = QStyle::SP_MessageBoxCritical;
        break;
    case tdiInformation:
        standard = QStyle::SP_MessageBoxInformation;
        break;
    case tdiShield:
        return ShieldPicture(size);
    default:
        return QPixmap();
    }
    return QApplication::style()->standardIcon(standard).pixmap(size, size);
}

QIcon THVCustomTaskDialog::ElevationIcon()
{
    return QIcon(IconPicture(tdiShield, kElevationIconSize));
}

void THVCustomTaskDialog::ClearParts()
{
    const QList<QWidget *> parts = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(parts);
    delete m_timer;
    m_timer = nullptr;
    m_mainIcon = nullptr;
    m_mainInstruction = m_content = m_footer = nullptr;
    m_expandedInfo = nullptr;
    m_progress = nullptr;
    m_radios.clear();
    m_commandLinks.clear();
    m_buttonPanel = m_footerPanel = nullptr;
    m_expandButton = nullptr;
    m_verification = nullptr;
    m_pushButtons.clear();
    m_footerIcon = nullptr;
    m_panelLine = m_footerLine = nullptr;
}

QTextBrowser *THVCustomTaskDialog::NewHtmlLabel(const QFont &font)
{
    auto *label = new THVHtmlLabel(font, this);
    connect(label, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (m_owner.Flags.Contains(tdfEnableHyperlinks) && m_owner.OnHyperlink)
            Guarded([&] { m_owner.OnHyperlink(url.toString()); });
    });
    return label;
}

void THVCustomTaskDialog::Build()
{
    ClearParts();
    const THVTaskDialogConfig &config = m_owner;
    // Parts are created top to bottom: that is also the keyboard focus order.
    ApplyWindowSettings(config);
    BuildInstructionAndContent(config);
    BuildExpandedInformation(config);
    BuildProgressBar(config);
    BuildRadioButtons(config);
    BuildButtonPanel(config);
    BuildFooter(config);
    BuildTimer(config);

    // Button captions carry translation markers; the dialog translates itself in the
    // language current now.
    TranslateComponent(this);
    Relayout();
    ShowNewParts();
    if (m_timer) {
        m_ticks.start();
        m_timer->start();
    }
}

void THVCustomTaskDialog::ShowNewParts()
{
    // Parts created while the window is open (a navigation rebuilds it) stay hidden until
    // shown, unlike those created before it opens: without this a navigated dialog would
    // lose its buttons and could not be answered. Parts the layout hid stay hidden.
    if (!isVisible())
        return;
    for (QWidget *part : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!part->testAttribute(Qt::WA_WState_ExplicitShowHide))
            part->show();
    }
}

void THVCustomTaskDialog::ApplyWindowSettings(const THVTaskDialogConfig &config)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (config.Flags.Contains(tdfAllowDialogCancellation))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (config.Flags.Contains(tdfCanBeMinimized))
        flags |= Qt::WindowMinimizeButtonHint;
    // Changing the flags hides a shown window (navigation rebuilds an open dialog): it
    // is shown again, or its modal loop would wait for a window nobody can see.
    const bool wasVisible = isVisible();
    if (windowFlags() != flags)
        setWindowFlags(flags);
    if (wasVisible && !isVisible())
        show();
    setWindowTitle(config.Title);
    setLayoutDirection(config.Flags.Contains(tdfRtlLayout) ? Qt::RightToLeft : Qt::LeftToRight);
}

void THVCustomTaskDialog::BuildInstructionAndContent(const THVTaskDialogConfig &config)
{
    m_mainIcon = new QLabel(this);
    UpdateMainIcon(config.MainIcon);

    QFont instructionFont(font());
    instructionFont.setPointSize(kInstructionPointSize);
    m_mainInstruction = NewHtmlLabel(instructionFont);
    QPalette instructionPalette = m_mainInstruction->palette();
    instructionPalette.setColor(QPalette::Text, kHotLight);
    m_mainInstruction->setPalette(instructionPalette);
    m_mainInstruction->setObjectName(QStringLiteral("MainInstruction"));
    m_mainInstruction->setHtml(TaskDialogMarkup(config.MainInstruction));

    m_content = NewHtmlLabel(font());
    m_content->setObjectName(QStringLiteral("Content"));
    m_content->setHtml(TaskDialogMarkup(config.Content));
}

void THVCustomTaskDialog::BuildExpandedInformation(const THVTaskDialogConfig &config)
{
    m_expandedInfo = new QPlainTextEdit(this);
    m_expandedInfo->setReadOnly(true);
    m_expandedInfo->setPlainText(config.ExpandedInformation);
    m_expanded = config.Flags.Contains(tdfExpandedByDefault);
}

void THVCustomTaskDialog::BuildProgressBar(const THVTaskDialogConfig &config)
{
    if (!config.Flags.Contains(tdfShowProgressBar) && !config.Flags.Contains(tdfShowMarqueeProgressBar))
        return;
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    if (config.Flags.Contains(tdfShowMarqueeProgressBar) || config.ProgressBar.Marquee)
        m_progress->setRange(0, 0);
    else
        m_progress->setRange(config.ProgressBar.Min, qMax(config.ProgressBar.Min, config.ProgressBar.Max));
    m_progress->setValue(config.ProgressBar.Position);
}

void THVCustomTaskDialog::BuildRadioButtons(const THVTaskDialogConfig &config)
{
    int defaultRadio = config.DefaultRadioButton;
    for (int i = 0; i < config.RadioButtons.size(); ++i) {
        const THVTaskDlgRadioButton &radio = config.RadioButtons[i];
        if (defaultRadio == 0 && radio.IsDefault)
            defaultRadio = radio.ButtonId;
        auto *control = new QRadioButton(radio.Caption, this);
        control->setEnabled(radio.Enabled);
        connect(control, &QRadioButton::clicked, this, [this, i] { Guarded([&] { RadioClicked(i); }); });
        m_radios.append(control);
    }
    m_owner.m_radioResult = 0;
    for (int i = 0; i < m_radios.size(); ++i) {
        if (defaultRadio != 0 && config.RadioButtons[i].ButtonId == defaultRadio) {
            m_radios[i]->setChecked(true);
            m_owner.m_radioResult = defaultRadio;
            break;
        }
    }
    if (!m_radios.isEmpty() && m_owner.m_radioResult == 0 && !config.Flags.Contains(tdfNoDefaultRadioButton)) {
        m_radios.first()->setChecked(true);
        m_owner.m_radioResult = config.RadioButtons.first().ButtonId;
    }
}

void THVCustomTaskDialog::BuildButtonPanel(const THVTaskDialogConfig &config)
{
    m_buttonPanel = new QWidget(this);
    m_buttonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    FillWithPanelGrey(m_buttonPanel);
    m_panelLine = NewSeparator(m_buttonPanel, QStringLiteral("TopBorder"));

    m_expandButton = new QPushButton(m_buttonPanel);
    m_expandButton->setAutoDefault(false);
    m_expandButton->setVisible(!config.ExpandedInformation.isEmpty());
    connect(m_expandButton, &QPushButton::clicked, this, [this] { Guarded([&] { ToggleExpanded(); }); });

    m_verification = new QCheckBox(config.VerificationText, m_buttonPanel);
    m_verification->setVisible(!config.VerificationText.isEmpty());
    m_verification->setChecked(config.Flags.Contains(tdfVerificationFlagChecked));
    m_owner.m_verificationChecked = m_verification->isChecked();
    connect(m_verification, &QCheckBox::toggled, this, [this](bool checked) {
        m_owner.m_verificationChecked = checked;
        if (m_owner.OnVerificationClicked)
            Guarded([&] { m_owner.OnVerificationClicked(checked); });
    });

    AddCommonButtons();
    AddCustomButtons();
}

void THVCustomTaskDialog::BuildFooter(const THVTaskDialogConfig &config)
{
    m_footerPanel = new QWidget(this);
    FillWithPanelGrey(m_footerPanel);
    m_footerIcon = new QLabel(m_footerPanel);
    m_footer = NewHtmlLabel(font());
    m_footer->setParent(m_footerPanel);
    m_footer->setObjectName(QStringLiteral("Footer"));
    m_footer->setHtml(TaskDialogMarkup(config.FooterText));
    UpdateFooterIcon(config.FooterIcon);
    m_footerLine = NewSeparator(m_footerPanel, QStringLiteral("FooterLine"));
}

void THVCustomTaskDialog::BuildTimer(const THVTaskDialogConfig &config)
{
    if (!config.Flags.Contains(tdfCallbackTimer))
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerIntervalMs);
    connect(m_timer, &QTimer::timeout, this, [this] { Guarded([&] { TimerTick(); }); });
}

void THVCustomTaskDialog::AddCommonButtons()
{
    struct Common {
        TLMDTaskDialogCommonButton Button;
        const char *Caption;
        int Id;
    };
    // Placed from the right edge: Close first, OK last, so they read OK .. Close. Close
    // answers with the identifier of Abort.
    static const Common kCommon[] = {
        {tdcbClose, "!!Schließen", IDABORT}, {tdcbRetry, "!!&Wiederholen", IDRETRY},
        {tdcbCancel, "!!Abbrechen", IDCANCEL}, {tdcbNo, "&Nein", IDNO},
        {tdcbYes, "&Ja", IDYES},               {tdcbOk, "OK", IDOK},
    };
    for (const Common &common : kCommon) {
        if (!m_owner.CommonButtons.Contains(common.Button))
            continue;
        auto *button = new QPushButton(TranslateText(common.Caption), m_buttonPanel);
        button->setAutoDefault(false);
        button->setProperty("ButtonId", common.Id);
        const int id = common.Id;
        connect(button, &QPushButton::clicked, this,
                [this, id, button] { Guarded([&] { ButtonClicked(id, true, -1, button); }); });
        m_pushButtons.append({button, id, true, -1});
    }
}

void THVCustomTaskDialog::AddCustomButtons()
{
    const bool commandLinks =
        m_owner.Flags.Contains(tdfUseCommandLinks) || m_owner.Flags.Contains(tdfUseCommandLinksNoIcon);
    int defaultId = m_owner.DefaultButton;
    for (const THVTaskDlgButton &custom : m_owner.Buttons) {
        if (defaultId == 0 && custom.IsDefault)
            defaultId = custom.ButtonId;
    }
    for (int i = m_owner.Buttons.size() - 1; i >= 0 && !commandLinks; --i) {
        const THVTaskDlgButton &custom = m_owner.Buttons[i];
        auto *button = new QPushButton(custom.Caption, m_buttonPanel);
        button->setAutoDefault(false);
        button->setEnabled(custom.Enabled);
        button->setProperty("ButtonId", custom.ButtonId);
        if (custom.IsElevationButton)
            button->setIcon(ElevationIcon());
        const int id = custom.ButtonId;
        connect(button, &QPushButton::clicked, this,
                [this, id, i, button] { Guarded([&] { ButtonClicked(id, false, i, button); }); });
        m_pushButtons.append({button, id, false, i});
    }
    for (int i = 0; i < m_owner.Buttons.size() && commandLinks; ++i) {
        const THVTaskDlgButton &custom = m_owner.Buttons[i];
        // A command link's caption may hold a second line: the note below it.
        const QString caption = custom.Caption.section(QLatin1Char('\n'), 0, 0);
        const QString note = custom.Caption.section(QLatin1Char('\n'), 1);
        auto *link = new QCommandLinkButton(caption, note, this);
        link->setAutoDefault(false);
        link->setEnabled(custom.Enabled);
        link->setProperty("ButtonId", custom.ButtonId);
        if (m_owner.Flags.Contains(tdfUseCommandLinksNoIcon))
            link->setIcon(QIcon());
        else if (custom.IsElevationButton)
            link->setIcon(QIcon(IconPicture(tdiShield, kCommandLinkIconSize)));
        const int id = custom.ButtonId;
        connect(link, &QPushButton::clicked, this,
                [this, id, i, link] { Guarded([&] { ButtonClicked(id, false, i, link); }); });
        m_commandLinks.append(link);
        if (id == defaultId && defaultId != 0)
            link->setDefault(true);
    }
    for (const PushButtonInfo &info : m_pushButtons) {
        const bool isDefault = defaultId != 0 && info.Id == defaultId;
        info.Button->setDefault(isDefault);
    }
}

QList<QPushButton *> THVCustomTaskDialog::PushButtons() const
{
    QList<QPushButton *> leftToRight;
    for (auto it = m_pushButtons.crbegin(); it != m_pushButtons.crend(); ++it)
        leftToRight.append(it->Button);
    return leftToRight;
}

QPushButton *THVCustomTaskDialog::FindButton(int buttonId) const
{
    for (const PushButtonInfo &info : m_pushButtons) {
        if (info.Id == buttonId)
            return info.Button;
    }
    for (QCommandLinkButton *link : m_commandLinks) {
        if (link->property("ButtonId").toInt() == buttonId)
            return link;
    }
    return nullptr;
}

void THVCustomTaskDialog::Relayout()
{
    if (!m_buttonPanel)
        return;
    // Measure first (the buttons, then the window's width, then the texts at that width),
    // then place the parts from the top; the window ends below the last one.
    UpdateExpandButtonCaption();
    Metrics m = BaseMetrics();
    MeasureButtonPanel(m);
    MeasureWidth(m);
    MeasureTexts(m);
    int y = PlaceContentArea(m);
    y = PlaceButtonPanel(m, y);
    y = PlaceFooter(m, y);
    PlaceWindow(m, y);
}

THVCustomTaskDialog::Metrics THVCustomTaskDialog::BaseMetrics() const
{
    Metrics m;
    m.margin = Scaled(kMargin);
    m.gap = Scaled(kVerticalGap);
    m.buttonGap = Scaled(kButtonGap);
    m.screen = AvailableScreen();
    m.iconSize = IconSize(kMainIconSize);
    m.footerIconSize = IconSize(kFooterIconSize);
    m.hasMainIcon = !m_mainIcon->pixmap().isNull();
    m.textLeft = m.hasMainIcon ? Scaled(kIconColumnLeft) + m.iconSize + m.margin : m.margin;
    return m;
}

void THVCustomTaskDialog::UpdateExpandButtonCaption()
{
    const THVTaskDialogConfig &config = m_owner;
    m_expandButton->setText(m_expanded ? config.ExpandedControlText : config.CollapsedControlText);
    if (m_expandButton->text().isEmpty())
        m_expandButton->setText(m_expanded ? TranslateText("!!Details ausblenden") : TranslateText("!!Details einblenden"));
}

void THVCustomTaskDialog::MeasureButtonPanel(Metrics &m)
{
    m.buttonHeight = Scaled(kDefaultButtonHeight);

    // Push buttons: default size, widened to fit their captions, never wider than half
    // the screen (a longer caption is cut with an ellipsis when placed).
    const int widest = m.screen.width() / 2;
    m.buttonsWidth = 0;
    for (const PushButtonInfo &info : m_pushButtons) {
        const QFontMetrics metrics(info.Button->font());
        const int captionWidth = metrics.horizontalAdvance(WithoutMnemonic(info.Button->text()));
        const int fitting = qMax(Scaled(kDefaultButtonWidth), captionWidth + Scaled(kCaptionPadding));
        const ButtonSize size{qMin(fitting, widest), fitting > widest};
        m.buttonSizes.append(size);
        m.buttonsWidth += size.Width + m.buttonGap;
    }

    // The expand button and the verification box stand at the panel's left, one above
    // the other.
    m.expandButtonWidth = qMax(Scaled(kDefaultButtonWidth), m_expandButton->sizeHint().width());
    const bool expandShown = m_expandButton->isVisibleTo(this);
    const bool verificationShown = m_verification->isVisibleTo(this);
    const QSize verificationSize = m_verification->sizeHint();
    m.leftPartsWidth = qMax(expandShown ? m.expandButtonWidth : 0,
                            verificationShown ? qMin(verificationSize.width(), widest) : 0);
    m.leftColumnHeight = (expandShown ? m.buttonHeight : 0) + (expandShown && verificationShown ? m.buttonGap : 0) +
                         (verificationShown ? verificationSize.height() : 0);
    m.panelHeight = qMax(Scaled(kPanelPaddingTop) + m.buttonHeight + Scaled(kPanelPaddingBottom),
                         Scaled(kLeftColumnPadding) + m.leftColumnHeight + Scaled(kLeftColumnPadding));
}

void THVCustomTaskDialog::MeasureWidth(Metrics &m)
{
    const THVTaskDialogConfig &config = m_owner;
    m.clientWidth = config.Width > 0 ? config.Width : Scaled(kInitialClientWidth);
    // Buttons that need more room widen the window by what they miss plus a margin.
    const int neededForButtons = m.margin + m.leftPartsWidth + (m.leftPartsWidth ? m.margin : 0) + m.buttonsWidth;
    if (neededForButtons > m.clientWidth)
        m.clientWidth += neededForButtons - m.clientWidth + m.margin;

    // The main instruction is measured on a window as wide as the screen less a reserve,
    // and widens the window up to that.
    const int widestText =
        qMax(Scaled(kMinInstructionWidth), m.screen.width() - kScreenWidthReserve - m.textLeft - m.margin);
    const QString markup = TaskDialogMarkup(config.MainInstruction);
    const int naturalWidth = NaturalWidth(markup, m_mainInstruction->font());
    // Too wide even for that: the text wraps at its blanks after all (message texts
    // turn blanks into non-breaking ones), rather than inside words. The text heights
    // are measured on that markup.
    m_mainInstruction->setHtml(naturalWidth > widestText ? WrappableMarkup(markup) : markup);
    m.clientWidth = qMax(m.clientWidth, m.textLeft + qMin(naturalWidth, widestText) + m.margin);
    m.clientWidth = qMin(m.clientWidth, m.screen.width());
    m.textWidth = qMax(Scaled(kMinTextWidth), m.clientWidth - m.textLeft - m.margin);
}

void THVCustomTaskDialog::MeasureTexts(Metrics &m)
{
    const THVTaskDialogConfig &config = m_owner;
    const bool footerArea = config.Flags.Contains(tdfExpandFooterArea);
    const bool expanded = m_expanded && !config.ExpandedInformation.isEmpty();
    m.expandedInContent = expanded && !footerArea;
    m.expandedInFooter = expanded && footerArea;
    m.hasInstruction = !config.MainInstruction.isEmpty();
    m.hasContent = !config.Content.isEmpty();
    m.hasFooter = !config.FooterText.isEmpty();

    m.footerTextLeft = m.margin + (m_footerIcon->pixmap().isNull() ? 0 : m.footerIconSize + m.buttonGap);
    m.footerTextWidth = qMax(Scaled(kMinTextWidth), m.clientWidth - m.footerTextLeft - m.margin);
    m.footerTextHeight = m.hasFooter ? DocumentHeight(m_footer, m.footerTextWidth) : 0;
    m.footerTextHeight = qMin(m.footerTextHeight, m.screen.height() / kFooterScreenShare);

    // The main instruction and the content share what the screen leaves beside the other
    // parts; beyond that they scroll.
    m.instructionHeight = m.hasInstruction ? DocumentHeight(m_mainInstruction, m.textWidth) : 0;
    m.contentHeight = m.hasContent ? DocumentHeight(m_content, m.textWidth) : 0;
    const int room = m.screen.height() - kScreenHeightReserve - HeightBesideTexts(m) - (m.hasContent ? m.gap : 0);
    const int textBudget = qMax(Scaled(kMinTextBudget), room);
    if (m.instructionHeight + m.contentHeight > textBudget) {
        const int contentShare = m.hasContent ? qMin(m.contentHeight, textBudget / 2) : 0;
        m.instructionHeight = qMin(m.instructionHeight, textBudget - contentShare);
        m.contentHeight = qMin(m.contentHeight, textBudget - m.instructionHeight);
    }
}

int THVCustomTaskDialog::HeightBesideTexts(const Metrics &m) const
{
    int height = Scaled(kContentTop) + m.gap + m.panelHeight;
    if (m.hasFooter)
        height += qMax(m.footerTextHeight, m.footerIconSize) + 2 * m.margin;
    if (m.expandedInFooter)
        height += kExpandedInfoHeight + 2 * m.margin;
    if (m.expandedInContent)
        height += m.gap + kExpandedInfoHeight;
    if (m_progress)
        height += m.gap + Scaled(kProgressBarHeight);
    for (QRadioButton *radio : m_radios)
        height += m.buttonGap + radio->sizeHint().height();
    if (!m_commandLinks.isEmpty())
        height += Scaled(kCommandLinksGap);
    for (QCommandLinkButton *link : m_commandLinks)
        height += m.buttonGap + link->heightForWidth(m.textWidth);
    return height;
}

int THVCustomTaskDialog::PlaceContentArea(const Metrics &m)
{
    int y = Scaled(kContentTop);
    m_mainIcon->setGeometry(Scaled(kIconColumnLeft), y, m.iconSize, m.iconSize);
    m_mainIcon->setVisible(m.hasMainIcon);
    int bottom = m.hasMainIcon ? y + m.iconSize : y;
    m_mainInstruction->setVisible(m.hasInstruction);
    if (m.hasInstruction) {
        m_mainInstruction->setGeometry(m.textLeft, y, m.textWidth, m.instructionHeight);
        // With a single short line, centre it on the icon.
        if (m.hasMainIcon && m.instructionHeight < m.iconSize)
            m_mainInstruction->move(m.textLeft, y + (m.iconSize - m.instructionHeight) / 2);
        bottom = qMax(bottom, m_mainInstruction->geometry().bottom() + 1);
    }
    y = bottom;
    m_content->setVisible(m.hasContent);
    if (m.hasContent) {
        y += m.hasInstruction ? m.gap : 0;
        m_content->setGeometry(m.textLeft, y, m.textWidth, m.contentHeight);
        y += m.contentHeight;
    }
    m_expandedInfo->setVisible(m.expandedInContent || m.expandedInFooter);
    if (m.expandedInContent) {
        y += m.gap;
        m_expandedInfo->setParent(this);
        m_expandedInfo->setGeometry(m.textLeft, y, m.textWidth, kExpandedInfoHeight);
        m_expandedInfo->show();
        y += kExpandedInfoHeight;
    }
    if (m_progress) {
        y += m.gap;
        m_progress->setGeometry(m.textLeft, y, m.textWidth, Scaled(kProgressBarHeight));
        y += Scaled(kProgressBarHeight);
    }
    const int radioIndent = Scaled(kRadioIndent);
    for (int i = 0; i < m_radios.size(); ++i) {
        y += i == 0 ? m.gap : m.buttonGap;
        const int height = m_radios[i]->sizeHint().height();
        m_radios[i]->setGeometry(m.textLeft + radioIndent, y, m.textWidth - radioIndent, height);
        y += height;
    }
    for (int i = 0; i < m_commandLinks.size(); ++i) {
        y += i == 0 ? Scaled(kCommandLinksGap) : m.buttonGap;
        const int height = m_commandLinks[i]->heightForWidth(m.textWidth);
        m_commandLinks[i]->setGeometry(m.textLeft, y, m.textWidth, height);
        y += height;
    }
    return y;
}

int THVCustomTaskDialog::PlaceButtonPanel(const Metrics &m, int y)
{
    y += m.gap;
    m_buttonPanel->setGeometry(0, y, m.clientWidth, m.panelHeight);
    m_panelLine->setGeometry(0, 0, m.clientWidth, kSeparatorHeight);

    // Push buttons from the right edge leftwards, each a gap left of the previous one; a
    // caption too wide for its button is cut with an ellipsis and shown in full as tip.
    const int buttonTop = (m.panelHeight - m.buttonHeight) / 2;
    int x = m.clientWidth - m.buttonGap;
    for (int i = 0; i < m_pushButtons.size(); ++i) {
        QPushButton *button = m_pushButtons[i].Button;
        const ButtonSize &size = m.buttonSizes[i];
        if (size.CaptionCut) {
            const QString caption = button->text();
            button->setToolTip(WithoutMnemonic(caption));
            button->setText(QFontMetrics(button->font())
                                .elidedText(caption, Qt::ElideRight, size.Width - Scaled(kCaptionPadding)));
        }
        button->resize(size.Width, m.buttonHeight);
        button->move(x - size.Width, buttonTop);
        x = button->x() - m.buttonGap;
    }

    // The left column, centred in the panel's height.
    m_expandButton->resize(m.expandButtonWidth, m.buttonHeight);
    int leftTop = (m.panelHeight - m.leftColumnHeight) / 2;
    if (m_expandButton->isVisibleTo(this)) {
        m_expandButton->move(m.margin, leftTop);
        leftTop += m.buttonHeight + m.buttonGap;
    }
    if (m_verification->isVisibleTo(this)) {
        const QSize size = m_verification->sizeHint();
        m_verification->setGeometry(m.margin, leftTop, qMax(0, qMin(size.width(), x - m.margin)), size.height());
    }
    return y + m.panelHeight;
}

int THVCustomTaskDialog::PlaceFooter(const Metrics &m, int y)
{
    const bool shown = m.hasFooter || m.expandedInFooter;
    m_footerPanel->setVisible(shown);
    if (!shown)
        return y;
    int footerY = 0;
    m_footerLine->setVisible(m.hasFooter);
    if (m.hasFooter) {
        m_footerLine->setGeometry(m.margin, 0, m.clientWidth - 2 * m.margin, kSeparatorHeight);
        footerY = m.margin;
        m_footerIcon->setGeometry(m.margin, footerY, m.footerIconSize, m.footerIconSize);
        m_footer->setGeometry(m.footerTextLeft, footerY, m.footerTextWidth, m.footerTextHeight);
        footerY += qMax(m.footerTextHeight, m.footerIconSize) + m.margin;
    }
    m_footer->setVisible(m.hasFooter);
    m_footerIcon->setVisible(m.hasFooter && !m_footerIcon->pixmap().isNull());
    if (m.expandedInFooter) {
        m_expandedInfo->setParent(m_footerPanel);
        m_expandedInfo->setGeometry(m.margin, footerY + (m.hasFooter ? 0 : m.margin), m.clientWidth - 2 * m.margin,
                                    kExpandedInfoHeight);
        m_expandedInfo->show();
        footerY = m_expandedInfo->geometry().bottom() + 1 + m.margin;
    }
    m_footerPanel->setGeometry(0, y, m.clientWidth, footerY);
    return y + footerY;
}

void THVCustomTaskDialog::PlaceWindow(const Metrics &m, int height)
{
    setFixedSize(m.clientWidth, height);
    const QWidget *anchor = parentWidget();
    const QPoint centre = m_owner.Flags.Contains(tdfPositionRelativeToWindow) && anchor && anchor->isVisible()
                              ? anchor->frameGeometry().center()
                              : m.screen.center();
    move(centre - QPoint(m.clientWidth / 2, height / 2));
}

void THVCustomTaskDialog::UpdateMainIcon(TLMDTaskDlgIcon icon)
{
    if (!m_mainIcon)
        return;
    const int size = IconSize(kMainIconSize);
    QPixmap picture;
    if (m_owner.Flags.Contains(tdfUseHiconMain) && !m_owner.CustomMainIcon.isNull())
        picture = m_owner.CustomMainIcon.pixmap(size, size);
    else
        picture = IconPicture(icon, size);
    m_mainIcon->setPixmap(picture);
    m_mainIcon->setProperty("TaskDialogIcon", int(icon));
}

void THVCustomTaskDialog::UpdateFooterIcon(TLMDTaskDlgIcon icon)
{
    if (!m_footerIcon)
        return;
    const int size = IconSize(kFooterIconSize);
    QPixmap picture;
    if (m_owner.Flags.Contains(tdfUseHiconFooter) && !m_owner.CustomFooterIcon.isNull())
        picture = m_owner.CustomFooterIcon.pixmap(size, size);
    else
        picture = IconPicture(icon, size);
    m_footerIcon->setPixmap(picture);
}

void THVCustomTaskDialog::SetMainInstruction(const QString &text)
{
    m_owner.MainInstruction = text;
    m_mainInstruction->setHtml(TaskDialogMarkup(text));
    Relayout();
}

void THVCustomTaskDialog::SetContent(const QString &text)
{
    m_owner.Content = text;
    m_content->setHtml(TaskDialogMarkup(text));
    Relayout();
}

void THVCustomTaskDialog::SetFooterText(const QString &text)
{
    m_owner.FooterText = text;
    m_footer->setHtml(TaskDialogMarkup(text));
    Relayout();
}

void THVCustomTaskDialog::SetExpandedInformation(const QString &text)
{
    m_owner.ExpandedInformation = text;
    m_expandedInfo->setPlainText(text);
    m_expandButton->setVisible(!text.isEmpty());
    Relayout();
}

void THVCustomTaskDialog::ToggleExpanded()
{
    m_expanded = !m_expanded;
    Relayout();
    if (m_owner.OnExpandoButtonClicked)
        m_owner.OnExpandoButtonClicked(m_expanded);
}

void THVCustomTaskDialog::RadioClicked(int index)
{
    if (index < 0 || index >= m_owner.RadioButtons.size())
        return;
    m_owner.m_radioResult = m_owner.RadioButtons[index].ButtonId;
    if (m_owner.RadioButtons[index].OnClick)
        m_owner.RadioButtons[index].OnClick(m_radios.value(index));
}

void THVCustomTaskDialog::ButtonClicked(int id, bool common, int customIndex, QObject *sender)
{
    bool noCloseDialog = false;
    if (common) {
        if (m_owner.OnCommonButtonClick)
            m_owner.OnCommonButtonClick(id, noCloseDialog);
    } else if (customIndex >= 0 && customIndex < m_owner.Buttons.size() && m_owner.Buttons[customIndex].OnClick) {
        m_owner.Buttons[customIndex].OnClick(sender, noCloseDialog);
    }
    if (noCloseDialog)
        return;
    m_owner.m_modalResult = id;
    done(id);
}

void THVCustomTaskDialog::ClickButton(int buttonId)
{
    if (QPushButton *button = FindButton(buttonId))
        button->click();
}

void THVCustomTaskDialog::TimerTick()
{
    if (!m_owner.OnTimer)
        return;
    if (m_owner.OnTimer(int(qMin<qint64>(m_ticks.elapsed(), INT_MAX))))
        m_ticks.restart();
}

void THVCustomTaskDialog::reject()
{
    // Escape: the first custom button with identifier 2, else 3, else 7; else a single
    // custom button with identifier 1. Without custom buttons a common Cancel button.
    const QList<THVTaskDlgButton> &custom = m_owner.Buttons;
    if (!custom.isEmpty()) {
        for (int wanted : {IDCANCEL, IDABORT, IDNO}) {
            for (const THVTaskDlgButton &button : custom) {
                if (button.ButtonId == wanted) {
                    ClickButton(wanted);
                    return;
                }
            }
        }
        if (custom.size() == 1 && custom.first().ButtonId == IDOK) {
            ClickButton(IDOK);
            return;
        }
    }
    if (m_owner.CommonButtons.Contains(tdcbCancel)) {
        ClickButton(IDCANCEL);
        return;
    }
    if (m_owner.Flags.Contains(tdfAllowDialogCancellation)) {
        m_owner.m_modalResult = IDCANCEL;
        done(IDCANCEL);
    }
    // Otherwise the dialog stays open: only its buttons answer it.
}

QString THVCustomTaskDialog::ClipboardText() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString instruction = m_mainInstruction ? m_mainInstruction->document()->toPlainText() : QString();
    instruction.replace(QLatin1Char('\n'), crlf);
    QString text = QStringLiteral("[Window Title]") + crlf + windowTitle() + crlf + crlf + QStringLiteral("[Content]") +
                   crlf + instruction + crlf + crlf;
    // Custom push buttons in collection order, then the common buttons as they read.
    const QList<QPushButton *> leftToRight = PushButtons();
    for (bool common : {false, true}) {
        for (QPushButton *button : leftToRight) {
            const bool isCommon = std::any_of(m_pushButtons.cbegin(), m_pushButtons.cend(), [&](const PushButtonInfo &i) {
                return i.Button == button && i.Common;
            });
            if (isCommon == common)
                text += QLatin1Char('[') + WithoutMnemonic(button->toolTip().isEmpty() ? button->text() : button->toolTip()) +
                        QStringLiteral("] ");
        }
    }
    return text;
}

void THVCustomTaskDialog::keyPressEvent(QKeyEvent *event)
{
    const bool copy = event->matches(QKeySequence::Copy) ||
                      (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier);
    if (copy) {
        QGuiApplication::clipboard()->setText(ClipboardText());
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1 && m_owner.OnHelp) {
        Guarded([&] { m_owner.OnHelp(); });
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void THVCustomTaskDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_hookCalled)
        return;
    m_hookCalled = true;
    if (m_owner.OnCreated)
        QTimer::singleShot(0, this, [this] {
            if (m_owner.OnCreated)
                Guarded([&] { m_owner.OnCreated(); });
        });
    if (CurrentModalDialogHook())
        QTimer::singleShot(0, this, [this] {
            if (const ModalDialogHook &hook = CurrentModalDialogHook())
                hook(*this);
        });
}
