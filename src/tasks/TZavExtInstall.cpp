/*
 * Loads one external installer entry from the configuration document and keeps its command-line
 * parameter rows in a four-column string table. ReadFromConfig empties the table and reads each
 * setting below InstallN with its default. It then appends one row per stored Param subkey through
 * AddParam. GetParam reads a row back by its position in the table.
 */
#include "tasks/TZavExtInstall.h"

#include "config/NumberedSubKeys.h"
#include "config/TZavConfig.h"

#include <algorithm>

bool TZavExtInstall::ReadFromConfig(TZavConfig &config, int index)
{
    // Emptied first so that reading into the same object again does not add to the rows of an
    // earlier read.
    ClearParams();
    if (!config.KeyExists(QString()))
        return false;
    // Index 3, for example, reads below INSTALL\ExtInstaller\Install3.
    const QString key = QStringLiteral("INSTALL\\ExtInstaller\\Install") + QString::number(index);
    config.ReadMultiLanguage(key + QStringLiteral("\\InstName"), InstName, QString());
    NeedIEVer = config.ReadString(key + QStringLiteral("\\NeedIEVer"), QStringLiteral("4.0"));
    NeedDotNetVer = config.ReadString(key + QStringLiteral("\\NeedDotNetVer"), QString());
    NeedJavaVer = config.ReadString(key + QStringLiteral("\\NeedJavaVer"), QString());
    NeedAdmin = config.ReadBool(key + QStringLiteral("\\NeedAdmin"), false);
    NeedReboot = config.ReadBool(key + QStringLiteral("\\NeedReboot"), false);
    CopyInstToTemp = config.ReadBool(key + QStringLiteral("\\CopyInstToTemp"), false);
    NoSkip = config.ReadBool(key + QStringLiteral("\\NoSkip"), true);
    NeedBSVer = config.ReadString(key + QStringLiteral("\\NeedBSVer"), QStringLiteral("Win98"));
    // The same stored value is read twice: resolved as a path here, and verbatim on the next line.
    InstallExePath = config.ReadPath(key + QStringLiteral("\\InstallExe"), QString());
    InstallExe = config.ReadString(key + QStringLiteral("\\InstallExe"), QString());

    const QString paramsKey = key + QStringLiteral("\\Params");
    const int count = config.ReadInteger(paramsKey, QStringLiteral("Count"), 0);
    // A row that is not stored has no Value and is passed over anyway: only the stored
    // ones are read, whatever Count claims.
    for (const int row : ReadNumberedSubKeys(config, paramsKey, QStringLiteral("Param"), 0, std::max(count, 0) - 1)) {
        const QString rowKey = paramsKey + QStringLiteral("\\Param") + QString::number(row);
        const QString value = config.ReadValue(rowKey, QStringLiteral("Value"));
        // A skipped row leaves no gap: table positions run on consecutively and need not equal the
        // Param numbers.
        if (value.isEmpty())
            continue;
        AddParam(value, config.ReadValue(rowKey, QStringLiteral("Variable")),
                 config.ReadValue(rowKey, QStringLiteral("PostValue")),
                 config.ReadValue(rowKey, QStringLiteral("Condition")));
    }
    return true;
}

int TZavExtInstall::AddParam(const QString &value, const QString &variable, const QString &postValue,
                             const QString &condition)
{
    return m_params.AddRow({value, variable, postValue, condition});
}

bool TZavExtInstall::GetParam(int index, QString &value, QString &variable, QString &postValue,
                              QString &condition) const
{
    if (index < 0 || index >= m_params.RowCount())
        return false;
    value = m_params.Cell(0, index);
    variable = m_params.Cell(1, index);
    postValue = m_params.Cell(2, index);
    condition = m_params.Cell(3, index);
    return true;
}
