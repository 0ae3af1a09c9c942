// The start-up check over the machine registry stand-in.
#include "tasks/SystemRequirements.h"

#include "common/HVException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(SystemRequirements, RefusesOldSystemsAndOldOrMissingInternetExplorers)
{
    TempFolder folder;
    const QString file = folder.File("machine-registry.ini");
    // The check reads the machine registry from this file. Each case rewrites the file or removes
    // it.
    const EnvGuard env("QX_MACHINE_REGISTRY", QFile::encodeName(file));
    const QString oldIE = "You need a newer Version of Internet Explorer installed\r\nto this operating system to run QUORVEX";
    const QString oldWindows = "You need a newer Version of the Windows Operation System\r\nto run QUORVEX";
    const QByteArray ie = "[Software\\Microsoft\\Internet Explorer]\nVersion=";
    const QByteArray windows = "[SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\nWindowsVersion=";
    // Versions compare as numbers: "10.0" passes even though it sorts before "5.0" as text, while
    // "4.01" and an empty version fail. A Windows version of 9 or a name fails, while 10 or the
    // unknown 0 passes. An old Windows is reported before an old browser.
    const struct {
        const char *name;
        QByteArray registry;
        QString problem;
    } cases[] = {
        {"StockLinux", QByteArray(), ""},
        {"IE5", ie + "5.0\n", ""},
        {"IE10ByNumber", ie + "10.0\n", ""},
        {"IE4", ie + "4.01\n", oldIE},
        {"NoIE", ie + "\n", oldIE},
        {"Windows2000", windows + "10\n", ""},
        {"WindowsNT4", windows + "9\n", oldWindows},
        {"Windows95", windows + "Windows 95\n", oldWindows},
        {"UnknownSystem", windows + "0\n", ""},
        {"OldWindowsWinsOverOldIE", windows + "3\n" + ie + "4.0\n", oldWindows},
    };
    for (const auto &c : cases) {
        // A null registry means no file at all, as on a stock Linux, and then no problem is
        // reported.
        if (c.registry.isNull())
            QFile::remove(file);
        else
            WriteBytes(file, c.registry);
        EXPECT_EQ(SystemRequirementsProblem(), c.problem) << c.name;
    }
    // A value that is not version text makes the check throw instead of naming a problem.
    WriteBytes(file, ie + "dword:00000009\n");
    EXPECT_THROW(SystemRequirementsProblem(), HVException);
}

} // namespace
