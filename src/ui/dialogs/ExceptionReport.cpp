/*
 * Handles exceptions that nothing else caught. It builds a report text from the time, the message
 * and a call stack, appends it to a size-limited fail log in the documents folder, then shows the
 * message, except for an EAbort. HandleException prefers the stack recorded at the throw, which
 * InstallExceptionReport turns on, and falls back to the current stack. A silent flag sends the
 * message to standard error and an optional sink instead of a dialog. The report path catches its
 * own failures so that reporting does not throw.
 */
#include "ui/dialogs/ExceptionReport.h"

#include "common/HVException.h"
#include "platform/files/FileServices.h"
#include "platform/system/CallStack.h"
#include "platform/system/CrashReport.h"
#include "platform/system/SystemFileSystem.h"
#include "ui/dialogs/ShowMessageDialog.h"

#include <QStandardPaths>
#include <cstdio>

namespace {

// Read by ShowReportMessage; while true, no dialog is opened.
bool g_silent = false;
// Empty means silent messages reach standard error only.
std::function<void(const QString &)> g_sink;

// Appends the entry; any failure is swallowed (a report must never raise). A log name
// that is a symbolic link or a folder is not written.
void AppendToFailLog(const QString &report)
{
    try {
        const QString path = FailLogFileName();
        if (path.isEmpty())
            return;
        SystemFileStatus status;
        SystemQueryPath(path, status);
        if (status.isLink || status.kind == SystemEntryKind::Folder || status.kind == SystemEntryKind::Other)
            return;
        // The folder chain is created first, so the append can create the file on the first
        // report.
        ForceFolders(ExtractFileDir(path));
        AppendTextToFile(path, report, true, true, kFailLogMaxSize);
    } catch (...) {
    }
}

void ShowReportMessage(const QString &message, const std::exception *e)
{
    try {
        if (g_silent) {
            WriteSilentMessage(message);
            return;
        }
        // An HVException is shown through ShowExceptionMessage; any other exception shows the
        // message already built.
        if (e && dynamic_cast<const HVException *>(e))
            ShowExceptionMessage(*e);
        else
            ShowError(message);
    } catch (...) {
    }
}

void Report(const QString &message, const std::exception *e, const QStringList &stack)
{
    // The entry is logged before the EAbort check, so an abort is logged but never shown.
    AppendToFailLog(ExceptionReportText(QDateTime::currentDateTime(), message, stack));
    if (e && dynamic_cast<const EAbort *>(e))
        return;
    ShowReportMessage(message, e);
}

} // namespace

QString FailLogFileName()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return QString();
    // Trailing separators are stripped so a location ending in "/" does not give a doubled slash.
    return ExcludeTrailingSeparators(documents) + QStringLiteral("/NRBFail.log");
}

void InstallExceptionReport()
{
    // Install turns on throw tracking before the crash report; Uninstall undoes the two in reverse
    // order.
    SetThrowStackTracking(true);
    InstallCrashReport(FailLogFileName(), kFailLogMaxSize);
}

void UninstallExceptionReport()
{
    UninstallCrashReport();
    SetThrowStackTracking(false);
}

void SetExceptionReportSilent(bool silent)
{
    g_silent = silent;
}

bool ExceptionReportSilent()
{
    return g_silent;
}

void SetExceptionReportSink(std::function<void(const QString &)> sink)
{
    g_sink = std::move(sink);
}

void WriteSilentMessage(const QString &message)
{
    try {
        // The message is converted to the local 8-bit encoding and flushed at once.
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        std::fflush(stderr);
        if (g_sink)
            g_sink(message);
    } catch (...) {
    }
}

QString ExceptionReportText(const QDateTime &time, const QString &message, const QStringList &stack)
{
    // With three frames this gives 4 + 3 + 2 = 9 lines, joined by 8 CR LF pairs, with no line
    // break after "---".
    QStringList lines{time.toString(QStringLiteral("dd.MM.yyyy hh:mm")), QString(), message, QString()};
    lines += stack;
    lines += {QString(), QStringLiteral("---")};
    return lines.join(QStringLiteral("\r\n"));
}

void HandleException(const std::exception &e)
{
    try {
        const QString message = ExceptionMessageText(e);
        // An empty message is neither logged nor shown.
        if (message.isEmpty())
            return;
        QStringList stack = ThrowCallStack(e);
        // Used when no stack was recorded at the throw.
        if (stack.isEmpty())
            stack = CurrentCallStack(1);
        Report(message, &e, stack);
    } catch (...) {
    }
}

void HandleUnknownException()
{
    try {
        Report(QStringLiteral("Unknown exception"), nullptr, CurrentCallStack(1));
    } catch (...) {
    }
}
