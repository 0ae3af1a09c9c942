#include "update/HostRestart.h"

#include "platform/files/FileServices.h"
#include "platform/process/CommandLine.h"
#include "platform/system/SystemProcess.h"

bool RestartHost(const QString &hostProgram, const QString &hostParameters, const QString &stagingFolder)
{
    // The host inherits the updater's current folder. When that lies in the staging
    // folder, which the clean-up removes right after (Linux removes a folder that is some
    // process's current folder), the host would work in a deleted folder: it starts in
    // its own folder instead.
    QString workingFolder;
    const QString current = GetCurrentFolder();
    if (!stagingFolder.isEmpty() &&
        (current == stagingFolder || current.startsWith(stagingFolder + QLatin1Char('/'))))
        workingFolder = ExtractFileDir(hostProgram);
    return StartDetachedProgram(hostProgram, SplitCommandLine(hostParameters), workingFolder);
}
