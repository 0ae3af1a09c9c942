#pragma once

#include "common/T2DStringArray.h"
#include "text/translation/TZavMultiSprache.h"

#include <QString>

class TZavConfig;

// One external installer entry of the configuration document
// ("INSTALL\ExtInstaller\InstallN"): its display name, the prerequisites it needs, its
// program file and the parameter rows its command line is built from.
class TZavExtInstall
{
public:
    TZavExtInstall() = default;
    TZavExtInstall(const TZavExtInstall &) = delete;
    TZavExtInstall &operator=(const TZavExtInstall &) = delete;

    // Fills the entry from InstallN. False, with only the parameter rows cleared, when
    // the document has no root element. Of the rows below "Params" only those stored with
    // a number below its "Count" are read, whatever Count says; rows without "Value" are
    // dropped.
    bool ReadFromConfig(TZavConfig &config, int index);

    // Appends a row; returns its index.
    int AddParam(const QString &value, const QString &variable, const QString &postValue, const QString &condition);
    // False, leaving the outputs alone, for an index outside the rows.
    bool GetParam(int index, QString &value, QString &variable, QString &postValue, QString &condition) const;
    int ParamCount() const { return m_params.RowCount(); }
    void ClearParams() { m_params.Clear(); }

    bool NeedAdmin = false;
    QString NeedIEVer;
    QString NeedJavaVer;
    QString NeedDotNetVer;
    QString NeedBSVer;
    // InstallExe read as a path: a relative value made absolute against the
    // configuration document's folder; an absolute or empty one as stored.
    QString InstallExePath;
    // InstallExe exactly as stored.
    QString InstallExe;
    TZavMultiSprache InstName;
    bool NoSkip = true;
    // Read and kept; the updater does not act on it.
    bool NeedReboot = false;
    bool CopyInstToTemp = false;

private:
    // Columns: Value, Variable, PostValue, Condition.
    T2DStringArray m_params{4};
};
