#include "update/StagedFiles.h"

#include "platform/files/FileListing.h"
#include "update/UpdateJob.h"

QStringList ListStagedFiles(const QString &stagingFolder)
{
    QStringList files;
    ListFiles(files, stagingFolder, QStringLiteral("*.*"), ListOptions{ListOption::Recursive});
    return files;
}

bool IsStagedJobFile(const QString &relativePath)
{
    return relativePath.compare(QLatin1String(kJobFileName), Qt::CaseInsensitive) == 0;
}

bool ShouldCopyStagedFile(const QString &relativePath)
{
    return relativePath.compare(QLatin1String("Zav.hvk"), Qt::CaseInsensitive) != 0 && !IsStagedJobFile(relativePath);
}
