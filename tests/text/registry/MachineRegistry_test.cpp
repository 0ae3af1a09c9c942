// The machine registry stand-in: an INI document named by QX_MACHINE_REGISTRY.
#include "text/registry/MachineRegistry.h"

#include "common/HVException.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each test gets a new temporary folder and points QX_MACHINE_REGISTRY at a file inside it that is
// not yet written. The members must stay in this order: file is built from folder, and env is
// built from file, and members are initialised in declaration order.
class MachineRegistryTest : public ::testing::Test
{
protected:
    TempFolder folder;
    QString file = folder.File("machine-registry.ini");
    EnvGuard env{"QX_MACHINE_REGISTRY", QFile::encodeName(file)};
};

// One key path shared by several tests; later tests query it in a different letter case from the
// section header they write.
const QString kIE = QStringLiteral("Software\\Microsoft\\Internet Explorer");

// No file is written here, so every call answers from built-in values: a string for a known value,
// an empty string for an unknown key, an empty subkey list, and false from
// MachineRegistryKeyExists even for a key whose value is answered.
TEST_F(MachineRegistryTest, WithoutTheFileAWindows10WorkstationAnswers)
{
    EXPECT_EQ(ReadMachineRegistryString(kIE, "Version"), "9.11.19041.0");
    EXPECT_EQ(ReadMachineRegistryString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir"),
              "C:\\Program Files");
    EXPECT_EQ(ReadMachineRegistryString("Software\\JavaSoft\\Java Runtime Environment", "CurrentVersion"), "");
    EXPECT_EQ(ReadMachineRegistrySubKeys("Software\\Microsoft\\NET Framework Setup\\NDP"), QStringList());
    EXPECT_FALSE(MachineRegistryKeyExists(kIE));
}

TEST_F(MachineRegistryTest, ValuesKeysAndSubkeysAsWritten)
{
    WriteBytes(file, "; a comment\n"
                     "[software\\microsoft\\internet explorer]\n"
                     "version = 11.0.1\n"
                     "[Software\\JavaSoft\\Java Runtime Environment]\n"
                     "CurrentVersion=\n"
                     "[Software\\Microsoft\\NET Framework Setup\\NDP\\v4.0]\n"
                     "@=deprecated\n"
                     "[Software\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full]\n"
                     "Version=4.8\n"
                     "[Software\\Microsoft\\NET Framework Setup\\NDP\\V3.5]\n"
                     "[Software\\Microsoft\\NET Framework Setup\\NDP\\v2.0.50727]\n");
    EXPECT_EQ(ReadMachineRegistryString(kIE, "Version"), "11.0.1") << "keys and names ignore letter case";
    // A trailing backslash on the key and an upper-case value name still reach the same lower-case
    // entry.
    EXPECT_EQ(ReadMachineRegistryString(kIE + "\\", "VERSION"), "11.0.1");
    EXPECT_EQ(ReadMachineRegistryString("Software\\JavaSoft\\Java Runtime Environment", "CurrentVersion"), "")
        << "present but empty stays empty";
    EXPECT_EQ(ReadMachineRegistryString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir"),
              "C:\\Program Files")
        << "a missing value still answers as Windows 10";
    // A null value name reads the entry written as "@" in the section.
    EXPECT_EQ(ReadMachineRegistryString("Software\\Microsoft\\NET Framework Setup\\NDP\\v4.0", QString()), "deprecated");
    // Subkeys come from the section names below NDP. "v4" exists only through its deeper section
    // "v4\Full", yet it is listed. Each name keeps its letter case as written, so "V3.5" stays
    // upper-case.
    EXPECT_EQ(ReadMachineRegistrySubKeys("Software\\Microsoft\\NET Framework Setup\\NDP"),
              (QStringList{"v2.0.50727", "V3.5", "v4", "v4.0"}))
        << "sorted without case; a deeper key implies its parent";
    EXPECT_TRUE(MachineRegistryKeyExists("Software\\Microsoft\\NET Framework Setup\\NDP"));
    // A key name cut off in the middle of a component does not match, although it is a prefix of
    // existing sections.
    EXPECT_FALSE(MachineRegistryKeyExists("Software\\Microsoft\\NET Framework Setup\\ND"));
}

TEST_F(MachineRegistryTest, ValuesOfAnotherTypeRaise)
{
    // The prefixes dword:, qword:, hex:, hex(7): and Hex(2): mark a typed value, and their letter
    // case is ignored. "dwordish" has no colon, so it is read as a plain string.
    WriteBytes(file, "[Software\\Microsoft\\Internet Explorer]\n"
                     "Version=dword:0000000b\nA=qword:00\nB=hex:01,02\nC=hex(7):41,00,00,00\nD=Hex(2):41\nE=dwordish\n");
    for (const char *name : {"Version", "A", "B", "C", "D"}) {
        try {
            ReadMachineRegistryString(kIE, QString::fromLatin1(name));
            ADD_FAILURE() << name << " did not raise";
        } catch (const HVException &e) {
            EXPECT_EQ(e.WideMessage(), "Invalid data type for '" + QString::fromLatin1(name) + "'");
        }
    }
    EXPECT_EQ(ReadMachineRegistryString(kIE, "E"), "dwordish");
}

TEST_F(MachineRegistryTest, AFileThatCannotBeReadRaisesInsteadOfAnsweringDefaults)
{
    // A folder at the file's path makes the path exist but not readable as a file. The read must
    // then raise, not fall back to the built-in answers.
    QDir().mkpath(file);
    EXPECT_THROW(ReadMachineRegistryString(kIE, "Version"), HVException);
}

TEST_F(MachineRegistryTest, TheDefaultLocationServesWithoutConfiguration)
{
    // With the variable unset for this scope, the file name falls back to a fixed path.
    const EnvGuard unset("QX_MACHINE_REGISTRY", QByteArray());
    EXPECT_EQ(MachineRegistryFileName(), "/etc/Halvren/machine-registry.ini");
}

} // namespace
