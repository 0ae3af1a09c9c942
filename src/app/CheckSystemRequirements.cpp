#include "app/CheckSystemRequirements.h"

#include "app/RunLog.h"
#include "update/UpdateJob.h"
#include "common/HVException.h"
#include "common/MessageKinds.h"
#include "common/ProgressLevel.h"
#include "platform/files/PathText.h"
#include "platform/system/Accounts.h"
#include "tasks/SystemRequirements.h"
#include "ui/dialogs/ShowMessageDialog.h"

#include <QGuiApplication>
#include <cstdio>

namespace {

// The run log of the host the job names, when there is one to write.
void WriteToRunLog(const QStringList &arguments, const QString &problem)
{
    try {
        const UpdateJob job = ReadUpdateJob(JobFilePath(arguments, GetOwnFolder()));
        if (const std::unique_ptr<TZavLog> log = OpenRunLog(job, RunAttendance::Unattended))
            for (const QString &line : problem.split(QStringLiteral("\r\n")))
                log->WriteLine(line, plError, true);
    } catch (const std::exception &) {
        // Standard error has the text already; a job or log that cannot be used adds nothing.
    }
}

} // namespace

bool CheckSystemRequirements(const QStringList &arguments)
{
    QString problem;
    try {
        problem = SystemRequirementsProblem();
    } catch (const std::exception &e) {
        // The machine registry cannot be read as it must be: no basis to run on.
        problem = ExceptionMessageText(e);
    }
    if (problem.isEmpty())
        return true;
    if (ProcessRunsAsSystemAccount()) {
        std::fprintf(stderr, "%s\n", QString(problem).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8().constData());
        WriteToRunLog(arguments, problem);
    } else {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("QUORVEX"));
        ShowMessageDialog(problem, mtError, mbOK);
    }
    return false;
}
