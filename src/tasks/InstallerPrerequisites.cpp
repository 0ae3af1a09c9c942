/*
 * Decides whether a catalogue entry's installer can run here and where its program file is.
 * CheckInstaller runs each version and rights check and reports every failure through the caller's
 * callback. It then asks LocateInstaller for the path, which comes either from the configuration
 * folder or from CopyInstallerToTemp. That function stages the program's folder into a fresh
 * temporary folder. A path is accepted only when IsInstallerFile finds a real file there.
 */
#include "tasks/InstallerPrerequisites.h"

#include "common/ProgressLevel.h"
#include "platform/files/FileServices.h"
#include "platform/system/SystemFileSystem.h"
#include "tasks/MachineVersions.h"
#include "tasks/TZavExtInstList.h"
#include "tasks/TZavExtInstall.h"
#include "text/translation/Translation.h"

namespace {

bool IsInstallerFile(const QString &path)
{
    return QueryFileEntry(path).IsRealFile();
}

} // namespace

bool CheckInstaller(const TZavExtInstList &catalogue, int index, const InstallerCheckOptions &options,
                    QString &installerPath, const TPrerequisiteReport &report)
{
    const TZavExtInstall *entry = catalogue.Items(index);
    // An index with no entry gives false without any report.
    if (!entry)
        return false;
    bool result = true;
    const QString name = entry->InstName.GetText(options.language);
    // fail reports only when a callback was given, but it clears result in any case, so a missing
    // callback still gives false.
    auto fail = [&](const QString &message, const QString &value) {
        if (report)
            report(message + QLatin1Char(' ') + value, plError);
        result = false;
    };
    // Every check runs, so the log shows all that is missing at once.
    if (!IsIEVersionSufficient(entry->NeedIEVer))
        fail(TranslateText("!!Installation benötigt mindestens Internet Explorer in Version"), entry->NeedIEVer);
    if (!IsDotNetVersionSufficient(entry->NeedDotNetVer))
        fail(TranslateText("!!Installation benötigt mindestens .NET-Framework in Version"), entry->NeedDotNetVer);
    if (!IsJavaVersionSufficient(entry->NeedJavaVer))
        fail(TranslateText("!!Installation benötigt mindestens Java in Version"), entry->NeedJavaVer);
    if (!IsWindowsVersionSufficient(entry->NeedBSVer))
        fail(TranslateText("!!Installation benötigt mindestens folgende Windows Version"), entry->NeedBSVer);
    if (entry->NeedAdmin && !IsUserAdmin())
        fail(TranslateText("!!Zur Installation sind Administratorrechte nötig."), name);
    if (!LocateInstaller(*entry, options, installerPath)) {
        // LocateInstaller leaves the path empty only for an absolute InstallExe, so an empty path
        // selects the absolute-path message and shows the configured value.
        if (!installerPath.isEmpty())
            fail(TranslateText("!!Installer nicht im Verzeichnis gefunden"), installerPath);
        else
            fail(TranslateText("!!Absoluter Pfad in Konfiguration gefunden"), entry->InstallExePath);
    }
    return result;
}

bool LocateInstaller(const TZavExtInstall &entry, const InstallerCheckOptions &options, QString &installerPath)
{
    if (IsAbsolutePath(entry.InstallExe)) {
        installerPath.clear();
        return false;
    }
    // Example: with preferFolder, an entry without CopyInstToTemp uses the folder even when
    // copyAlways is set. Without preferFolder, copyAlways alone leads to CopyInstallerToTemp,
    // which returns the staged copy beside the updater because CopyInstToTemp is off.
    const bool useCopy = options.preferFolder ? entry.CopyInstToTemp : (options.copyAlways || entry.CopyInstToTemp);
    if (useCopy)
        installerPath = CopyInstallerToTemp(entry, options.copiedFiles);
    else
        installerPath =
            ExcludeTrailingSeparators(options.folder) + QLatin1Char('/') + ForeignPathToLocal(entry.InstallExe);
    return IsInstallerFile(installerPath);
}

QString CopyInstallerToTemp(const TZavExtInstall &entry, QStringList *copiedFiles)
{
    QString installerPath = GetOwnFolder() + QLatin1Char('/') + ForeignPathToLocal(entry.InstallExe);
    if (!entry.CopyInstToTemp)
        return installerPath;
    // A folder no other user can have prepared: never one with a fixed name, where a
    // planted program or link would be run (with administrator rights, perhaps).
    const QString target = SystemCreateTempFolder(GetWritableTempFolder(), QStringLiteral("ExtInst"));
    if (target.isEmpty())
        return installerPath;
    if (copiedFiles) {
        const QString source = ExcludeTrailingSeparators(ExtractFilePath(installerPath));
        QStringList files;
        // The whole folder holding the program is copied with relative paths, so files the
        // installer loads from beside it come along.
        ListFiles(files, source, QStringLiteral("*.*"), ListOption::Recursive);
        for (const QString &relative : files) {
            const QString copy = target + QLatin1Char('/') + relative;
            CopyFileContents(source + QLatin1Char('/') + relative, copy);
            copiedFiles->append(copy);
        }
    }
    // Only the file name is joined because source is the program's own folder, whose top level
    // holds the program.
    const QString candidate = target + QLatin1Char('/') + ExtractFileName(ForeignPathToLocal(entry.InstallExe));
    if (IsInstallerFile(candidate))
        return candidate;
    RemoveFolder(target); // nothing was copied: nothing is left behind
    return installerPath;
}
