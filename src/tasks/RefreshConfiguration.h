#pragma once

#include <QString>
#include <QStringList>

class IUpdateReporter;
class IZavConfigNat;

// What the refresh works on: values of the update job.
struct RefreshSettings {
    QString configurationFile; // the host's configuration document; empty: none
    QString hostProgram;       // the host program, whose folder holds the plugins
    QString stagingFolder;     // where the update's files were staged
    QString updateNumber;      // the update's number(s), for the update record
};

// Whether the refresh also records the installed update.
enum class RefreshStep {
    RenewPlugins,                   // the viewer plugin registrations only
    RenewPluginsAndRecordUpdate,    // and then the update record (MergeUpdateNumbers)
};

// Brings the host's configuration document in line with the replaced files: renews the
// registrations of the viewer plugins among updatedFiles (paths relative to the staging
// folder) and, as step says, records the installed update. All changes reach the disk in
// one save. Does nothing without a configuration document. A document that cannot be
// loaded, or that holds no XML tree the refresh could write to, raises the loader's
// "Fehler in Datei:" error and stays as it is.
void RefreshConfiguration(const RefreshSettings &settings, IUpdateReporter &reporter, const QStringList &updatedFiles,
                          RefreshStep step);

// Adds the update numbers of updateNumber (separated by ";" or ",", which it is changed
// to) to the list "TARVIK\Update\UpdateList" and stores the record (StoreUpdateRecord).
// The list is kept in ordinal order of its UTF-16 code units, without duplicates;
// pieces are taken as they stand (no trimming, letter case kept), an empty piece before
// or between separators is an entry, a trailing separator adds none.
void MergeUpdateNumbers(IZavConfigNat &configuration, QString &updateNumber);

// Writes the update list, today's local date as "yyyymmdd" to
// "Security\CatalogLastUpdateDate", and both seals of "Security", in one change bracket.
void StoreUpdateRecord(IZavConfigNat &configuration, const QStringList &updateList);
