/*
 * Answers a lone "--version" or "--help" argument with the text to print; any other command line
 * gives no text, so the update run goes ahead.
 */
#include "app/ProgramInfo.h"

#include "platform/files/FileQueries.h"

namespace {

// Returned unchanged for "--help", read as UTF-8.
const char kUsage[] =
    "usage: qxupdater [JOBFILE ARGUMENT...]\n"
    "       qxupdater --version | --help\n"
    "\n"
    "Replaces the program files of the QUORVEX catalogue with the update staged in the\n"
    "updater's own folder (the staging folder), as the job file says. With two or more\n"
    "arguments the first is the job file; otherwise \"qx_update.ini\" beside the program.\n"
    "Exit code 0 after a complete, successful update, 1 otherwise.\n"
    "Run as root it works unattended (no dialogs, a run log below the host's folder \"Log\").\n"
    "See qxupdater(1) for the job file's keys, the files it writes and its environment.\n";

} // namespace

QString ProgramVersionText()
{
    return GetFileVersionText();
}

std::optional<QString> InformationRequestText(const QStringList &arguments)
{
    // arguments[0] is the program itself.
    if (arguments.size() != 2)
        return std::nullopt;
    // The match is exact and case-sensitive: {"qxupdater", "--version"} gives "qxupdater " plus
    // the version text and a newline, while "--Version" gives nothing.
    if (arguments.at(1) == QStringLiteral("--version"))
        return QStringLiteral("qxupdater ") + ProgramVersionText() + QLatin1Char('\n');
    if (arguments.at(1) == QStringLiteral("--help"))
        return QString::fromUtf8(kUsage);
    return std::nullopt;
}
