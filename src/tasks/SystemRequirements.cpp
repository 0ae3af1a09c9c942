#include "tasks/SystemRequirements.h"

#include "platform/files/Versions.h"
#include "tasks/MachineVersions.h"

namespace {
// "Windows 2000" in the version table: the first system of the NT 5 generation.
constexpr int kWindows2000 = 10;
} // namespace

QString SystemRequirementsProblem()
{
    const int windows = GetWindowsVersion();
    // 0 is a system the table does not know, newer ones among them: not refused.
    if (windows > 0 && windows < kWindows2000)
        return QStringLiteral("You need a newer Version of the Windows Operation System\r\nto run QUORVEX");
    const QString ie = GetIEVersion(true);
    if (ie.isEmpty() || CompareVersions(ie, QStringLiteral("5.0")) < 0)
        return QStringLiteral("You need a newer Version of Internet Explorer installed\r\n"
                              "to this operating system to run QUORVEX");
    return QString();
}
