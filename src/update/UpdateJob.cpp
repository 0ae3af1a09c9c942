#include "update/UpdateJob.h"

#include "platform/files/FileChanges.h"
#include "platform/files/FileEntry.h"
#include "platform/files/PathText.h"
#include "platform/system/FileNameCodec.h"
#include "tasks/UpdateState.h"
#include "text/ini/TBigIniFile.h"
#include "text/translation/Translation.h"

#include <memory>

namespace {

const QString kSection = QStringLiteral("COMMON");

} // namespace

QStringList ArgumentsAsReceived(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc && argv[i]; ++i)
        arguments.append(FileNameFromBytes(argv[i]));
    return arguments;
}

QString JobFilePath(const QStringList &arguments, const QString &ownFolder)
{
    // arguments[0] is the program itself.
    if (arguments.size() >= 3)
        return arguments.at(1);
    return ownFolder + QStringLiteral("/qx_update.ini");
}

const char kInstallationMarker[] = "qxupdater.installed";

QString StagingFolderFor(const QStringList &arguments, const QString &ownFolder)
{
    if (arguments.size() < 3
        || !QueryFileEntry(ownFolder + QLatin1Char('/') + QLatin1String(kInstallationMarker)).IsRealFile())
        return ownFolder;
    QString jobFile = arguments.at(1);
    if (!jobFile.startsWith(QLatin1Char('/')))
        jobFile = AppendBackslash(GetCurrentFolder()) + jobFile;
    const QString jobFolder = ExcludeTrailingSeparators(ExtractFileDir(jobFile));
    return jobFolder.isEmpty() ? ownFolder : jobFolder;
}

QString ReadUpdateJob(const QString &jobFile, UpdateState &state)
{
    // Released at the end, also when a read fails.
    const auto job = std::make_unique<TBigIniFile>(jobFile, false);
    const QString caption = job->ReadString(kSection, QStringLiteral("ORGEXECAPTION"), QString());
    state.HostProgram = ForeignPathToLocal(job->ReadString(kSection, QStringLiteral("ORGEXE"), QString()));
    state.HostParameters = job->ReadString(kSection, QStringLiteral("ORGPARAM"), QString());
    state.ConfigurationFile = ForeignPathToLocal(job->ReadString(kSection, QStringLiteral("USEHVK"), QString()));
    SetLanguage(job->ReadString(kSection, QStringLiteral("LANGUAGE"), QStringLiteral("EN")));
    state.HostProcessId = job->ReadInteger(kSection, QStringLiteral("PROGID"), 0);
    state.UpdateNumber = job->ReadString(kSection, QStringLiteral("UPDATENR"), QString());
    return caption;
}
