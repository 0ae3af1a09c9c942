#include "update/RunTrust.h"

#include "common/FormatText.h"
#include "platform/files/PathText.h"
#include "platform/system/Accounts.h"
#include "text/translation/Translation.h"

std::optional<UntrustedItem> FindUntrustedRunItem(const UpdateJob &job)
{
    // The job file first: with it another user would choose every other item.
    if (!job.JobFile.isEmpty())
        if (auto item = FindUntrustedItem(job.JobFile, TrustedItemRole::RunMaterial))
            return item;
    // The whole tree, not only the files the run will copy: the staged list is made
    // after this check, and whatever lies below the staging folder may end up copied,
    // loaded (lang_*.DLL beside the staged updater) or run (installers).
    if (!job.StagingFolder.isEmpty())
        if (auto item = FindUntrustedItemInTree(job.StagingFolder))
            return item;
    const QString hostFolder = ExtractFileDir(job.HostProgram);
    if (!hostFolder.isEmpty())
        if (auto item = FindUntrustedItem(hostFolder, TrustedItemRole::PlaceOfWork))
            return item;
    if (!job.ConfigurationFile.isEmpty())
        if (auto item = FindUntrustedItem(job.ConfigurationFile, TrustedItemRole::PlaceOfWork))
            return item;
    return std::nullopt;
}

QString RunRefusalText(const UntrustedItem &item)
{
    switch (item.reason) {
    case UntrustedItem::Reason::Owner:
        return FormatText(TranslateText("!!Update verweigert: \"%s\" gehört %s (Rechte %s), nicht root"),
                          {item.path, item.owner, item.ModeText()});
    case UntrustedItem::Reason::Writable:
        return FormatText(TranslateText("!!Update verweigert: \"%s\" (Besitzer %s, Rechte %s) ist für andere Benutzer beschreibbar"),
                          {item.path, item.owner, item.ModeText()});
    case UntrustedItem::Reason::Link:
        return FormatText(TranslateText("!!Update verweigert: \"%s\" (Besitzer %s, Rechte %s) ist ein symbolischer Link"),
                          {item.path, item.owner, item.ModeText()});
    case UntrustedItem::Reason::Missing:
        return FormatText(TranslateText("!!Update verweigert: \"%s\" fehlt"), {item.path});
    case UntrustedItem::Reason::Unreadable:
        break;
    }
    return FormatText(TranslateText("!!Update verweigert: \"%s\" kann nicht geprüft werden (Fehler %d)"),
                      {item.path, QString::number(item.errorCode)});
}

std::optional<QString> RunTrustRefusal(const UpdateJob &job)
{
    if (!ProcessHasAdministratorRights())
        return std::nullopt;
    const std::optional<UntrustedItem> item = FindUntrustedRunItem(job);
    if (!item)
        return std::nullopt;
    return RunRefusalText(*item);
}
