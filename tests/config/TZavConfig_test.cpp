/*
 * Exercises TZavConfigExe through its public calls: reading before any file is loaded, loading and
 * reloading a file, recovering from a broken file, multi-language entries, viewer, documentation
 * and database language choice, and copying a key tree between two configurations. Each test owns
 * a temporary folder holding the configuration file, and the fixture resets the global language
 * afterwards. Error texts are compared in German, so every test relies on the language being DE
 * when it starts.
 */
#include "common/HVException.h"
#include "config/ConfigTestSupport.h"
#include "config/TZavConfigExe.h"
#include "support/TestSupport.h"
#include "text/registry/UserRegistry.h"
#include "text/translation/Translation.h"
#include "text/translation/TZavMultiSprache.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace configtest;

namespace {

class AccessTest : public ::testing::Test
{
protected:
    TempFolder folder;
    // Points XDG_CONFIG_HOME at a subfolder of the temporary folder for the fixture's lifetime, so
    // per-user values the code keeps there stay inside the test folder.
    EnvGuard configHome{"XDG_CONFIG_HOME", QFile::encodeName(folder.File(QStringLiteral("xdg")))};
    QString path = folder.File(QStringLiteral("Zav.hvk"));
    // LanguageChoice switches the global language; resetting it keeps the German error texts
    // expected by the other tests valid.
    void TearDown() override { SetLanguage(QStringLiteral("DE")); }
};

TEST_F(AccessTest, UnloadedThenLoadedWithFreshInstanceIds)
{
    TZavConfigExe config;
    EXPECT_EQ(ErrorOf([&] { config.ReadString(QStringLiteral("A"), QString()); }),
              QStringLiteral("Programmfehler: Dem Konfigurationsobjekt wurde noch keine Konfigurationsdatei zugewiesen"));
    // The test expects the per-user value TimeStampLogFile to be 1 already, after construction and
    // the failed read.
    EXPECT_EQ(ReadUserRegistryInteger(QStringLiteral("SOFTWARE\\Halvren\\Tarvik"), QStringLiteral("TimeStampLogFile"), 0), 1);

    // Loading a path that does not exist yet succeeds, creates the file and leaves every key
    // missing, so the default is returned.
    EXPECT_TRUE(config.LoadFromFile(path, false));
    EXPECT_EQ(config.ReadString(QStringLiteral("A"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_TRUE(QFileInfo::exists(path));
    const QString first = config.GetInstanceId();
    // The instance id is 32 upper-case hex digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(first).hasMatch()) << first.toStdString();
    // Each load hands out a new instance id, while GetInstanceIdAgain returns the current one
    // unchanged.
    EXPECT_TRUE(config.LoadFromFile(path, false));
    EXPECT_NE(config.GetInstanceId(), first);
    EXPECT_EQ(config.GetInstanceIdAgain(), config.GetInstanceId());

    // A failed load is swallowed and leaves the object unloaded.
    WriteBytes(path, "<?xml version=\"1.0\"?><HALVREN><A></B></HALVREN>");
    HookRecorder hooks;
    EXPECT_FALSE(config.LoadFromFile(path, false));
    EXPECT_FALSE(HookRecorder::errorLines.isEmpty()) << "the parse error is still shown";
    EXPECT_TRUE(ErrorOf([&] { config.ReadString(QStringLiteral("A"), QString()); }).startsWith(QStringLiteral("Programmfehler")));
    // An unusable file name raises an error rather than returning false like the malformed file
    // above.
    EXPECT_FALSE(ErrorOf([&] { config.LoadFromFile(QStringLiteral("x?.hvk"), false); }).isEmpty());
}

TEST_F(AccessTest, DirectCreationOfTheBaseClassIsReported)
{
    HookRecorder hooks;
    TZavConfig base(nullptr);
    // Constructing the base class directly reports exactly one message and leaves the object
    // unloaded.
    EXPECT_EQ(HookRecorder::messages, QStringList{QStringLiteral("TZavConfig darf nicht direkt erzeugt werden")});
    EXPECT_TRUE(ErrorOf([&] { base.ReadString(QStringLiteral("A"), QString()); }).startsWith(QStringLiteral("Programmfehler")));
    TZavConfigExe derived;
    // Creating the derived class adds no further message.
    EXPECT_EQ(HookRecorder::messages.size(), 1);
}

TEST_F(AccessTest, MultiLanguageTexts)
{
    TZavConfigExe config;
    ASSERT_TRUE(config.LoadFromFile(path, false));
    config.BeginUpdate();
    // HVSP=FILE marks the entry as a file name, so the DE text below is resolved against the
    // configuration file's folder.
    config.WriteValue(QStringLiteral("Inst\\Name"), QStringLiteral("HVSP"), QStringLiteral("FILE"));
    config.WriteString(QStringLiteral("Inst\\Name\\DE"), QStringLiteral("setup\\de.exe"));
    config.WriteStringList(QStringLiteral("VIEWER\\LANGUAGES"), {QStringLiteral("DE"), QStringLiteral("EN")});
    config.EndUpdate();

    TZavMultiSprache text;
    config.ReadMultiLanguage(QStringLiteral("Inst\\Name"), text, QStringLiteral("Standard"));
    EXPECT_TRUE(text.IsFile());
    // The relative backslash path comes back joined to the folder with forward slashes.
    EXPECT_EQ(text.GetText(QStringLiteral("DE")), folder.Path() + QStringLiteral("/setup/de.exe"));
    // EN has no subkey, so the given default is returned.
    EXPECT_EQ(text.GetText(QStringLiteral("EN")), QStringLiteral("Standard"));

    TZavMultiSprache names;
    names.SetText(QStringLiteral("DE"), QStringLiteral("Deutsch"));
    names.SetText(QStringLiteral("EN"), QStringLiteral("English"));
    config.WriteMultiLanguage(QStringLiteral("Inst\\Title"), names);
    names.SetText(QStringLiteral("EN"), QString());
    // Writing again with an empty EN text removes the EN subkey and keeps the entry typed ML.
    config.WriteMultiLanguage(QStringLiteral("Inst\\Title"), names);
    QStringList children;
    config.ReadSubKeys(QStringLiteral("Inst\\Title"), children);
    EXPECT_EQ(children, QStringList{QStringLiteral("DE")});
    EXPECT_EQ(config.ReadValue(QStringLiteral("Inst\\Title"), QStringLiteral("HVSP")), QStringLiteral("ML"));
    QStringList all;
    config.ReadAllMultiLanguageTexts(all, true);
    // Entries are formatted as key|language|text; the FILE-typed Inst\Name entry is not listed.
    EXPECT_EQ(all, QStringList{QStringLiteral("Inst\\Title|DE|Deutsch")});
}

TEST_F(AccessTest, LanguageChoice)
{
    TZavConfigExe config;
    ASSERT_TRUE(config.LoadFromFile(path, false));
    config.WriteString(QStringLiteral("USER\\ViewerSprache"), QStringLiteral("FR"));
    // The wanted viewer language is FR; when FR is missing, EN is chosen over the first entry, and
    // without EN the result is DE.
    const struct { QStringList list; const char *expected; } cases[] = {
        {{QStringLiteral("DE"), QStringLiteral("EN")}, "EN"},
        {{QStringLiteral("DE"), QStringLiteral("NL")}, "DE"},
        {{QStringLiteral("NL"), QStringLiteral("FR")}, "FR"},
    };
    for (const auto &c : cases) {
        config.WriteStringList(QStringLiteral("VIEWER\\LANGUAGES"), c.list);
        config.ApplyViewerLanguage();
        EXPECT_EQ(GetLanguage(), QString::fromLatin1(c.expected)) << c.list.join(QLatin1Char(',')).toStdString();
    }
    // With no database language list configured the result is the single entry DE.
    EXPECT_EQ(config.ReadLanguageList(zlkDatabase), QStringList{QStringLiteral("DE")});
    config.WriteString(QStringLiteral("USER\\DokuSprache"), QStringLiteral("IT"));
    config.WriteStringList(QStringLiteral("DATABASE\\Doku\\LANGUAGES"), {QStringLiteral("EN"), QStringLiteral("IT")});
    EXPECT_EQ(config.GetDocumentationLanguage(), QStringLiteral("IT"));
    EXPECT_EQ(config.GetDatabaseLanguage(), QStringLiteral("DE"));

    // Tool mode: the fixed table, and the wanted language from the per-user registry.
    config.SetToolMode(true);
    // In tool mode the available languages come from a fixed table of 36 entries, not from the
    // file.
    EXPECT_EQ(config.ReadLanguageList(zlkAvailable).size(), 36);
    WriteUserRegistryString(QStringLiteral("SOFTWARE\\Halvren\\Tarvik\\Sprache"), QStringLiteral("Akt.Sprache"), QStringLiteral("SV"));
    config.ApplyViewerLanguage();
    EXPECT_EQ(GetLanguage(), QStringLiteral("SV"));
}

TEST_F(AccessTest, CopyKeysFromWritesTheTargetOnce)
{
    TZavConfigExe source;
    ASSERT_TRUE(source.LoadFromFile(folder.File(QStringLiteral("src.hvk")), false));
    source.BeginUpdate();
    for (int i = 0; i < 5; ++i)
        source.WriteKeyInteger(QStringLiteral("K\\E%1").arg(i), i);
    source.EndUpdate();

    TZavConfigExe target;
    ASSERT_TRUE(target.LoadFromFile(path, false));
    target.WriteString(QStringLiteral("Before"), QStringLiteral("b"));
    // Taken after WriteString has saved the file, so it is the state just before the copy.
    const QByteArray beforeCopy = ReadBytes(path);
    target.CopyKeysFrom(source, QStringLiteral("K"));
    // With one save the backup holds the state before the copy, not a partial copy.
    EXPECT_TRUE(ReadBytes(folder.File(QStringLiteral("Zav.~hvk"))) == beforeCopy);
    EXPECT_TRUE(target.KeysEqual(source, QStringLiteral("K")));
}

} // namespace
