// What installers may need of the machine, over the machine registry stand-in.
#include "tasks/MachineVersions.h"

#include "common/HVException.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each test writes its own machine-registry.ini in a temporary folder and points
// QX_MACHINE_REGISTRY at it while the fixture lives.
class MachineVersionsTest : public ::testing::Test
{
protected:
    TempFolder folder;
    QString file = folder.File("machine-registry.ini");
    EnvGuard env{"QX_MACHINE_REGISTRY", QFile::encodeName(file)};

    // Replaces the whole file, so each call drops the sections written by the previous one.
    void Registry(const QByteArray &text) { WriteBytes(file, text); }
    void WindowsVersion(const QByteArray &value)
    {
        Registry("[SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\nWindowsVersion=" + value + "\n");
    }
    void IEVersion(const QByteArray &value) { Registry("[Software\\Microsoft\\Internet Explorer]\nVersion=" + value + "\n"); }
};

TEST_F(MachineVersionsTest, TheWindowsVersionTableHasItsTwentyFourNames)
{
    const QStringList names{"Windows 95",          "Windows 95 OSR2",        "Windows 98",
                            "Windows 98 SE",       "Windows ME",             "Windows NT 3.1",
                            "Windows NT 3.5",      "Windows NT 3.51",        "Windows NT 4.0",
                            "Windows 2000",        "Windows XP",             "Windows Server 2003",
                            "Windows XP x64",      "Windows Server 2003 R2", "Windows Vista",
                            "Windows Server 2008", "Windows 7",              "Windows Server 2008 R2",
                            "Windows 8",           "Windows Server 2012",    "Windows 8.1",
                            "Windows Server 2012 R2", "Windows 10",          "Windows Server 2016"};
    // Numbers 1 to 24 map to the names in table order, e.g. 17 to Windows 7; 0 and 25 fall outside
    // the table and give an empty name.
    for (int number = 1; number <= 24; ++number)
        EXPECT_EQ(GetWindowsVersionName(number), names.at(number - 1)) << number;
    EXPECT_EQ(GetWindowsVersionName(0), "");
    EXPECT_EQ(GetWindowsVersionName(25), "");
}

TEST_F(MachineVersionsTest, TheRunningSystemComesFromTheStandIn)
{
    // A number in 1..24 is taken as it is. A name is looked up by its exact text in the table, so
    // Windows Server 2008 gives position 16. Anything else gives 0, including a known name in
    // other letter case.
    const struct {
        const char *name;
        QByteArray value;
        int number;
    } cases[] = {
        {"Missing", QByteArray(), 23},  {"Number", "17", 17},        {"Name", "Windows Server 2008", 16},
        {"Unknown", "0", 0},            {"TooLarge", "25", 0},       {"Negative", "-1", 0},
        {"UnknownName", "Windows 11", 0}, {"NameInOtherCase", "windows 7", 0},
    };
    for (const auto &c : cases) {
        // A null value means an empty file with no version key at all. It gives 23, the same as a
        // missing file below.
        if (c.value.isNull())
            Registry("");
        else
            WindowsVersion(c.value);
        EXPECT_EQ(GetWindowsVersion(), c.number) << c.name;
    }
    QFile::remove(file);
    EXPECT_EQ(GetWindowsVersion(), 23) << "no stand-in file: Windows 10";
}

TEST_F(MachineVersionsTest, WindowsRequirementsByName)
{
    // A requirement is met when the system's table position is at least the required name's: 18
    // meets Windows 7 (17), but 16 does not. A requirement that is empty or not in the table, such
    // as Win98 or lower-case windows 7, is met even by system 0, while a known one is not.
    const struct {
        const char *system;
        const char *required;
        bool met;
    } cases[] = {
        {"17", "Win98", true},           {"1", "Win98", true},
        {"17", "Windows 7", true},       {"23", "Windows 7", true},
        {"18", "Windows 7", true},       {"16", "Windows 7", false},
        {"15", "windows 7", true},       {"0", "Windows 95", false},
        {"0", "Win98", true},            {"23", "Windows Server 2016", false},
        {"23", "", true},
    };
    for (const auto &c : cases) {
        WindowsVersion(c.system);
        EXPECT_EQ(IsWindowsVersionSufficient(QString::fromLatin1(c.required)), c.met) << c.system << " " << c.required;
    }
}

TEST_F(MachineVersionsTest, InternetExplorerIsComparedAsText)
{
    // IE versions compare as text: 9.11.19041.0 meets 4.0 and 9.0 meets 10.0, but 11.0.1 fails
    // 4.0. An empty installed version meets nothing, while an empty requirement is met by any
    // installed version.
    const struct {
        QByteArray version;
        const char *required;
        bool met;
    } cases[] = {
        {"9.11.19041.0", "4.0", true},  {"11.0.1", "4.0", false}, {"11.0.1", "11.0", true},
        {"9.0", "10.0", true},          {"5.5", "6.0", false},    {"", "", false},
        {"", "4.0", false},             {"6.0", "", true},
    };
    for (const auto &c : cases) {
        IEVersion(c.version);
        EXPECT_EQ(IsIEVersionSufficient(QString::fromLatin1(c.required)), c.met) << c.version.constData() << " " << c.required;
    }
    IEVersion("9.11.19041.0");
    // GetIEVersion(false) keeps the first two components of the stored version.
    EXPECT_EQ(GetIEVersion(false), "9.11");
}

TEST_F(MachineVersionsTest, JavaAndDotNetByVersionNumber)
{
    const QString root = folder.File("dotnet");
    QDir().mkpath(root);
    const QByteArray ndp = "[Software\\Microsoft\\NET Framework Setup\\NDP\\";
    // The .NET subkeys count only while InstallRoot names an existing folder. CDF has no v prefix
    // and v4.0 carries the deprecated default value, so both are left out of the list.
    Registry("[Software\\JavaSoft\\Java Runtime Environment]\nCurrentVersion=1.8\n"
             "[Software\\Microsoft\\.NETFramework]\nInstallRoot=" + root.toUtf8() + "\n" +
             ndp + "v2.0.50727]\n" + ndp + "v3.0]\n" + ndp + "v3.5]\n" + ndp + "v4]\n" + ndp + "v4.0]\n@=deprecated\n" +
             ndp + "CDF]\n");
    QStringList versions;
    GetDotNetVersions(versions);
    EXPECT_EQ(versions, (QStringList{"2.0", "3.0", "3.5", "4"})) << "no 'v', no version; 'deprecated' left out";
    EXPECT_EQ(GetHighestDotNetVersion(), "4");
    // 4 against 4.5 compares only the first component, 4 with 4, and is met; 5 is not.
    EXPECT_TRUE(IsDotNetVersionSufficient("4.5")) << "only the components both have count";
    EXPECT_TRUE(IsDotNetVersionSufficient(""));
    EXPECT_FALSE(IsDotNetVersionSufficient("5"));
    EXPECT_TRUE(IsJavaVersionSufficient("1.6"));
    EXPECT_FALSE(IsJavaVersionSufficient("1.9"));
    EXPECT_TRUE(IsJavaVersionSufficient(""));

    // Without the root folder there is no .NET, whatever the subkeys say.
    QDir(root).removeRecursively();
    versions.clear();
    GetDotNetVersions(versions);
    EXPECT_TRUE(versions.isEmpty());
    EXPECT_FALSE(IsDotNetVersionSufficient("2.0"));

    Registry("");
    EXPECT_FALSE(IsJavaVersionSufficient("1.6")) << "no Java runtime";
}

TEST_F(MachineVersionsTest, AValueOfTheWrongTypeRaises)
{
    // A value written in the dword: form is not a string, and reading it as a version raises
    // HVException in both lookups.
    IEVersion("dword:00000009");
    EXPECT_THROW(IsIEVersionSufficient("4.0"), HVException);
    WindowsVersion("dword:00000011");
    EXPECT_THROW(GetWindowsVersion(), HVException);
}

} // namespace
