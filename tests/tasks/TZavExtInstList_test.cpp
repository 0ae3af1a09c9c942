// The installer catalogue: entries read from a configuration document, command lines,
// placeholders and conditions.
#include "tasks/TZavExtInstList.h"

#include "platform/process/CommandLine.h"
#include "tasks/InstallerCatalogueFixture.h"
#include "tasks/InstallerVariables.h"
#include "tasks/TZavExtInstall.h"


using namespace testsupport;

namespace {

// Both guards point the per-user configuration folder and the machine registry into the temporary
// folder. That folder is declared first, so it exists when the guards are initialised.
class CatalogueTest : public ::testing::Test
{
protected:
    TempFolder folder;
    EnvGuard configHome{"XDG_CONFIG_HOME", QFile::encodeName(folder.File("xdg"))};
    EnvGuard registry{"QX_MACHINE_REGISTRY", QFile::encodeName(folder.File("machine-registry.ini"))};
    QString document = folder.File("Zav.hvk");
    TZavConfigExe config;
    TZavExtInstList catalogue;

    // The ASSERT ends only this helper, so a test calling it continues after a failed load.
    void Load()
    {
        ASSERT_TRUE(config.LoadFromFile(document, false));
        catalogue.LoadFromConfig(config);
    }
};

TEST_F(CatalogueTest, EntriesAreReadWithTheirDefaults)
{
    InstallerSpec full;
    full.installExe = "setup\\setup.exe";
    full.names = {{"DE", "Einrichtung"}, {"EN", "Setup"}};
    full.strings = {{"NeedIEVer", "6.0"}, {"NeedDotNetVer", "4.5"}, {"NeedJavaVer", "1.8"}, {"NeedBSVer", "Windows 7"}};
    full.flags = {{"NeedAdmin", true}, {"NeedReboot", true}, {"CopyInstToTemp", true}, {"NoSkip", false}};
    // The middle row has no Value and is dropped. The third row's condition is kept as stored.
    full.params = {{"/S", "", "after", ""}, {"", "[InstallFolder]", "", ""}, {"/D=", "[InstallFolder]", "", "SELECTMODE=VOLL"}};
    // An entry with nothing set besides an absolute program path shows the defaults.
    WriteInstallerCatalogue(document, {full, InstallerSpec{"/abs/x.sh", {}, {}, {}, {}, {}}});
    Load();

    ASSERT_EQ(catalogue.Count(), 2);
    const TZavExtInstall &a = *catalogue.Items(0);
    EXPECT_EQ(a.InstallExe, "setup\\setup.exe") << "as stored";
    // The stored relative path is resolved against the document's folder.
    EXPECT_TRUE(a.InstallExePath.startsWith(folder.Path())) << "made absolute: " << a.InstallExePath.toStdString();
    EXPECT_EQ(a.InstName.GetText("EN"), "Setup");
    EXPECT_EQ(a.InstName.GetText("DE"), "Einrichtung");
    EXPECT_EQ(a.NeedIEVer, "6.0");
    EXPECT_EQ(a.NeedDotNetVer, "4.5");
    EXPECT_EQ(a.NeedJavaVer, "1.8");
    EXPECT_EQ(a.NeedBSVer, "Windows 7");
    EXPECT_TRUE(a.NeedAdmin && a.NeedReboot && a.CopyInstToTemp);
    EXPECT_FALSE(a.NoSkip);
    ASSERT_EQ(a.ParamCount(), 2) << "a row without Value is dropped";
    QString value, variable, postValue, condition;
    ASSERT_TRUE(a.GetParam(0, value, variable, postValue, condition));
    EXPECT_EQ(QStringList({value, variable, postValue, condition}), QStringList({"/S", "", "after", ""}));
    // Index 2 lies past the two kept rows, so GetParam returns false.
    EXPECT_FALSE(a.GetParam(2, value, variable, postValue, condition));

    const TZavExtInstall &b = *catalogue.Items(1);
    EXPECT_EQ(b.InstallExePath, "/abs/x.sh");
    // The defaults are IE "4.0", system "Win98", and no .NET or Java version. NoSkip is true while
    // the other flags are false.
    EXPECT_EQ(b.NeedIEVer, "4.0");
    EXPECT_EQ(b.NeedBSVer, "Win98");
    EXPECT_EQ(b.NeedDotNetVer, "");
    EXPECT_EQ(b.NeedJavaVer, "");
    EXPECT_TRUE(b.NoSkip);
    EXPECT_FALSE(b.NeedAdmin || b.NeedReboot || b.CopyInstToTemp);
    EXPECT_EQ(b.InstName.Count(), 0);
    EXPECT_EQ(b.ParamCount(), 0);
}

TEST_F(CatalogueTest, CountsThatDoNotMatchTheStoredEntries)
{
    // The last field gives each entry a Params count of 2147483647 over one stored row.
    const InstallerSpec entry{"a.sh", {}, {}, {}, {{"/x", "", "", ""}}, 2147483647};
    struct Case {
        const char *name;
        std::optional<int> count;
        int entries;
    };
    // Count acts as an upper bound on the stored entries: 5 over 2 stored gives 2, 1 gives 1, and
    // zero or a negative number gives none.
    const Case cases[] = {
        {"Larger", 5, 2},          // the stored ones; the rest would all be empty defaults
        {"Negative", -1, 0},
        {"Zero", 0, 0},
        {"Largest", 2147483647, 2},
        {"Smaller", 1, 1},
    };
    for (const Case &c : cases) {
        WriteInstallerCatalogue(document, {entry, entry}, c.count);
        Load();
        EXPECT_EQ(catalogue.Count(), c.entries) << c.name;
        // Each entry keeps its one stored row despite its huge row count.
        for (int i = 0; i < catalogue.Count(); ++i)
            EXPECT_EQ(catalogue.Items(i)->ParamCount(), 1) << c.name << ": a huge row count reads the stored rows";
    }

    // Without any Count: an empty catalogue.
    WriteBytes(document, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN><INSTALL><ExtInstaller>"
                         "<Install0><InstallExe>sa.sh</InstallExe></Install0></ExtInstaller></INSTALL></HALVREN>\r\n");
    // Install0 exists, but without a Count the catalogue stays empty.
    Load();
    EXPECT_EQ(catalogue.Count(), 0);
}

TEST_F(CatalogueTest, TheHighestCountsAndNumbersCostOnlyTheEntriesThatExist)
{
    // Counts of 2147483647 and entries numbered 2147483646: reading every number up to
    // them would never end.
    const InstallerSpec first{"a.sh", {}, {}, {}, {{"/x", "", "", ""}}, 2147483647};
    // The catalogue Count is the largest int. Entries and rows are found by the numbers actually
    // stored, not by counting up to it.
    WriteInstallerCatalogue(document, {first}, 2147483647);
    {
        TZavConfigExe writer;
        ASSERT_TRUE(writer.LoadFromFile(document, false));
        writer.BeginUpdate();
        // Row number 2147483646 is the last one below the row count, so it becomes the entry's
        // second row.
        writer.WriteValue("INSTALL\\ExtInstaller\\Install0\\Params\\Param2147483646", "Value", "/y");
        writer.WriteString("INSTALL\\ExtInstaller\\Install2147483646\\InstallExe", "b.sh");
        // Numbers count from 0 to Count - 1: this one is beyond the list.
        writer.WriteString("INSTALL\\ExtInstaller\\Install2147483647\\InstallExe", "c.sh");
        writer.EndUpdate();
    }
    // Install0 and Install2147483646 become two entries in number order, and Install2147483647 is
    // left out.
    Load();
    ASSERT_EQ(catalogue.Count(), 2);
    EXPECT_EQ(catalogue.Items(0)->InstallExe, "a.sh");
    EXPECT_EQ(catalogue.Items(1)->InstallExe, "b.sh");
    ASSERT_EQ(catalogue.Items(0)->ParamCount(), 2);
    QString value, variable, postValue, condition;
    ASSERT_TRUE(catalogue.Items(0)->GetParam(1, value, variable, postValue, condition));
    EXPECT_EQ(value, "/y");
}

TEST_F(CatalogueTest, ANumberWithoutItsEntryGivesNoEntry)
{
    // Install0 and Install2 of Count 3: the missing Install1 would only be an entry
    // without a program.
    WriteInstallerCatalogue(document, {InstallerSpec{"a.sh", {}, {}, {}, {}, {}}, InstallerSpec{"gone.sh", {}, {}, {}, {}, {}},
                                       InstallerSpec{"c.sh", {}, {}, {}, {}, {}}});
    {
        TZavConfigExe writer;
        ASSERT_TRUE(writer.LoadFromFile(document, false));
        // The next load sees Install1 gone while Count still says 3.
        writer.DeleteKey("INSTALL\\ExtInstaller\\Install1");
    }
    Load();
    // The remaining entries are packed: c.sh sits at index 1, not 2.
    ASSERT_EQ(catalogue.Count(), 2);
    EXPECT_EQ(catalogue.Items(0)->InstallExe, "a.sh");
    EXPECT_EQ(catalogue.Items(1)->InstallExe, "c.sh");
}

TEST_F(CatalogueTest, ListOperationsIgnoreIndicesOutside)
{
    catalogue.Add(std::make_unique<TZavExtInstall>());
    catalogue.Add(std::make_unique<TZavExtInstall>());
    // Indices -1 and 2 lie outside the two entries, so both deletes do nothing and Items returns
    // nullptr for them.
    catalogue.Delete(-1);
    catalogue.Delete(2);
    EXPECT_EQ(catalogue.Count(), 2);
    EXPECT_EQ(catalogue.Items(2), nullptr);
    EXPECT_EQ(catalogue.Items(-1), nullptr);
    catalogue.Delete(0);
    EXPECT_EQ(catalogue.Count(), 1);
    catalogue.Clear();
    EXPECT_EQ(catalogue.Count(), 0);
}

TEST_F(CatalogueTest, CommandLinesFromParameterRows)
{
    const QString configurationFile = "/opt/my host/Zav.hvk";
    // Expansion uses this configuration file, so [InstallFolder] becomes "/opt/my host/", which
    // contains a blank.
    catalogue.SetOnExpandVariable([&](const QString &v) { return ExpandInstallerVariable(configurationFile, v); });
    catalogue.SetOnCheckCondition([](const QString &c) { return CheckInstallerCondition(c); });
    struct Case {
        const char *name;
        QList<QStringList> rows;
        QString commandLine;
    };
    // Each row is Value, Variable, PostValue, Condition. A kept row adds a blank and its Value,
    // then the expanded Variable directly after it. An empty condition or one holding
    // SELECTMODE=VOLL keeps the row. SELECTMODE=CD drops it, even beside VOLL, and the lower-case
    // form does not count. PostValue is never used, and quotes, blanks and percent signs stay as
    // written.
    const Case cases[] = {
        {"FolderWithBlankQuotedWithItsSeparator",
         {{"/S", "", "", ""}, {"/D=", "[InstallFolder]", "", "SELECTMODE=VOLL"}},
         " /S /D=\"/opt/my host/\""},
        {"ConditionCdLeftOut", {{"/A", "", "", "SELECTMODE=CD"}, {"/B", "", "", "x SELECTMODE=VOLL"}}, " /B"},
        {"BothModesLeftOut", {{"/A", "", "", "SELECTMODE=VOLL SELECTMODE=CD"}}, ""},
        {"OtherConditionLeftOut", {{"/A", "", "", "selectmode=voll"}}, ""},
        {"VariableWithoutPlaceholderAddsNothing", {{"/A=", "plain", "", ""}}, " /A="},
        {"LanguagePlaceholders", {{"/L=", "[INSTLANGUAGE]", "", ""}, {"-lang:", "x[INSTLANGUAGE]y", "", ""}}, " /L=EN -lang:xENy"},
        {"PostValueIsNotUsed", {{"/A", "", "/POST", ""}}, " /A"},
        {"QuotesBlanksAndPercentAsWritten", {{"\"/A B\" %PATH%", "", "", ""}}, " \"/A B\" %PATH%"},
        {"QuotesBlanksAndPercentInEveryColumn",
         {{"/V=\"a %x%\"", "\"b %y%\" [INSTLANGUAGE]", "\"c %z%\"", "\"SELECTMODE=VOLL\" %w%"},
          {"/W", "\"%v%\"", "", "\"SELECTMODE=CD\""}},
         " /V=\"a %x%\"\"b %y%\" EN"},
    };
    for (const Case &c : cases) {
        TZavExtInstall entry;
        for (const QStringList &row : c.rows)
            entry.AddParam(row.at(0), row.at(1), row.at(2), row.at(3));
        EXPECT_EQ(catalogue.BuildCommandLine(entry), c.commandLine) << c.name;
    }
    // Splitting removes the quotes, so the folder with its blank stays one argument.
    EXPECT_EQ(SplitCommandLine(" /S /D=\"/opt/my host/\""), (QStringList{"/S", "/D=/opt/my host/"}));

    // With no callbacks set, even a plain row without a condition or variable gives an empty
    // command line.
    TZavExtInstList withoutCallbacks;
    TZavExtInstall entry;
    entry.AddParam("/S", "", "", "");
    EXPECT_EQ(withoutCallbacks.BuildCommandLine(entry), "");
}

TEST(ExpandInstallerVariable, PlaceholdersInTableOrder)
{
    TempFolder folder;
    const EnvGuard registry("QX_MACHINE_REGISTRY", QFile::encodeName(folder.File("machine-registry.ini")));
    // The double trailing separator shows that all trailing separators are cut, not just one.
    WriteBytes(folder.File("machine-registry.ini"),
               "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\nProgramFilesDir=/opt/programs//\n");
    QString configurationFile = "/srv/host/Zav.hvk";
    const QString language = QString::number(WindowsLanguageId(QLocale::system().name()));
    struct Case {
        const char *name;
        QString variable;
        QString expanded;
    };
    // Only placeholders are expanded: text without one gives an empty result, and letter case must
    // match. [INSTLANGUAGE] gives EN, [WLANGUAGE] the system locale's language number, and
    // [InstallFolder] the configuration file's folder with its separator. With two kinds present,
    // only [InstallFolder] is replaced.
    const Case cases[] = {
        {"NoPlaceholder", "plain text", ""},
        {"Language", "[WLANGUAGE]", language},
        {"InstallerLanguage", "x[INSTLANGUAGE]", "xEN"},
        {"ProgramFilesWithoutTrailingSeparators", "[ProgramFilesFolder]/app", "/opt/programs/app"},
        {"InstallFolderKeepsItsSeparator", "[InstallFolder]", "/srv/host/"},
        {"EveryOccurrence", "[INSTLANGUAGE]-[INSTLANGUAGE]", "EN-EN"},
        {"OnlyTheLaterPlaceholderCounts", "[INSTLANGUAGE] [InstallFolder]", "[INSTLANGUAGE] /srv/host/"},
        {"LetterCaseCounts", "[installfolder]", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandInstallerVariable(configurationFile, c.variable), c.expanded) << c.name;

    // Folders that would not stay one argument are quoted as a whole, so the split gives
    // back exactly the folder.
    const QStringList folders{"/srv/my host/", "/srv/a\"b/", "/srv/tab\there/", "/srv/x\\\" y\\/"};
    for (const QString &configFolder : folders) {
        configurationFile = configFolder + "Zav.hvk";
        const QString expanded = ExpandInstallerVariable(configurationFile, "/D=[InstallFolder]");
        EXPECT_EQ(SplitCommandLine(expanded), QStringList{"/D=" + configFolder}) << expanded.toStdString();
    }
    // A folder from the registry, written as Windows writes it.
    WriteBytes(folder.File("machine-registry.ini"),
               "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\nProgramFilesDir=C:\\Program Files\\\n");
    // Backslashes become slashes, the trailing one is cut, and the blank makes the whole folder
    // quoted.
    EXPECT_EQ(ExpandInstallerVariable(configurationFile, "[ProgramFilesFolder]"), "\"C:/Program Files\"");
}

TEST(WindowsLanguageId, CommonLocalesAndFallbacks)
{
    // The codeset after a dot is ignored. An unknown country falls back to its language's number,
    // so de_XX gives 1031 like de_DE. A hyphen works like an underscore, and "C", empty or unknown
    // locales give 1033.
    const struct {
        const char *locale;
        uint32_t id;
    } cases[] = {
        {"de_DE", 1031}, {"de_DE.UTF-8", 1031}, {"de_AT", 3079}, {"de_XX", 1031}, {"en_US", 1033},
        {"en_GB", 2057}, {"fr_FR", 1036}, {"it_IT", 1040}, {"es_ES", 3082}, {"nl_NL", 1043},
        {"pl_PL", 1045}, {"ja_JP", 1041}, {"zh_CN", 2052}, {"fr-CH", 4108}, {"C", 1033}, {"", 1033},
        {"xx_YY", 1033},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindowsLanguageId(QString::fromLatin1(c.locale)), c.id) << c.locale;
}

} // namespace
