#include "app/TFormQXUpdater.h"

#include "app/RunLog.h"
#include "app/UpdateSequence.h"
#include "common/HVException.h"
#include "common/MessageKinds.h"
#include "common/ProgressLevel.h"
#include "config/ConfigHooks.h"
#include "platform/files/PathText.h"
#include "platform/log/JournalProgressSink.h"
#include "platform/log/TerminalProgressSink.h"
#include "platform/process/THVStartExtPrg.h"
#include "platform/system/Accounts.h"
#include "tasks/ServiceControl.h"
#include "text/translation/Translation.h"
#include "ui/controls/LogoStore.h"
#include "ui/controls/THVButtonPanel.h"
#include "ui/controls/THVProgressBar.h"
#include "ui/controls/THVTitle.h"
#include "ui/dialogs/ExceptionReport.h"
#include "ui/dialogs/ShowMessageDialog.h"
#include "ui/forms/InterfaceFont.h"
#include "ui/forms/TranslateComponent.h"
#include "ui/forms/WindowRepaint.h"
#include "update/UpdateJob.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>

namespace {

constexpr int kClientWidth = 614;
constexpr int kClientHeight = 341;
constexpr int kItemHeight = 13;

// Progress lines are one list row each: line breaks and other control characters of
// a line are shown as blanks, so a line never spills over its row.
QString RowText(const QString &text)
{
    QString row = text;
    for (QChar &c : row) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return row;
}

class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight);
    }
};

QWidget *NewPanel(QWidget *parent, const char *name)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    return panel;
}

} // namespace

TFormQXUpdater::TFormQXUpdater(const QStringList &arguments, QWidget *parent)
    : TZavLicMainForm(parent), m_arguments(arguments)
{
    setObjectName(QStringLiteral("FormQXUpdater"));
    BuildComponents();
    OnCreate = [this] { FormCreate(); };
    OnShow = [this] {
        // A keyboard user starts in the window, on the progress list (Tab goes on to
        // Cancel): without a focus widget the window's keys would reach no control, and
        // without a window manager nobody else activates it.
        activateWindow();
        if (!focusWidget())
            lbxMain->setFocus(Qt::ActiveWindowFocusReason);
        if (m_shownOnce || !StartJobOnShow)
            return;
        m_shownOnce = true;
        FormShow();
    };
    // While the configuration store waits for another program's lock, this window
    // stays painted and answers the desktop.
    SetConfigLockWaitHook([] { KeepWindowsAlive(WaitInput::Discard); });
    DoCreate();
}

TFormQXUpdater::~TFormQXUpdater()
{
    SetConfigLockWaitHook(nullptr);
    // The run goes first: it reports to this window and uses its launchers. The launchers
    // then stop their workers (closing or killing what they still wait for) while the
    // window they report to is still whole.
    m_run.reset();
    delete InstallerLauncher;
    delete ServiceLauncher;
    SetExceptionReportSink(nullptr);
    SetExceptionReportSilent(false);
}

void TFormQXUpdater::BuildComponents()
{
    setWindowTitle(QStringLiteral("QUORVEX Update"));
    // Fixed dialog border: the client area has one size.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    QFont windowFont(InterfaceFontName());
    windowFont.setPixelSize(11);
    setFont(windowFont);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlHeader = NewPanel(this, "pnlHeader");
    pnlHeader->setFixedHeight(41);
    auto *headerLayout = new QVBoxLayout(pnlHeader);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    imgHeader = new QLabel(pnlHeader);
    imgHeader->setObjectName(QStringLiteral("imgHeader"));
    imgHeader->setFixedSize(kClientWidth, 41);
    imgHeader->setAlignment(Qt::AlignCenter);
    headerLayout->addWidget(imgHeader, 0, Qt::AlignBottom);
    layout->addWidget(pnlHeader);

    HVTitle = new THVTitle(this);
    HVTitle->setObjectName(QStringLiteral("HVTitle"));
    HVTitle->setFixedHeight(50);
    HVTitle->SetAlign(alTop);
    HVTitle->SetTitleStyle(tsFlat);
    HVTitle->SetCaption(QStringLiteral("QUORVEX program update in Progress..."));
    layout->addWidget(HVTitle);

    ElPanel1 = NewPanel(this, "ElPanel1");
    auto *inner = new QVBoxLayout(ElPanel1);
    inner->setContentsMargins(8, 8, 8, 8);
    inner->setSpacing(0);
    lbxMain = new QListWidget(ElPanel1);
    lbxMain->setObjectName(QStringLiteral("lbxMain"));
    lbxMain->setItemDelegate(new FixedHeightDelegate(lbxMain));
    lbxMain->setUniformItemSizes(true);
    lbxMain->setTextElideMode(Qt::ElideRight);
    lbxMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inner->addWidget(lbxMain, 1);
    ElPanel2 = NewPanel(ElPanel1, "ElPanel2");
    ElPanel2->setFixedHeight(8);
    inner->addWidget(ElPanel2);
    ProgressBar = new THVProgressBar(ElPanel1);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setFixedHeight(20);
    ProgressBar->SetStep(1);
    inner->addWidget(ProgressBar);
    layout->addWidget(ElPanel1, 1);

    ButtonPanel = new THVButtonPanel(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->SetButtonsVisible({});
    ButtonPanel->SetOnClick(btAbbrechen, [this](QObject *sender) { ButtonPanelClickAbbrechen(sender); });
    layout->addWidget(ButtonPanel);

    tmrStart = new QTimer(this);
    tmrStart->setObjectName(QStringLiteral("tmrStart"));
    tmrStart->setInterval(100);
    tmrStart->setSingleShot(false); // the handler disables it, so it runs once
    connect(tmrStart, &QTimer::timeout, this, [this] { tmrStartTimer(); });
}

void TFormQXUpdater::FormCreate()
{
    // 750 x 50 scaled proportionally comes to 614 x 40.9: rounded up to fill the strip.
    imgHeader->setPixmap(LogoLinePicture().scaled(kClientWidth, 41, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    HVTitle->SetGlyph(LogoSmallPicture());
    ButtonPanel->SetButtonsVisible({btAbbrechen});
    CreateLaunchers();
    Attendance = ProcessRunsAsSystemAccount() ? RunAttendance::Unattended : RunAttendance::WithUser;
    // Unattended, the exception report shows no dialog either: its messages go to
    // standard error and the run log.
    SetExceptionReportSilent(Unattended());
    SetExceptionReportSink([this](const QString &message) { WriteRunLog(message, plError); });
    // Fed only in unattended runs (see AddProgressLine), from the first line on, so that
    // even a job file that cannot be read shows on the terminal and in the journal.
    m_progressSinks.push_back(std::make_unique<JournalProgressSink>());
    m_progressSinks.push_back(std::make_unique<TerminalProgressSink>());

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));
}

void TFormQXUpdater::CreateLaunchers()
{
    // The installer launcher's events are bound by each run of the installers.
    InstallerLauncher = new THVStartExtPrg(this);
    ServiceLauncher = new THVStartExtPrg(this);
    SetUpServiceLauncher(*ServiceLauncher, *this);
}

int TFormQXUpdater::ExitCode() const
{
    return m_run ? m_run->ExitCode() : 1;
}

QString TFormQXUpdater::StagingFolder() const
{
    return StagingFolderFor(m_arguments, GetOwnFolder());
}

void TFormQXUpdater::FormShow()
{
    try {
        UpdateJob job = ReadUpdateJob(JobFilePath(m_arguments, GetOwnFolder()), StagingFolder());
        const QString hostCaption = job.Caption;
        m_run = std::make_unique<UpdateRun>(std::move(job), *this, Attendance,
                                            RunLaunchers{.service = ServiceLauncher, .installer = InstallerLauncher});
        // The window was translated at creation in the settings document's language;
        // its captions follow the job's language like every later text.
        TranslateComponent(this);
        if (!hostCaption.isEmpty()) {
            setWindowTitle(hostCaption);
            QGuiApplication::setApplicationDisplayName(hostCaption);
            HVTitle->SetCaption(hostCaption + QStringLiteral(" - ") +
                                TranslateText("!!Aktualisierung der Anwendung wird durchgeführt..."));
        }
        OpenRunLog();
        tmrStart->start();
    } catch (const std::exception &e) {
        // An unreadable job file ends the run: reported, exit code 1 (there is no run),
        // window closed, so the program never waits for a job it cannot have.
        ReportException(e);
        CloseUpdater();
    }
}

void TFormQXUpdater::OpenRunLog()
{
    // Shared with the sink, which the window owns: the log lives as long as the window.
    std::shared_ptr<TZavLog> log = ::OpenRunLog(m_run->Job(), Attendance);
    if (log)
        RunLogSink = [log](const QString &text, int level) { log->WriteLine(text, level, true); };
    const QStringList pending = std::exchange(m_pendingLogLines, {});
    for (const QString &line : pending)
        AddProgressLine(line, plWarning);
}

void TFormQXUpdater::ReportPluginLoadError(const QString &message)
{
    if (!Unattended()) {
        TZavLicMainForm::ReportPluginLoadError(message);
        return;
    }
    // A modal dialog in an unattended run would wait for ever.
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    m_pendingLogLines.append(message);
}

void TFormQXUpdater::tmrStartTimer()
{
    tmrStart->stop();
    try {
        RunUpdate();
    } catch (const std::exception &e) {
        // Nothing may leave the handler into the event loop; a failure that the update
        // did not handle itself ends the run (its private folder goes or stays as its
        // journal says) with exit code 1 instead of leaving an idle window behind.
        m_run.reset();
        ReportException(e);
        CloseUpdater();
    }
}

void TFormQXUpdater::RunUpdate()
{
    if (m_run)
        RunUpdateSequence(*m_run);
}

void TFormQXUpdater::AddProgressLine(const QString &text, int level)
{
    lbxMain->addItem(RowText(text));
    // From no selection (-1) this keeps the newest line selected and in view.
    lbxMain->setCurrentRow(lbxMain->currentRow() + 1);
    if (Unattended()) {
        WriteRunLog(text, level);
        WriteProgressSinks(text, level);
    }
}

ProgressRunFacts TFormQXUpdater::RunFacts() const
{
    if (!m_run)
        return {};
    const UpdateJob &job = m_run->Job();
    return {job.HostProgram.isEmpty() ? QString() : ExtractFileDir(job.HostProgram), job.UpdateNumber};
}

void TFormQXUpdater::WriteProgressSinks(const QString &text, int level)
{
    const ProgressRunFacts facts = RunFacts();
    for (const std::unique_ptr<IProgressSink> &sink : m_progressSinks)
        sink->WriteLine(facts, text, level);
}

void TFormQXUpdater::WriteOutcomeToProgressSinks()
{
    if (!Unattended())
        return;
    const ProgressRunFacts facts = RunFacts();
    for (const std::unique_ptr<IProgressSink> &sink : m_progressSinks)
        sink->WriteOutcome(facts, m_outcomeText, ExitCode());
}

void TFormQXUpdater::WriteRunLog(const QString &text, int level)
{
    if (!RunLogSink)
        return;
    try {
        RunLogSink(text, level);
    } catch (const std::exception &e) {
        // A log that cannot be written (held by another program, a full disk) must not
        // end the update half-way: the failure goes to the exception report once, the
        // log is given up, and the run goes on to its outcome and clean-up.
        RunLogSink = nullptr;
        HandleException(e);
    }
}

void TFormQXUpdater::ReportResult(bool isError, const QString &text)
{
    // A result ends what a cancel could stop: the question must never come after it.
    CancelNoLongerPossible();
    m_outcomeText = text;
    AddProgressLine(text, isError ? plError : plNormal);
    if (Unattended())
        return;
    if (isError)
        ShowError(text);
    else
        ShowInformation(text);
}

void TFormQXUpdater::ReportException(const std::exception &e)
{
    m_outcomeText = TranslateText("!!Meldung:") + QLatin1Char(' ') + ExceptionMessageText(e);
    AddProgressLine(m_outcomeText, plError);
    if (!Unattended())
        ShowExceptionMessage(e);
}

void TFormQXUpdater::CloseUpdater()
{
    CancelNoLongerPossible();
    AddProgressLine(QStringLiteral("Close"), plNormal);
    // The journal's and the terminal's last line: how the run ended.
    WriteOutcomeToProgressSinks();
    AddProgressLine(QString(), plNormal);
    // Queued: the window closes (and the message loop ends) once the running handler
    // has returned, also when this runs before the loop has started.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TFormQXUpdater::SetProgressMax(int max)
{
    ProgressBar->SetMax(max);
}

void TFormQXUpdater::SetProgressPosition(int position)
{
    ProgressBar->SetPosition(position);
    // Called once per copied file: the window stays alive through the copy, paced so
    // that a copy of many small files is not slowed down by the event loop.
    m_copyEvents.KeepAlive(InputDuringWaits());
}

void TFormQXUpdater::Pause(unsigned long ms)
{
    PauseKeepingWindowsAlive(ms, InputDuringWaits());
}

WaitInput TFormQXUpdater::InputDuringWaits() const
{
    // While Cancel is offered the window must answer it (the host wait has no time
    // limit); afterwards the input of a busy step is dropped rather than kept for later,
    // where it would land in a dialog or a step it was not meant for.
    return m_cancelOffered ? WaitInput::Take : WaitInput::Discard;
}

bool TFormQXUpdater::CancelConfirmed() const
{
    return m_cancelConfirmed;
}

void TFormQXUpdater::CancelNoLongerPossible()
{
    m_cancelOffered = false;
    SetCancelEnabled(false);
}

void TFormQXUpdater::ExternalProgramStarted()
{
    SetCancelEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    showMinimized();
}

void TFormQXUpdater::ExternalProgramFinished()
{
    showNormal();
    raise();
    activateWindow();
    QGuiApplication::restoreOverrideCursor();
    SetCancelEnabled(m_cancelOffered);
}

void TFormQXUpdater::SetCancelEnabled(bool enabled)
{
    if (QWidget *cancel = ButtonPanel->FindButton(btAbbrechen))
        cancel->setEnabled(enabled);
}

void TFormQXUpdater::ButtonPanelClickAbbrechen(QObject *)
{
    // A click that reaches the handler after the offer ended (queued, or sent by code)
    // asks nothing: the run can no longer stop.
    if (!m_cancelOffered)
        return;
    if (ShowMessageDialog(TranslateText("!!Wollen Sie das Update abbrechen?"), mtConfirmation, mbYes | mbNo) == mrYes)
        m_cancelConfirmed = true;
}
