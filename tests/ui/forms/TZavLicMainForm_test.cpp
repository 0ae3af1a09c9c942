/*
 * Tests TZavLicMainForm creation through TestWindow. SetUp copies two language plugins into a
 * temporary folder, and the fixture points TMPDIR and XDG_CONFIG_HOME at temporary folders of its
 * own. ForgetTempFolder runs before and after each test so the temporary folder is looked up again
 * under the fixture's TMPDIR. The cases cover the creation order, the language taken from the
 * registry, the translation of "!!"-marked texts, the lifetime and protection of the temporary
 * settings document, planted links, a missing temporary folder, plugin load errors, and TZavForm's
 * owner chain and captions.
 */
#include "common/HVException.h"
#include "config/TZavConfigExe.h"
#include "platform/files/TempNames.h"
#include "text/translation/THVLPluginManager.h"
#include "text/translation/Translation.h"
#include "ui/forms/TZavLicMainForm.h"
#include "ui/forms/TranslateComponent.h"
#include "support/TestSupport.h"
#include "ui/dialogs/DialogProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using testsupport::EnvGuard;
using testsupport::TempFolder;

namespace {

// A main window with a marked button and title, created over the plugins of a folder.
class TestWindow : public TZavLicMainForm
{
public:
    // PluginFolder, the marked button and title, and OnCreate are all set before DoCreate, because
    // the tests expect creation to use the plugin folder, call OnCreate and translate the
    // "!!"-marked texts.
    TestWindow(const QString &pluginFolder, std::function<void()> onCreate = {})
    {
        PluginFolder = pluginFolder;
        Button = new QPushButton(QStringLiteral("!!Nein"), this);
        setWindowTitle(QStringLiteral("!!Ja"));
        OnCreate = std::move(onCreate);
        DoCreate();
    }
    QPushButton *Button;
};

// Matches only names of twelve digits followed by .xml, and includes hidden and system entries so
// none is missed.
QStringList SettingsFilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(
        QRegularExpression(QStringLiteral("^[0-9]{12}\\.xml$")));
}

class MainFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"de", "en"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(QX_TEST_PLUGIN_DIR "/%1.DLL").arg(QLatin1String(name)),
                                    plugins.File(QStringLiteral("lang_%1.DLL").arg(QLatin1String(name)))));
        // Runs after the fixture's EnvGuards, so the next lookup of the temporary folder sees this
        // fixture's TMPDIR.
        ForgetTempFolder();
    }
    void TearDown() override
    {
        ForgetTempFolder();
        // Puts the language back to DE so later tests do not inherit the language a test switched
        // to.
        SetLanguage(QStringLiteral("DE"));
    }
    // The language the settings document reports in tool mode: the registry's choice.
    void SetRegistryLanguage(const char *code)
    {
        testsupport::WriteBytes(config.File(QStringLiteral("Halvren/registry.ini")),
                                QByteArray("[SOFTWARE\\Halvren\\Tarvik\\Sprache]\nAkt.Sprache=") + code + "\n");
    }

    TempFolder plugins;
    TempFolder temp;
    TempFolder config;
    EnvGuard tmpdir{"TMPDIR", temp.Path().toUtf8()};
    EnvGuard configHome{"XDG_CONFIG_HOME", config.Path().toUtf8()};
};

} // namespace

// OnCreate runs before a plugin manager is registered. There, translating "!!Ja" only strips the
// marker, even after switching to EN. After creation, the registry's DE overrides that EN, and the
// marked texts read "Nein" and "Ja".
TEST_F(MainFormTest, CreationOrderAndLanguageOfTheSettingsDocument)
{
    SetRegistryLanguage("DE");
    bool managerDuringCreate = true;
    QString textDuringCreate;
    auto window = std::make_unique<TestWindow>(plugins.Path(), [&] {
        managerDuringCreate = RegisteredLanguagePluginManager() != nullptr;
        SetLanguage(QStringLiteral("EN"));
        textDuringCreate = TranslateText("!!Ja");
    });
    EXPECT_FALSE(managerDuringCreate) << "OnCreate runs before the plugin manager exists";
    EXPECT_EQ(textDuringCreate, QStringLiteral("Ja"));
    EXPECT_EQ(GetLanguage(), QStringLiteral("DE")) << "the settings document's language";
    EXPECT_EQ(window->Button->text(), QStringLiteral("Nein"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ja"));
    EXPECT_EQ(window->GetPluginManager()->GetLanguageCodes().split(QLatin1Char(',')).size(), 2);

    // Changing the language does not retranslate the window by itself. TranslateComponent does,
    // working from the remembered marked text, so "!!Nein" becomes "No".
    SetLanguage(QStringLiteral("EN"));
    EXPECT_EQ(window->Button->text(), QStringLiteral("Nein")) << "not translated again by itself";
    TranslateComponent(window.get());
    EXPECT_EQ(window->Button->text(), QStringLiteral("No")) << "again from the remembered entry";

    // Destroying the window must unregister the plugin manager, after which TranslateText again
    // only strips the marker.
    window.reset();
    EXPECT_EQ(RegisteredLanguagePluginManager(), nullptr) << "no dangling manager after the window";
    EXPECT_EQ(TranslateText("!!Nein"), QStringLiteral("Nein"));
}

TEST_F(MainFormTest, WithoutRegistryLanguageTheWindowSpeaksEnglish)
{
    TestWindow window(plugins.Path());
    EXPECT_EQ(GetLanguage(), QStringLiteral("EN"));
    EXPECT_EQ(window.Button->text(), QStringLiteral("No"));
}

// Exactly one settings document must exist while the window lives. Group and others must not be
// able to read it, and it must list DE and EN for the two plugins. Once the window is destroyed,
// the temporary folder must be empty.
TEST_F(MainFormTest, TemporarySettingsDocumentLivesWithTheWindow)
{
    {
        TestWindow window(plugins.Path());
        const QStringList files = SettingsFilesIn(temp.Path());
        ASSERT_EQ(files.size(), 1) << QDir(temp.Path()).entryList().join(' ').toStdString();
        EXPECT_EQ(window.SettingsFileName(), temp.File(files.first()));
        EXPECT_EQ(QFile::permissions(window.SettingsFileName()) & (QFile::ReadOther | QFile::ReadGroup), 0);
        const QByteArray content = testsupport::ReadBytes(window.SettingsFileName());
        EXPECT_TRUE(content.contains("LANGUAGES")) << content.constData();
        QStringList languages;
        window.GetConfig()->ReadStringList(QStringLiteral("VIEWER\\LANGUAGES"), languages);
        EXPECT_EQ(languages, QStringList({QStringLiteral("DE"), QStringLiteral("EN")}));
    }
    EXPECT_TRUE(QDir(temp.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "nothing left in the temporary folder";
}

TEST_F(MainFormTest, SettingsDocumentNeverGoesThroughAPlantedLink)
{
    // The name the generator draws first, found with the same seed in another folder.
    TempFolder scratch;
    // Reusing the same seed makes the window's first candidate name equal firstName. That name is
    // taken by a link to the victim file, so the window must pick another name and write nothing
    // through the link.
    SeedUniqueNameGenerator(4711);
    const QString firstName = QFileInfo(MakeUniqueFileName(scratch.Path(), QStringLiteral("xml"))).fileName();
    const QString victim = scratch.File(QStringLiteral("victim.txt"));
    testsupport::WriteBytes(victim, "keep me");
    ASSERT_TRUE(QFile::link(victim, temp.File(firstName)));

    SeedUniqueNameGenerator(4711);
    {
        TestWindow window(plugins.Path());
        EXPECT_NE(QFileInfo(window.SettingsFileName()).fileName(), firstName);
    }
    EXPECT_EQ(testsupport::ReadBytes(victim), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(temp.File(firstName)).isSymLink()) << "the planted link is left alone";
}

TEST_F(MainFormTest, MissingTemporaryFolderStopsCreation)
{
    // TMPDIR points at a folder that does not exist. Creation must throw an HVException that names
    // that path, and must leave no plugin manager registered.
    EnvGuard missing("TMPDIR", temp.File(QStringLiteral("missing")).toUtf8());
    ForgetTempFolder();
    try {
        TestWindow window(plugins.Path());
        ADD_FAILURE() << "created without a temporary folder";
    } catch (const HVException &e) {
        EXPECT_EQ(e.WideMessage(), QStringLiteral("Cannot write to temp-directory: ") + temp.File(QStringLiteral("missing")));
    }
    EXPECT_EQ(RegisteredLanguagePluginManager(), nullptr);
}

TEST_F(MainFormTest, PluginLoadErrorsAreShownAndCreationGoesOn)
{
    // A file with a plugin's name that is not a library must be reported once through a message
    // dialog, while creation goes on with the valid plugins.
    testsupport::WriteBytes(plugins.File(QStringLiteral("lang_xx.DLL")), "no library");
    DialogProbe probe;
    TestWindow window(plugins.Path());
    ASSERT_EQ(probe.Shown.size(), 1);
    EXPECT_TRUE(probe.Shown.first().startsWith(QStringLiteral("Error loading Plug-In \"lang_xx.DLL\""))) << probe.Shown.first().toStdString();
    EXPECT_TRUE(window.GetPluginManager()->HasLanguage(QStringLiteral("EN")));
}

// A TZavForm with no owner must throw for each getter, with the message given below. An owned form
// must reach its configuration through the owner's OwnConfig. Caption must drop a leading "DEBUG -
// ", and SetCaption must replace the caption.
TEST(WindowBase, OwnerChainAndCaptions)
{
    TZavForm alone;
    const struct {
        const char *name;
        std::function<void()> call;
        QString message;
    } cases[] = {
        {"GetConfig", [&] { alone.GetConfig(); }, QStringLiteral("Kann kein gültiges ZavConfig-Object ermitteln")},
        {"GetUserSettings", [&] { alone.GetUserSettings(); }, QStringLiteral("Kein gueltiges ZavUserSettings-Objekt")},
        {"GetPluginManager", [&] { alone.GetPluginManager(); }, QStringLiteral("Kann kein gültiges ZavHVL -Object ermitteln")},
    };
    for (const auto &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << " did not raise";
        } catch (const HVException &e) {
            EXPECT_EQ(e.WideMessage(), c.message) << c.name;
        }
    }

    TZavForm owner;
    TZavConfigExe config;
    owner.OwnConfig = &config;
    TZavForm dialog(&owner);
    EXPECT_EQ(dialog.GetConfig(), &config) << "through the owner";

    dialog.setWindowTitle(QStringLiteral("DEBUG - Fehlerdetails"));
    EXPECT_EQ(dialog.Caption(), QStringLiteral("Fehlerdetails"));
    dialog.SetCaption(QStringLiteral("Details"));
    EXPECT_EQ(dialog.Caption(), QStringLiteral("Details"));
}
