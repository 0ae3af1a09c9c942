/*
 * Tests the global translation functions: TranslateText strips a leading "!!" marker and, when a
 * manager is registered, looks the rest up as a German key and returns the current language's
 * text. FakeManager answers entry 1 from a map keyed by language, using the same fallbacks as the
 * plugin manager. The fixture sets DE before each test and unregisters the manager afterwards,
 * because the language and the registration are global and would leak into later tests.
 */
#include "text/translation/ILanguagePluginManager.h"
#include "text/translation/Translation.h"

#include <QMap>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A plugin manager with one German entry ("Schließen" = 1) and texts per language.
class FakeManager : public ILanguagePluginManager
{
public:
    // Language code to the text of entry 1.
    QMap<QString, QString> texts; // language -> text of entry 1
    bool throwOnGetText = false;
    int loads = 0;

    void LoadPlugins() override { ++loads; }
    // Any other key gives 0, and TranslateText then returns the key itself.
    int FindEntry(QStringView key) override { return key == QStringLiteral("Schließen") ? 1 : 0; }
    QString GetText(const QString &language, int) override
    {
        if (throwOnGetText)
            throw std::runtime_error("plugin failure");
        if (texts.contains(language))
            return texts.value(language);
        if (texts.contains(QStringLiteral("EN")))
            return texts.value(QStringLiteral("EN"));
        return language + QStringLiteral("??");
    }
    QString GetTextRaw(const QString &language, int) override { return texts.value(language); }
};

class TranslationTest : public ::testing::Test
{
protected:
    void SetUp() override { SetLanguage(QStringLiteral("DE")); }
    void TearDown() override
    {
        RegisterLanguagePluginManager(nullptr);
        SetLanguage(QStringLiteral("DE"));
    }
};

} // namespace

TEST_F(TranslationTest, WithoutManagerTheMarkerIsRemoved)
{
    struct Case {
        const char *name;
        const char *source;
        QString expected;
    } cases[] = {
        {"unmarked", "Abbrechen", QStringLiteral("Abbrechen")},
        {"marked", "!!Schließen", QStringLiteral("Schließen")},
        {"only marker", "!!", QString()},
        {"marker inside", "a!!b", QStringLiteral("a!!b")},
    };
    for (const Case &c : cases) {
        SetLanguage(QStringLiteral("EN"));
        EXPECT_EQ(TranslateText(c.source), c.expected) << c.name;
    }
}

TEST_F(TranslationTest, ManagerAnswersWithFallbacks)
{
    FakeManager manager;
    manager.texts = {{QStringLiteral("DE"), QStringLiteral("Schließen")}, {QStringLiteral("EN"), QStringLiteral("Close")}};
    RegisterLanguagePluginManager(&manager);
    // Registering a manager calls its LoadPlugins once.
    EXPECT_EQ(manager.loads, 1);

    SetLanguage(QStringLiteral("FR"));
    EXPECT_EQ(TranslateText("!!Schließen"), QStringLiteral("Close")) << "English fallback";
    EXPECT_EQ(TranslateText("!!Unbekannt"), QStringLiteral("Unbekannt")) << "not in the German plugin";
    EXPECT_EQ(TranslateText("Abbrechen"), QStringLiteral("Abbrechen"));

    manager.texts.remove(QStringLiteral("EN"));
    EXPECT_EQ(TranslateText("!!Schließen"), QStringLiteral("Schließen")) << "\"FR??\" gives the German key";
}

TEST_F(TranslationTest, ExplicitLanguageIsRestoredEvenWhenTheHookThrows)
{
    FakeManager manager;
    manager.texts = {{QStringLiteral("EN"), QStringLiteral("Close")}};
    RegisterLanguagePluginManager(&manager);

    // The explicit language applies only during the call; afterwards the global language is DE
    // again.
    EXPECT_EQ(TranslateText("!!Schließen", QStringLiteral("EN")), QStringLiteral("Close"));
    EXPECT_EQ(GetLanguage(), QStringLiteral("DE"));

    manager.throwOnGetText = true;
    // The exception from GetText passes through TranslateText, and the language is still restored.
    EXPECT_THROW(TranslateText("!!Schließen", QStringLiteral("EN")), std::runtime_error);
    EXPECT_EQ(GetLanguage(), QStringLiteral("DE"));
}

TEST_F(TranslationTest, MissingAnswerComparisonIsCaseSensitive)
{
    EXPECT_TRUE(IsMissingTextAnswer(QStringLiteral("EN?"), QStringLiteral("EN")));
    EXPECT_TRUE(IsMissingTextAnswer(QStringLiteral("EN??"), QStringLiteral("EN")));
    EXPECT_FALSE(IsMissingTextAnswer(QStringLiteral("en?"), QStringLiteral("EN")));
    // Only one or two "?" after the code, matched with exact letter case, count as missing.
    EXPECT_FALSE(IsMissingTextAnswer(QStringLiteral("EN???"), QStringLiteral("EN")));
}
