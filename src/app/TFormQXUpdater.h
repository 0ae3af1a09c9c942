#pragma once

#include "platform/log/IProgressSink.h"
#include "tasks/IUpdateReporter.h"
#include "ui/forms/TZavLicMainForm.h"
#include "ui/forms/WindowEventPacer.h"
#include "ui/forms/WindowRepaint.h"
#include "update/UpdateRun.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QTimer;
class THVButtonPanel;
class THVStartExtPrg;
class THVProgressBar;
class THVTitle;

// The updater's one window: header picture, title banner, progress list, progress bar
// and a Cancel button. Showing it reads the update job; 100 ms later its start timer runs
// the update, which reports through the IUpdateReporter operations. Its base creates the
// language plugin manager and the settings document after FormCreate and translates it.
class TFormQXUpdater : public TZavLicMainForm, public IUpdateReporter
{
    Q_OBJECT
public:
    // arguments: the command line, program name first (decides the job file).
    explicit TFormQXUpdater(const QStringList &arguments, QWidget *parent = nullptr);
    ~TFormQXUpdater() override;

    // IUpdateReporter
    void AddProgressLine(const QString &text, int level) override;
    void ReportResult(bool isError, const QString &text) override;
    void ReportException(const std::exception &e) override;
    void CloseUpdater() override;
    void SetProgressMax(int max) override;
    void SetProgressPosition(int position) override;
    void ExternalProgramStarted() override;
    void ExternalProgramFinished() override;
    void Pause(unsigned long ms) override;
    bool CancelConfirmed() const override;
    void CancelNoLongerPossible() override;

    // Unattended (the system account) or with a user; set when the window is created.
    RunAttendance Attendance = RunAttendance::WithUser;
    // The process exit code: that of the run's outcome, 1 without one (no job, no run, a
    // failure the run did not handle).
    int ExitCode() const;
    // The run, from the moment the job was read; null before and when it could not be.
    const UpdateRun *Run() const { return m_run.get(); }

    // Where progress lines go besides the list in silent mode (the run log), when set.
    std::function<void(const QString &text, int level)> RunLogSink;

    // When false, showing the window neither reads the job nor starts the update
    // (for embedding the window, e.g. to take screenshots).
    bool StartJobOnShow = true;

    // Components, top to bottom.
    QWidget *pnlHeader = nullptr;
    QLabel *imgHeader = nullptr;
    THVTitle *HVTitle = nullptr;
    QWidget *ElPanel1 = nullptr;
    QListWidget *lbxMain = nullptr;
    QWidget *ElPanel2 = nullptr;
    THVProgressBar *ProgressBar = nullptr;
    THVButtonPanel *ButtonPanel = nullptr;
    QTimer *tmrStart = nullptr;
    // Owned by the window: external installers, and the service-control tool.
    THVStartExtPrg *InstallerLauncher = nullptr;
    THVStartExtPrg *ServiceLauncher = nullptr;

    // Event handlers.
    void FormCreate();
    void FormShow();
    void ButtonPanelClickAbbrechen(QObject *sender);
    void tmrStartTimer();

    // The updater's staging folder: the folder of its own program file (the job file's
    // folder when the updater runs from its installation, see StagingFolderFor).
    QString StagingFolder() const;

protected:
    // Silent mode shows no dialog: the message goes to standard error, and to the run
    // log once it is open.
    void ReportPluginLoadError(const QString &message) override;

private:
    void BuildComponents();
    void CreateLaunchers();
    void SetCancelEnabled(bool enabled);
    // How waits treat the user's input: taken while Cancel is offered, else discarded.
    WaitInput InputDuringWaits() const;
    // The journal and the terminal of an unattended run.
    void WriteProgressSinks(const QString &text, int level);
    void WriteOutcomeToProgressSinks();
    ProgressRunFacts RunFacts() const;
    // A line to the run log, when one is open; a failing log is given up.
    void WriteRunLog(const QString &text, int level);
    void OpenRunLog();
    void RunUpdate();

    bool Unattended() const { return Attendance == RunAttendance::Unattended; }

    QStringList m_arguments;
    std::unique_ptr<UpdateRun> m_run;
    bool m_cancelConfirmed = false;
    bool m_shownOnce = false;
    QStringList m_pendingLogLines; // plugin errors met before the run log was open
    // Cancel is offered from the start until the run begins to change the host's files
    // or has reported its outcome; never again afterwards.
    bool m_cancelOffered = true;
    // The last result or failure reported: the outcome on the run's last line.
    QString m_outcomeText;
    std::vector<std::unique_ptr<IProgressSink>> m_progressSinks;
    // Window events between the files of the copy.
    WindowEventPacer m_copyEvents;
};
