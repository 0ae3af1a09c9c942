/*
 * Tests THVLPluginManager, which scans its Folder for lang_XX files with the current extension,
 * reads their string sections and answers lookups by language code and entry number. German texts
 * map keys to entry numbers. The fixture copies prebuilt test plugins into a temporary folder with
 * a fixed mode, collects every OnLoadError message, and on teardown unregisters the manager and
 * resets the language, because some tests register it with the global translation functions. The
 * cases cover fallback to English, reports for broken, truncated and damaged files, the ownership
 * rule under root, custom .cut files, the extension setting, events, and the shipped plugins.
 */
#include "common/HVException.h"
#include "platform/system/SystemFileSystem.h"
#include "platform/system/SystemLibrary.h"
#include "text/translation/THVLPlugin.h"
#include "text/translation/THVLPluginManager.h"
#include "text/translation/Translation.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

using testsupport::TempFolder;

namespace {

// The directory comes from the QX_TEST_PLUGIN_DIR build macro. The test plugins carry the ".DLL"
// suffix there too.
QString TestPlugin(const QString &name)
{
    return QStringLiteral(QX_TEST_PLUGIN_DIR "/") + name + QStringLiteral(".DLL");
}

// The section header of the named section in a 64-bit ELF file's bytes.
Elf64_Shdr *FindSectionHeader(QByteArray &bytes, const char *name)
{
    // The bytes must hold a complete 64-bit ELF file, because e_shoff, e_shstrndx and each sh_name
    // are used as offsets into the buffer as they stand.
    auto *header = reinterpret_cast<Elf64_Ehdr *>(bytes.data());
    auto *sections = reinterpret_cast<Elf64_Shdr *>(bytes.data() + header->e_shoff);
    // names points at the section-name string table, and each section's sh_name is an offset into
    // it.
    const char *names = bytes.constData() + sections[header->e_shstrndx].sh_offset;
    for (int i = 0; i < header->e_shnum; ++i)
        if (qstrcmp(names + sections[i].sh_name, name) == 0)
            return &sections[i];
    // Returns nullptr when no section has the name; the caller asserts on that.
    return nullptr;
}

// This is mode 0644: neither group nor others may write, which is the condition the root-only rule
// checks.
const QFileDevice::Permissions kLibraryMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

class PluginManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // LoadPlugins scans only Folder, so it must be set before any load.
        manager.Folder = folder.Path();
        // Errors are collected rather than raised, so tests can count and match the messages after
        // LoadPlugins returns.
        manager.OnLoadError = [this](const QString &message) { errors.append(message); };
    }
    void TearDown() override
    {
        // The fixture's manager is destroyed after TearDown, so the global registration must be
        // cleared first, or it would refer to a destroyed object.
        RegisterLanguagePluginManager(nullptr);
        SetLanguage(QStringLiteral("DE"));
    }

    // Puts a test plugin into the program folder under the given name.
    // Its mode is set, not left to the umask: as root a library writable by others is refused.
    void Install(const QString &plugin, const QString &asName)
    {
        ASSERT_TRUE(QFile::copy(TestPlugin(plugin), folder.File(asName))) << plugin.toStdString();
        ASSERT_TRUE(QFile::setPermissions(folder.File(asName), kLibraryMode));
    }
    void InstallGermanAndEnglish()
    {
        Install(QStringLiteral("de"), QStringLiteral("lang_de.DLL"));
        Install(QStringLiteral("en"), QStringLiteral("lang_en.DLL"));
    }
    void WriteCustom(const QString &name, const QByteArray &bytes)
    {
        // The name is the plugin's base name with ".cut", e.g. "lang_en.cut".
        testsupport::WriteBytes(folder.File(QStringLiteral("TRANSLATIONS_CUSTOM/") + name), bytes);
    }
    // The language codes of the libraries in the order the file system lists them.
    QStringList ListedCodes()
    {
        QList<SystemFolderEntry> entries;
        SystemListFolder(folder.Path(), entries);
        QStringList codes;
        for (const SystemFolderEntry &entry : entries)
            if (entry.name.startsWith(QLatin1String("lang_")))
                codes.append(entry.name.mid(5, 2).toUpper());
        return codes;
    }

    TempFolder folder;
    THVLPluginManager manager;
    QStringList errors;
};

} // namespace

TEST_F(PluginManagerTest, GermanAndEnglishOfOneSet)
{
    InstallGermanAndEnglish();
    manager.LoadPlugins();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // GetLanguageCodes joins the codes with commas in listing order, not sorted, so the expected
    // value is built from the same listing.
    EXPECT_EQ(manager.GetLanguageCodes(), ListedCodes().join(QLatin1Char(',')));
    ASSERT_EQ(manager.Count(), 2);

    // Entry numbers come from the German plugin: "Nein" is 2, and the same number then indexes the
    // English texts.
    EXPECT_EQ(manager.FindEntry(QStringLiteral("EN"), QStringLiteral("Nein")), 2);
    EXPECT_EQ(manager.GetText(QStringLiteral("EN"), 2), QStringLiteral("No"));
    EXPECT_EQ(manager.GetText(QStringLiteral("en"), 2), QStringLiteral("No")) << "codes compare without case";
    EXPECT_EQ(manager.GetText(QStringLiteral("DE"), 2), QStringLiteral("Nein"));
    // The highest entry number of a loaded language; 0 for a language with no plugin.
    EXPECT_EQ(manager.GetMaxEntry(QStringLiteral("DE")), 4);
    EXPECT_EQ(manager.GetMaxEntry(QStringLiteral("FR")), 0);

    QStringList descriptions;
    manager.GetLanguageDescriptions(descriptions);
    // Each description is code, name, a number and the file name, separated by "|". The file name
    // appears in lower case, although the file was installed as "lang_de.DLL".
    EXPECT_TRUE(descriptions.contains(QStringLiteral("DE|Deutsch|1031|lang_de.dll"))) << descriptions.join(' ').toStdString();
    const THVLPlugin &first = manager.GetPlugin(0);
    EXPECT_EQ(first.Author(), QStringLiteral("Test author"));
    EXPECT_EQ(first.FileVersion(), QStringLiteral("2.0.0.0"));
}

TEST_F(PluginManagerTest, TextFallbacks)
{
    InstallGermanAndEnglish();
    Install(QStringLiteral("fr"), QStringLiteral("lang_fr.DLL"));
    manager.LoadPlugins();
    const struct {
        const char *name;
        QString language;
        int entry;
        QString expected;
    } cases[] = {
        {"own text", QStringLiteral("FR"), 1, QStringLiteral("Oui")},
        {"missing in French: English", QStringLiteral("FR"), 2, QStringLiteral("No")},
        {"missing in French and English", QStringLiteral("FR"), 3, QStringLiteral("FR?")},
        {"no such plugin: English", QStringLiteral("XX"), 1, QStringLiteral("Yes")},
        {"no such plugin, no English text", QStringLiteral("XX"), 3, QStringLiteral("XX??")},
        {"empty language: English", QString(), 2, QStringLiteral("No")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(manager.GetText(c.language, c.entry), c.expected) << c.name;
    // GetTextRaw skips the English step: a missing FR text gives "FR?", and an unknown language
    // gives an empty string.
    EXPECT_EQ(manager.GetTextRaw(QStringLiteral("FR"), 2), QStringLiteral("FR?"));
    EXPECT_EQ(manager.GetTextRaw(QStringLiteral("XX"), 1), QString());

    // The same through the translation of marked texts.
    RegisterLanguagePluginManager(&manager);
    // Registering loaded the plugins again, and the count is still 3, not 6.
    EXPECT_EQ(manager.Count(), 3) << "loading again starts over";
    SetLanguage(QStringLiteral("FR"));
    // A "!!" prefix marks a German key. It is looked up through the German plugin, and the entry's
    // text in the current language is returned.
    EXPECT_EQ(TranslateText("!!Ja"), QStringLiteral("Oui"));
    EXPECT_EQ(TranslateText("!!Doppelt"), QStringLiteral("Twice")) << "the higher of two numbers, in English";
    // A key the German plugin lacks comes back unchanged, without its marker.
    EXPECT_EQ(TranslateText("!!Unbekannt"), QStringLiteral("Unbekannt"));
    EXPECT_EQ(TranslateText("Abbrechen"), QStringLiteral("Abbrechen"));
}

TEST_F(PluginManagerTest, SameGermanTextUnderTwoNumbersGivesTheHigher)
{
    InstallGermanAndEnglish();
    manager.LoadPlugins();
    // An empty language searches the German texts. "Doppelt" sits under two numbers, and the
    // answer is 4, the highest entry.
    EXPECT_EQ(manager.FindEntry(QString(), QStringLiteral("Doppelt")), 4);
    // -1 means no entry has that exact key.
    EXPECT_EQ(manager.FindEntry(QString(), QStringLiteral("doppelt")), -1) << "keys are exact";
}

TEST_F(PluginManagerTest, PluginOfAnotherVersionIsIgnoredSilently)
{
    InstallGermanAndEnglish();
    // This file takes the French plugin's name but differs in version. It is dropped without an
    // OnLoadError, and FR lookups fall back to English.
    Install(QStringLiteral("fr_other_version"), QStringLiteral("lang_fr.DLL"));
    manager.LoadPlugins();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(manager.HasLanguage(QStringLiteral("FR")));
    EXPECT_EQ(manager.GetText(QStringLiteral("FR"), 1), QStringLiteral("Yes"));
}

TEST_F(PluginManagerTest, BrokenLibrariesAreReportedAndSkipped)
{
    InstallGermanAndEnglish();
    // Four kinds of bad file: a library without the expected export, bytes that are no library, a
    // symbolic link to a good plugin, and an empty file. The folder named like a plugin is added
    // for the direct load at the end.
    Install(QStringLiteral("without_export"), QStringLiteral("lang_nl.DLL"));
    testsupport::WriteBytes(folder.File(QStringLiteral("lang_xx.DLL")), "MZ this is no library");
    ASSERT_TRUE(QFile::link(folder.File(QStringLiteral("lang_de.DLL")), folder.File(QStringLiteral("lang_ln.DLL"))));
    ASSERT_TRUE(QDir(folder.Path()).mkdir(QStringLiteral("lang_dir.DLL")));
    testsupport::WriteBytes(folder.File(QStringLiteral("lang_empty.DLL")), QByteArray());

    manager.LoadPlugins();
    EXPECT_EQ(manager.Count(), 2) << "the good ones load";
    const QString all = errors.join(QLatin1Char('\n'));
    // One report for each of the four bad files; the folder named lang_dir.DLL produces no report
    // during the scan.
    EXPECT_EQ(errors.size(), 4) << all.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Error loading Plugin-Data \"lang_nl.DLL\""))) << all.toStdString();
    // "Plugin-Data" marks the library without the export. "Plug-In" marks a file that did not load
    // as a library, and its message ends with an ErrorCode in hexadecimal.
    for (const char *expected : {"Error loading Plug-In \"lang_xx.DLL\", \nMessage: ", "ErrorCode = 0x000000C1",
                                 "Error loading Plug-In \"lang_ln.DLL\", \n", "ErrorCode = 0x00000781",
                                 "Error loading Plug-In \"lang_empty.DLL\""})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << "\n" << all.toStdString();

    // Loading a folder by name says why.
    try {
        // Loading by name raises instead of going through OnLoadError.
        manager.LoadPlugin(QStringLiteral("lang_dir.DLL"));
        ADD_FAILURE() << "a folder loaded";
    } catch (const HVException &e) {
        EXPECT_TRUE(e.WideMessage().endsWith(QStringLiteral("ErrorCode = 0x00000005"))) << e.what();
    }
}

TEST_F(PluginManagerTest, DamagedStringSectionsAreRefused)
{
    // Patches a copy of the German plugin's string section header.
    auto patched = [&](const QString &name, auto patch) {
        QByteArray bytes = testsupport::ReadBytes(TestPlugin(QStringLiteral("de")));
        Elf64_Shdr *section = FindSectionHeader(bytes, ".hvlstrings");
        ASSERT_NE(section, nullptr);
        patch(*section);
        testsupport::WriteBytes(folder.File(name), bytes);
    };
    patched(QStringLiteral("lang_a1.DLL"), [](Elf64_Shdr &s) { s.sh_size = 1ull << 40; });      // oversized claim
    // 200 << 20 is 209,715,200 bytes, well below the 1 << 40 of the first copy.
    patched(QStringLiteral("lang_a2.DLL"), [](Elf64_Shdr &s) { s.sh_size = 200 << 20; });       // above the limit
    patched(QStringLiteral("lang_a3.DLL"), [](Elf64_Shdr &s) { s.sh_offset = 1ull << 40; });    // outside the file
    // The section claims three bytes fewer than it holds, so its last text loses its end.
    patched(QStringLiteral("lang_a4.DLL"), [](Elf64_Shdr &s) { s.sh_size -= 3; });              // cut short
    // Prebuilt plugins with an entry number of 70000 and with a text that has no terminator.
    Install(QStringLiteral("number_out_of_range"), QStringLiteral("lang_a5.DLL"));
    Install(QStringLiteral("text_without_terminator"), QStringLiteral("lang_a6.DLL"));

    manager.LoadPlugins();
    // Every copy is refused, each with a "Plugin-Data" report naming its lang_a file, and the
    // German original is never installed, so nothing loads.
    EXPECT_EQ(manager.Count(), 0);
    ASSERT_EQ(errors.size(), 6) << errors.join(QLatin1Char('\n')).toStdString();
    for (const QString &error : errors)
        EXPECT_TRUE(error.startsWith(QStringLiteral("Error loading Plugin-Data \"lang_a"))) << error.toStdString();
    EXPECT_TRUE(errors.join(QLatin1Char('\n')).contains(QStringLiteral("entry number 70000 out of range")));
}

TEST_F(PluginManagerTest, PluginsCutShortAreReportedAndSkipped)
{
    // A staging copy that ran out of disk space: the loader would map the missing part
    // and the process would die of SIGBUS. The shipped English plugin, cut at sizes seen
    // in the field and at the edges of its headers.
    const QByteArray whole = testsupport::ReadBytes(QStringLiteral(QX_BIN_DIR "/lang_en.DLL"));
    // The header is read from this buffer below, and the cut sizes must lie inside the file.
    ASSERT_GT(whole.size(), 8192);
    const auto *header = reinterpret_cast<const Elf64_Ehdr *>(whole.constData());
    // 63 is one byte short of the 64-byte ELF header. e_shoff + 1 keeps only the first byte of the
    // section header table, and size - 1 drops the last byte.
    QList<qsizetype> sizes = {0, 63, 1000, 4096, 7744, qsizetype(header->e_shoff) + 1, whole.size() - 1};
    Install(QStringLiteral("de"), QStringLiteral("lang_de.DLL"));
    QStringList names;
    for (qsizetype size : sizes) {
        // Each name carries its size, e.g. "lang_c4096.DLL".
        const QString name = QStringLiteral("lang_c%1.DLL").arg(size);
        testsupport::WriteBytes(folder.File(name), whole.left(size));
        names.append(name);
    }

    manager.LoadPlugins();
    EXPECT_EQ(manager.GetLanguageCodes(), QStringLiteral("DE")) << "the whole plugin still loads";
    const QString all = errors.join(QLatin1Char('\n'));
    // One report per cut file, all of the "Plug-In" kind with the same ErrorCode.
    ASSERT_EQ(errors.size(), names.size()) << all.toStdString();
    for (const QString &name : names)
        EXPECT_TRUE(all.contains(QStringLiteral("Error loading Plug-In \"") + name + QStringLiteral("\", \nMessage: ")))
            << name.toStdString() << "\n" << all.toStdString();
    EXPECT_EQ(errors.filter(QStringLiteral("ErrorCode = 0x000000C1")).size(), names.size()) << all.toStdString();
}

TEST_F(PluginManagerTest, AsRootOnlyPluginsOfRootThatNobodyElseMayWriteAreLoaded)
{
    // Changing a file's owner to another uid needs root.
    QX_REQUIRE_ROOT("the rule binds root runs only");
    InstallGermanAndEnglish();
    // lang_fr is owned by root and writable only by its owner, so it loads. f1 has another owner,
    // f2 is writable by the group, and f3 is writable by others.
    const struct {
        const char *name;
        uid_t owner;
        mode_t mode;
        const char *why; // in the report; empty: loaded
    } cases[] = {
        {"lang_fr.DLL", 0, 0755, ""},
        {"lang_f1.DLL", 65534, 0644, "owned by uid 65534 with mode 0644"},
        {"lang_f2.DLL", 0, 0664, "owned by uid 0 with mode 0664"},
        {"lang_f3.DLL", 0, 0646, "owned by uid 0 with mode 0646"},
    };
    for (const auto &c : cases) {
        Install(QStringLiteral("fr"), QString::fromLatin1(c.name));
        const QByteArray path = QFile::encodeName(folder.File(QString::fromLatin1(c.name)));
        // Owner and group are both set to the case's uid.
        ASSERT_EQ(::chown(path.constData(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
    }

    manager.LoadPlugins();
    EXPECT_EQ(manager.Count(), 3) << "German, English and the French plugin of root";
    EXPECT_TRUE(manager.HasLanguage(QStringLiteral("FR")));
    const QString all = errors.join(QLatin1Char('\n'));
    // One report for each refused file. Each names the owner's uid and the octal mode, and ends
    // with the same ErrorCode as a folder loaded by name.
    EXPECT_EQ(errors.size(), 3) << all.toStdString();
    for (const auto &c : cases) {
        if (!*c.why)
            continue;
        // The filter matches the file name inside the report text.
        const QStringList reports = errors.filter(QString::fromLatin1(c.name));
        ASSERT_EQ(reports.size(), 1) << c.name << "\n" << all.toStdString();
        EXPECT_TRUE(reports[0].contains(QString::fromLatin1(c.why))) << reports[0].toStdString();
        EXPECT_TRUE(reports[0].endsWith(QStringLiteral("ErrorCode = 0x00000005"))) << reports[0].toStdString();
    }
}

TEST_F(PluginManagerTest, NoPluginCodeStaysLoaded)
{
    InstallGermanAndEnglish();
    manager.LoadPlugins();
    ASSERT_EQ(manager.Count(), 2);
    // After loading, neither library stays mapped into the process, yet its texts still answer.
    for (const QString &name : {QStringLiteral("lang_de.DLL"), QStringLiteral("lang_en.DLL")})
        EXPECT_FALSE(SystemLibrary::IsMapped(folder.File(name))) << name.toStdString();
    EXPECT_EQ(manager.GetText(QStringLiteral("EN"), 1), QStringLiteral("Yes")) << "texts are read as data";
}

TEST_F(PluginManagerTest, OffsetDoublesForLargeGermanPlugins)
{
    // A German plugin with entries numbered up to 4000.
    Install(QStringLiteral("many_entries"), QStringLiteral("lang_de.DLL"));
    manager.LoadPlugins();
    EXPECT_EQ(manager.FindEntry(QString(), QStringLiteral("Eins")), 1);
    EXPECT_EQ(manager.FindEntry(QString(), QStringLiteral("Viertausend")), 4000);
    EXPECT_EQ(manager.FindEntry(QString(), QStringLiteral("Falsch")), -1);
    // Offset reads 8000 after the searches, and a further search leaves it unchanged.
    EXPECT_EQ(manager.Offset, 8000);
    manager.FindEntry(QString(), QStringLiteral("Eins"));
    EXPECT_EQ(manager.Offset, 8000) << "doubled once per build";
}

TEST_F(PluginManagerTest, WithoutGermanPluginNoEntryIsFound)
{
    Install(QStringLiteral("en"), QStringLiteral("lang_en.DLL"));
    manager.LoadPlugins();
    // With no German plugin no key maps to a number, so a marked text comes back as its bare key.
    EXPECT_EQ(manager.FindEntry(QString(), QStringLiteral("Ja")), -1);
    RegisterLanguagePluginManager(&manager);
    SetLanguage(QStringLiteral("EN"));
    EXPECT_EQ(TranslateText("!!Ja"), QStringLiteral("Ja"));
}

TEST_F(PluginManagerTest, CustomTranslations)
{
    // Each line of a .cut file is German key, TAB, replacement. A first line "#Version x" must
    // equal the plugin's file version, or the whole file is ignored, while "# Version" with a
    // blank is an ordinary comment. "<empty>" stands for one blank. Lines without a TAB are
    // skipped, and a later line for the same key replaces an earlier one. A file with the UTF-16
    // mark is read as UTF-16, and one without it as Windows-1252.
    const struct {
        const char *name;
        QByteArray file;
        QString expectedYes; // English text of "Ja"
        QString expectedNo;  // English text of "Nein"
    } cases[] = {
        {"without version line", "Ja\tYep\n", QStringLiteral("Yep"), QStringLiteral("No")},
        {"matching version", "#Version 2.0.0.0\nJa\tYep\n", QStringLiteral("Yep"), QStringLiteral("No")},
        {"other version", "#Version 9.9\nJa\tYep\n", QStringLiteral("Yes"), QStringLiteral("No")},
        {"comment with blank is no version", "# Version 9.9\nJa\tYep\n", QStringLiteral("Yep"), QStringLiteral("No")},
        {"<empty> is one blank", "Nein\t<empty>\n", QStringLiteral("Yes"), QStringLiteral(" ")},
        {"line without TAB", "Ja=Yep\n\n# comment\n", QStringLiteral("Yes"), QStringLiteral("No")},
        {"later line wins", "Ja\tOne\r\nJa\tTwo\r\n", QStringLiteral("Two"), QStringLiteral("No")},
        {"UTF-16 with mark", QByteArray("\xFF\xFE") + testsupport::Utf16(QStringLiteral("Ja\tJä\n"), false),
         QStringLiteral("Jä"), QStringLiteral("No")},
        {"Windows-1252 bytes", "Ja\tJ\xE4\n", QStringLiteral("Jä"), QStringLiteral("No")},
    };
    InstallGermanAndEnglish();
    for (const auto &c : cases) {
        // Each case overwrites the same file and loads into a new manager, so no text is carried
        // over from the case before.
        WriteCustom(QStringLiteral("lang_en.cut"), c.file);
        THVLPluginManager fresh;
        fresh.Folder = folder.Path();
        fresh.LoadPlugins();
        // Entries are found by German key, so the check does not depend on their numbers.
        EXPECT_EQ(fresh.GetText(QStringLiteral("EN"), fresh.FindEntry(QString(), QStringLiteral("Ja"))), c.expectedYes)
            << c.name;
        EXPECT_EQ(fresh.GetText(QStringLiteral("EN"), fresh.FindEntry(QString(), QStringLiteral("Nein"))), c.expectedNo)
            << c.name;
    }
}

TEST_F(PluginManagerTest, HugeCustomFilesLoad)
{
    InstallGermanAndEnglish();
    QByteArray lines;
    lines.reserve(16 << 20);
    for (int i = 0; i < 1000000; ++i)
        lines += "Text " + QByteArray::number(i) + "\tReplacement\n";
    // One replacement of 10 MiB after a million short lines.
    lines += "Ja\t" + QByteArray(10 << 20, 'y') + "\n";
    WriteCustom(QStringLiteral("lang_en.cut"), lines);
    manager.LoadPlugins();
    ASSERT_TRUE(manager.HasLanguage(QStringLiteral("EN")));
    const QString yes = manager.GetText(QStringLiteral("EN"), manager.FindEntry(QString(), QStringLiteral("Ja")));
    EXPECT_EQ(yes.size(), 10 << 20);
    // The sum spans both plugins because index order follows the listing: a million "Text" lines
    // plus "Ja" is 1,000,001.
    EXPECT_EQ(manager.GetPlugin(0).CustomTranslations().Count() + manager.GetPlugin(1).CustomTranslations().Count(),
              1000001);
}

TEST_F(PluginManagerTest, ExtensionRules)
{
    // "DLLX" has four characters and the empty string none, so both are refused and the extension
    // stays "DLL".
    for (const QString &bad : {QStringLiteral("DLLX"), QString()}) {
        try {
            manager.SetExtension(bad);
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const HVException &e) {
            EXPECT_EQ(e.WideMessage(), QStringLiteral("Extension must be between 1 and 3 characters"));
        }
        EXPECT_EQ(manager.Extension(), QStringLiteral("DLL"));
    }
    // After the switch only lang_de.so matches, so the DLL files are not loaded and DE is the only
    // code.
    Install(QStringLiteral("de"), QStringLiteral("lang_de.so"));
    InstallGermanAndEnglish();
    manager.SetExtension(QStringLiteral("so"));
    manager.LoadPlugins();
    EXPECT_EQ(manager.GetLanguageCodes(), QStringLiteral("DE"));
}

TEST_F(PluginManagerTest, EventsAndIndexErrors)
{
    InstallGermanAndEnglish();
    QStringList events;
    manager.OnBeforeLoading = [&](THVLPluginManager &) { events.append(QStringLiteral("before all")); };
    manager.OnAfterLoading = [&](THVLPluginManager &) { events.append(QStringLiteral("after all")); };
    // allow arrives true. Vetoing lang_en.DLL skips it without an OnAfterLoad call or an error
    // report.
    manager.OnBeforeLoad = [&](THVLPluginManager &, const QString &name, bool &allow) {
        EXPECT_TRUE(allow);
        allow = name != QLatin1String("lang_en.DLL");
    };
    manager.OnAfterLoad = [&](THVLPluginManager &, const QString &name) { events.append(name); };
    manager.LoadPlugins();
    EXPECT_EQ(events, QStringList({QStringLiteral("before all"), QStringLiteral("lang_de.DLL"), QStringLiteral("after all")}));
    EXPECT_EQ(manager.GetLanguageCodes(), QStringLiteral("DE"));

    // With one plugin loaded only index 0 is valid, so -1 and 1 both raise.
    for (int bad : {-1, 1}) {
        EXPECT_THROW(manager.GetPlugin(bad), HVException);
        EXPECT_THROW(manager.Delete(bad), HVException);
    }
    manager.Delete(0);
    EXPECT_EQ(manager.Count(), 0);
}

TEST(ShippedPlugins, TranslateEveryCatalogueText)
{
    THVLPluginManager manager;
    // Uses the shipped plugins from the build output folder.
    manager.Folder = QStringLiteral(QX_BIN_DIR);
    QStringList errors;
    manager.OnLoadError = [&](const QString &message) { errors.append(message); };
    manager.LoadPlugins();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(manager.HasLanguage(QStringLiteral("DE")) && manager.HasLanguage(QStringLiteral("EN")));

    QFile entries(QStringLiteral(QX_TEST_SOURCE_DIR "/../translations/entries.txt"));
    ASSERT_TRUE(entries.open(QIODevice::ReadOnly));
    int checked = 0;
    // Catalogue lines are entry number, TAB, German text with "\n" written as an escape. Empty
    // lines, including the one after the final newline, and lines starting with "#" are skipped.
    for (const QByteArray &line : entries.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int tab = line.indexOf('\t');
        const QString german = QString::fromUtf8(line.mid(tab + 1)).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        const int entry = manager.FindEntry(QString(), german);
        EXPECT_EQ(entry, line.left(tab).toInt()) << line.toStdString();
        EXPECT_FALSE(IsMissingTextAnswer(manager.GetText(QStringLiteral("EN"), entry), QStringLiteral("EN")))
            << "no English text for " << line.toStdString();
        ++checked;
    }
    // Makes sure the loop actually checked entries instead of passing on an empty catalogue.
    EXPECT_GT(checked, 30);
    EXPECT_EQ(manager.GetText(QStringLiteral("EN"), manager.FindEntry(QString(), QStringLiteral("Wollen Sie das Update abbrechen?"))),
              QStringLiteral("Do you want to cancel the update?"));
}
