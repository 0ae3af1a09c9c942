/*
 * Builds configuration documents that hold external installer entries for tests. Each
 * InstallerSpec describes one entry. WriteInstallerCatalogue loads an existing document and writes
 * each spec under INSTALL\ExtInstaller\InstallN: its name texts, strings, flags and parameter
 * rows. It then ends the update. The stored counts can differ from the real number of entries or
 * rows, so a test can build catalogues whose counts and contents disagree.
 */
#pragma once

// Configuration documents with installer entries, written through the access object the
// updater reads them with.

#include "config/TZavConfigExe.h"
#include "support/TestSupport.h"
#include "text/translation/TZavMultiSprache.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

struct InstallerSpec {
    QString installExe;
    QMap<QString, QString> names;                 // language code -> name
    QMap<QString, QString> strings;               // NeedIEVer, NeedDotNetVer, NeedJavaVer, NeedBSVer
    QMap<QString, bool> flags;                    // NeedAdmin, NeedReboot, CopyInstToTemp, NoSkip
    QList<QStringList> params;                    // Value, Variable, PostValue, Condition
    // When set, this value is stored as the Params Count even without rows; for example,
    // paramCount 3 with one row stores Count=3 and only Param0.
    std::optional<int> paramCount;                // the stored Params count (default: the rows)
};

// Writes the entries as Install0, Install1, ... and Count (default: the entries).
inline void WriteInstallerCatalogue(const QString &document, const QList<InstallerSpec> &entries,
                                    std::optional<int> count = std::nullopt)
{
    TZavConfigExe config;
    // ASSERT_TRUE returns from this void function when it fails, so nothing is written to a
    // document that did not load.
    ASSERT_TRUE(config.LoadFromFile(document, false)) << document.toStdString();
    config.BeginUpdate();
    config.WriteInteger(QStringLiteral("INSTALL\\ExtInstaller"), QStringLiteral("Count"),
                        count.value_or(int(entries.size())));
    for (int n = 0; n < entries.size(); ++n) {
        const InstallerSpec &spec = entries.at(n);
        const QString key = QStringLiteral("INSTALL\\ExtInstaller\\Install") + QString::number(n);
        config.WriteString(key + QStringLiteral("\\InstallExe"), spec.installExe);
        if (!spec.names.isEmpty()) {
            TZavMultiSprache names;
            for (auto it = spec.names.begin(); it != spec.names.end(); ++it)
                names.SetText(it.key(), it.value());
            config.WriteMultiLanguage(key + QStringLiteral("\\InstName"), names);
        }
        for (auto it = spec.strings.begin(); it != spec.strings.end(); ++it)
            config.WriteString(key + QLatin1Char('\\') + it.key(), it.value());
        for (auto it = spec.flags.begin(); it != spec.flags.end(); ++it)
            config.WriteBool(key + QLatin1Char('\\') + it.key(), it.value());
        // With no rows and no forced count, no Params key is written at all.
        if (!spec.params.isEmpty() || spec.paramCount)
            config.WriteInteger(key + QStringLiteral("\\Params"), QStringLiteral("Count"),
                                spec.paramCount.value_or(int(spec.params.size())));
        for (int m = 0; m < spec.params.size(); ++m) {
            const QString row = key + QStringLiteral("\\Params\\Param") + QString::number(m);
            const QStringList &columns = spec.params.at(m);
            const char *names[] = {"Value", "Variable", "PostValue", "Condition"};
            // Columns past the fourth are ignored. A null QString column is skipped while an empty
            // one is written, so a test can either leave a value out or store it empty.
            for (int c = 0; c < 4 && c < columns.size(); ++c)
                if (!columns.at(c).isNull())
                    config.WriteValue(row, QString::fromLatin1(names[c]), columns.at(c));
        }
    }
    config.EndUpdate();
}
