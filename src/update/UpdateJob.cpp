/*
 * Turns the process's command line and its job file into the UpdateJob a run works from.
 * ArgumentsAsReceived captures the arguments first; JobFilePath and StagingFolderFor then choose
 * the job file and the staging folder from them and the updater's folder, and ReadUpdateJob fills
 * the job from that file's COMMON section.
 */
#include "update/UpdateJob.h"

#include "platform/files/FileChanges.h"
#include "platform/files/FileEntry.h"
#include "platform/files/PathText.h"
#include "platform/system/FileNameCodec.h"
#include "text/ini/TBigIniFile.h"
#include "text/translation/Translation.h"

#include <memory>

namespace {

const QString kSection = QStringLiteral("COMMON");

} // namespace

const char kJobFileName[] = "qx_update.ini";

QStringList ArgumentsAsReceived(int argc, const char *const *argv)
{
    QStringList arguments;
    // Stops at the first null argv entry even when argc counts more, so a short argv never reads
    // past its end.
    for (int i = 0; i < argc && argv[i]; ++i)
        arguments.append(FileNameFromBytes(argv[i]));
    return arguments;
}

QString JobFilePath(const QStringList &arguments, const QString &ownFolder)
{
    // arguments[0] is the program itself.
    if (arguments.size() >= 3)
        return arguments.at(1);
    // For example, arguments {program, x} give ownFolder + "/qx_update.ini"; x is not used.
    return ownFolder + QLatin1Char('/') + QLatin1String(kJobFileName);
}

const char kInstallationMarker[] = "qxupdater.installed";

QString StagingFolderFor(const QStringList &arguments, const QString &ownFolder)
{
    if (arguments.size() < 3
        || !QueryFileEntry(ownFolder + QLatin1Char('/') + QLatin1String(kInstallationMarker)).IsRealFile())
        return ownFolder;
    QString jobFile = arguments.at(1);
    // A relative job file is first joined to the current folder, so that its folder is absolute.
    if (!jobFile.startsWith(QLatin1Char('/')))
        jobFile = AppendBackslash(GetCurrentFolder()) + jobFile;
    const QString jobFolder = ExcludeTrailingSeparators(ExtractFileDir(jobFile));
    // An empty folder part falls back to ownFolder rather than an empty staging path.
    return jobFolder.isEmpty() ? ownFolder : jobFolder;
}

UpdateJob ReadUpdateJob(const QString &jobFile, const QString &stagingFolder)
{
    // Released at the end, also when a read fails.
    const auto file = std::make_unique<TBigIniFile>(jobFile, false);
    UpdateJob job;
    job.Caption = file->ReadString(kSection, QStringLiteral("ORGEXECAPTION"), QString());
    job.HostProgram = ForeignPathToLocal(file->ReadString(kSection, QStringLiteral("ORGEXE"), QString()));
    job.HostParameters = file->ReadString(kSection, QStringLiteral("ORGPARAM"), QString());
    job.ConfigurationFile = ForeignPathToLocal(file->ReadString(kSection, QStringLiteral("USEHVK"), QString()));
    SetLanguage(file->ReadString(kSection, QStringLiteral("LANGUAGE"), QStringLiteral("EN")));
    // A missing PROGID stays 0, which UpdateJobIsValid rejects.
    job.HostProcessId = file->ReadInteger(kSection, QStringLiteral("PROGID"), 0);
    job.UpdateNumber = file->ReadString(kSection, QStringLiteral("UPDATENR"), QString());
    job.StagingFolder = stagingFolder;
    job.JobFile = jobFile;
    return job;
}
