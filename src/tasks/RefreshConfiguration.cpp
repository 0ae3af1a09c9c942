#include "tasks/RefreshConfiguration.h"

#include "common/HVException.h"
#include "common/ProgressLevel.h"
#include "config/TZavConfigExe.h"
#include "platform/files/PathText.h"
#include "tasks/ConfigUpdateBracket.h"
#include "tasks/IUpdateReporter.h"
#include "tasks/PluginFileChecksums.h"
#include "tasks/ViewerPlugins.h"
#include "text/translation/Translation.h"

#include <QDate>
#include <algorithm>

namespace {

const QString kUpdateList = QStringLiteral("TARVIK\\Update\\UpdateList");

// Ordinal order of UTF-16 code units, as the list is kept in the document.
bool OrdinalLess(const QString &a, const QString &b)
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

void SortWithoutDuplicates(QStringList &list)
{
    std::sort(list.begin(), list.end(), OrdinalLess);
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// The pieces of an update number text whose separators are all ",".
QStringList UpdateNumberPieces(const QString &numbers)
{
    if (numbers.isEmpty())
        return {};
    QStringList pieces = numbers.split(QLatin1Char(','));
    if (pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

// A document without an XML tree (a file that does not start as an XML document) loads
// without error, but nothing could be written to it: every change would be dropped.
void RequireWritableDocument(IZavConfigNat &configuration, const QString &fileName)
{
    if (!configuration.KeyExists(QString()))
        throw HVException(TranslateText("!!Fehler in Datei:") + QLatin1Char(' ') + ExtractFileName(fileName));
}

} // namespace

void RefreshConfiguration(const RefreshSettings &settings, IUpdateReporter &reporter, const QStringList &updatedFiles,
                          RefreshStep step)
{
    if (settings.configurationFile.isEmpty())
        return;
    reporter.AddProgressLine(TranslateText("!!Konfiguration wird aktualisiert"), plNormal);

    const QString hostFolder = ExtractFilePath(settings.hostProgram);
    // The staged files' checksums need no document: they are read while it loads.
    PluginFileChecksums checksums;
    checksums.ReadAhead(InstalledPluginFiles(hostFolder, updatedFiles));
    TZavConfigExe configuration;
    // The loader's own error (parse error, locked file) says what is wrong with the
    // document; swallowed, only a later "no document assigned" error would remain.
    configuration.LoadFromFile(settings.configurationFile, true);
    const QString stagingFolder = settings.stagingFolder.isEmpty() ? GetOwnFolder() : settings.stagingFolder;
    InUpdateBracket(configuration, [&] {
        RequireWritableDocument(configuration, settings.configurationFile);
        // One seal for the whole refresh: the update record renews it anyway, so the
        // plugin registration leaves it to the end (a seal of a large section costs as
        // much as loading the document). Whatever happens, the saved section is sealed.
        bool sealDue = false;
        try {
            sealDue = RenewViewerPluginRegistrations(configuration, hostFolder, stagingFolder, updatedFiles,
                                                     checksums);
            if (step == RefreshStep::RenewPluginsAndRecordUpdate) {
                QString updateNumber = settings.updateNumber;
                MergeUpdateNumbers(configuration, updateNumber);
                sealDue = false;
            }
        } catch (...) {
            if (sealDue)
                SealSecuritySectionAfterFailure(configuration);
            throw;
        }
        if (sealDue)
            SealSecuritySection(configuration);
    });
}

void MergeUpdateNumbers(IZavConfigNat &configuration, QString &updateNumber)
{
    QStringList list;
    configuration.ReadStringList(kUpdateList, list);
    updateNumber.replace(QLatin1Char(';'), QLatin1Char(','));
    list += UpdateNumberPieces(updateNumber);
    SortWithoutDuplicates(list);
    StoreUpdateRecord(configuration, list);
}

void StoreUpdateRecord(IZavConfigNat &configuration, const QStringList &updateList)
{
    InUpdateBracket(configuration, [&] {
        configuration.WriteStringList(kUpdateList, updateList);
        configuration.WriteString(QStringLiteral("Security\\CatalogLastUpdateDate"),
                                  QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        SealSecuritySection(configuration);
    });
}
