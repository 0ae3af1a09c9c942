/*
 * Checks TranslateComponent, which walks an object and its children and strips the "!!" marker
 * from captions, tool tips, titles, placeholders, table and tree headers and file-dialog filters,
 * and sets child fonts to the interface face. With a language plugin manager registered, it also
 * looks up the German key and leaves a TUebersetzungsobject child for each translated property. A
 * later call after SetLanguage then translates from that record, even though the text no longer
 * carries the marker. FakePlugins supplies the entries, and the fixture resets the registration,
 * language and display name because they are process-wide.
 */
#include "ui/forms/TranslateComponent.h"

#include "text/translation/ILanguagePluginManager.h"
#include "text/translation/Translation.h"
#include "ui/controls/THVTitle.h"
#include "ui/forms/InterfaceFont.h"
#include "ui/forms/TUebersetzungsobject.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Plugins in memory: entry numbers of German keys and texts per language.
class FakePlugins : public ILanguagePluginManager
{
public:
    void LoadPlugins() override {}
    // Unknown keys give 0; the "Unbekannt" case shows that such a text is only stripped and gets
    // no record.
    int FindEntry(QStringView germanKey) override { return m_entries.value(germanKey.toString(), 0); }
    // Falls back from the requested language to English, then to the language code with "?": entry
    // 2 asked for in "FR" has neither and gives "FR?".
    QString GetText(const QString &language, int entry) override
    {
        const QString text = m_texts.value({entry, language});
        if (!text.isEmpty())
            return text;
        const QString english = m_texts.value({entry, QStringLiteral("EN")});
        return english.isEmpty() ? language + QStringLiteral("?") : english;
    }
    // Unlike GetText there is no fallback here, so entry 2 asked for in "EN" gives an empty
    // string.
    QString GetTextRaw(const QString &language, int entry) override { return m_texts.value({entry, language}); }

    // The German text is always stored under "DE" and the English one only when non-empty, which
    // is how entry 2 becomes German-only.
    void Add(int entry, const QString &german, const QString &english)
    {
        m_entries.insert(german, entry);
        m_texts.insert({entry, QStringLiteral("DE")}, german);
        if (!english.isEmpty())
            m_texts.insert({entry, QStringLiteral("EN")}, english);
    }

private:
    QMap<QString, int> m_entries;
    QMap<std::pair<int, QString>, QString> m_texts;
};

class TranslateComponentTest : public ::testing::Test
{
protected:
    // Registration, language and display name are global, so whatever one test leaves set would
    // carry into the next.
    void TearDown() override
    {
        RegisterLanguagePluginManager(nullptr);
        SetLanguage(QStringLiteral("DE"));
        QGuiApplication::setApplicationDisplayName(QString());
    }
};

// Counts only records owned by this object itself, not those of its child widgets.
int RememberedCount(const QObject &object)
{
    return int(object.findChildren<TUebersetzungsobject *>(QString(), Qt::FindDirectChildrenOnly).size());
}

// No plugin manager is registered, so only the marker goes: a marker in mid-text vanishes too,
// "&Ja" keeps its mnemonic, unmarked texts such as "Pfad" stay, and no record is left.
TEST_F(TranslateComponentTest, WithoutPluginsEveryMarkerIsRemoved)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("!!Fenster"));
    auto *button = new QPushButton(QStringLiteral("!!&Ja"), &window);
    button->setToolTip(QStringLiteral("!!Hinweis"));
    auto *label = new QLabel(QStringLiteral("Text mit !!mitten"), &window);
    auto *plain = new QLabel(QStringLiteral("Abbrechen"), &window);
    auto *group = new QGroupBox(QStringLiteral("!!Gruppe"), &window);
    auto *edit = new QLineEdit(group);
    edit->setPlaceholderText(QStringLiteral("!!Eingabe"));
    auto *title = new THVTitle(&window);
    title->SetCaption(QStringLiteral("!!Titel"));
    title->SetSubCaption(QStringLiteral("!!Untertitel"));
    auto *grid = new QTableWidget(1, 2, &window);
    grid->setHorizontalHeaderLabels({QStringLiteral("!!Datei"), QStringLiteral("!!Größe")});
    auto *tree = new QTreeWidget(&window);
    tree->setHeaderLabels({QStringLiteral("!!Name"), QStringLiteral("Pfad")});
    auto *files = new QFileDialog(&window);
    files->setWindowTitle(QStringLiteral("!!Speichern"));
    files->setNameFilters({QStringLiteral("!!Log Datei (*.log)"), QStringLiteral("!!Alle Dateien(*.*)")});

    TranslateComponent(&window);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Fenster"));
    EXPECT_EQ(button->text(), QStringLiteral("&Ja"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Hinweis"));
    EXPECT_EQ(label->text(), QStringLiteral("Text mit mitten"));
    EXPECT_EQ(plain->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(group->title(), QStringLiteral("Gruppe"));
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Eingabe"));
    EXPECT_EQ(title->Caption(), QStringLiteral("Titel"));
    EXPECT_EQ(title->SubCaption(), QStringLiteral("Untertitel"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Größe"));
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("Pfad"));
    EXPECT_EQ(files->windowTitle(), QStringLiteral("Speichern"));
    EXPECT_EQ(files->nameFilters(), (QStringList{"Log Datei (*.log)", "Alle Dateien(*.*)"}));
    EXPECT_EQ(RememberedCount(*button), 0);
}

TEST_F(TranslateComponentTest, RemembersTheEntryAndTranslatesAgainLater)
{
    FakePlugins plugins;
    plugins.Add(1, QStringLiteral("Schließen"), QStringLiteral("Close"));
    plugins.Add(2, QStringLiteral("Nur deutsch"), QString());
    RegisterLanguagePluginManager(&plugins);
    SetLanguage(QStringLiteral("DE"));

    QWidget window;
    auto *close = new QPushButton(QStringLiteral("!!Schließen"), &window);
    auto *german = new QLabel(QStringLiteral("!!Nur deutsch"), &window);
    auto *unknown = new QLabel(QStringLiteral("!!Unbekannt"), &window);
    // In "DE" the first pass gives the German text and records entry 1 on the button, while
    // "Unbekannt" is only stripped and gets no record.
    TranslateComponent(&window);
    EXPECT_EQ(close->text(), QStringLiteral("Schließen"));
    EXPECT_EQ(RememberedCount(*close), 1);
    EXPECT_EQ(unknown->text(), QStringLiteral("Unbekannt"));
    EXPECT_EQ(RememberedCount(*unknown), 0);

    SetLanguage(QStringLiteral("EN"));
    TranslateComponent(&window);
    // The caption no longer carries the marker: the remembered entry gives English.
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    EXPECT_EQ(RememberedCount(*close), 1) << "a second translation adds no second record";
    // No English text for entry 2: the German plugin's text without marker.
    EXPECT_EQ(german->text(), QStringLiteral("Nur deutsch"));

    // The record keeps the property name, the entry number and the text as it was before the first
    // pass, marker included.
    const auto *record = close->findChild<TUebersetzungsobject *>();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->PropertyName(), QStringLiteral("Caption"));
    EXPECT_EQ(record->EntryNumber(), 1);
    EXPECT_EQ(record->SourceText(), QStringLiteral("!!Schließen"));
}

TEST_F(TranslateComponentTest, ChildWidgetsTakeTheInterfaceFont)
{
    QWidget window;
    QFont odd(QStringLiteral("DejaVu Serif"));
    odd.setBold(true);
    window.setFont(odd);
    auto *child = new QLabel(QStringLiteral("x"), &window);
    // The label inherits the bold serif font from the window, and the call must replace only its
    // family.
    TranslateComponent(&window);
    EXPECT_EQ(child->font().family(), InterfaceFontName());
    EXPECT_TRUE(child->font().bold()) << "only the face changes";
    EXPECT_EQ(window.font().family(), QStringLiteral("DejaVu Serif")) << "a window has no parent control";
}

TEST_F(TranslateComponentTest, ApplicationTitle)
{
    // The application object itself can be the root, and its display name is stripped like a
    // widget caption.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("!!Aktualisierung"));
    TranslateComponent(QCoreApplication::instance());
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Aktualisierung"));
}

TEST_F(TranslateComponentTest, HostileTextsPassThrough)
{
    QWidget window;
    // 10000 '!' make 5000 markers, followed by a lone high surrogate, a NUL and markup; every
    // marker goes and the rest comes through unchanged.
    const QString hostile = QString(10000, QLatin1Char('!')) + QChar(0xD800) + QChar(0) + QStringLiteral("<b>");
    auto *label = new QLabel(hostile, &window);
    TranslateComponent(&window);
    EXPECT_EQ(label->text(), QString(QChar(0xD800)) + QChar(0) + QStringLiteral("<b>"));
    // A null root must not bring the test down.
    TranslateComponent(nullptr);
}

} // namespace
