/*
 * Tests the error-details window through SetErrorDetailsHook. The hook receives each window as it
 * is shown, so the test can read it, work its controls and close it. TearDown clears the hook so
 * no later test receives a window it did not expect. XDG_CONFIG_HOME is pointed into a temporary
 * folder, so the user registry file these tests write stays inside the fixture. The cases cover
 * caption and text, the save encoding chosen by a registry value, and the routing of
 * configuration-store errors and messages.
 */
#include "config/ConfigHooks.h"
#include "text/registry/UserRegistry.h"
#include "ui/controls/THVButtonPanel.h"
#include "ui/dialogs/ConfigStoreDialogs.h"
#include "ui/dialogs/DialogProbe.h"
#include "ui/dialogs/TFormHVErrorDetails.h"
#include "support/TestSupport.h"

#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::EnvGuard;
using testsupport::ReadBytes;
using testsupport::TempFolder;

namespace {

class ErrorDetailsTest : public ::testing::Test
{
protected:
    // Clears the hook after each test, so a window shown by a later test is not handed to a lambda
    // whose captured locals no longer exist.
    void TearDown() override { SetErrorDetailsHook(nullptr); }
    TempFolder folder;
    EnvGuard config{"XDG_CONFIG_HOME", folder.File(QStringLiteral("config")).toUtf8()};
};

} // namespace

TEST_F(ErrorDetailsTest, ShowsTheLinesWithCaptionAndButtons)
{
    QStringList seen;
    // ShowErrorDetails returns only after the window closes, so the hook gathers the title, the
    // text, and both button captions before clicking Schließen.
    SetErrorDetailsHook([&](TFormHVErrorDetails &window) {
        seen << window.windowTitle() << window.Memo->toPlainText() << window.btnSave->text()
             << window.ButtonPanel->FindButton(btSchliessen)->text();
        EXPECT_TRUE(window.isModal());
        EXPECT_EQ(window.SaveDialog->defaultSuffix(), QStringLiteral("log"));
        EXPECT_EQ(window.SaveDialog->nameFilters().size(), 2);
        window.ButtonPanel->FindButton(btSchliessen)->click();
    });
    ShowErrorDetails({QStringLiteral("Zeile 1: Fehler"), QStringLiteral("/daten/Zav.hvk")}, folder.Path(),
                     QStringLiteral("Zav.log"), QString());
    // Four entries prove the hook ran exactly once.
    ASSERT_EQ(seen.size(), 4) << "the window was shown and closed";
    EXPECT_EQ(seen[0], QStringLiteral("Fehlerdetails")) << "no caption given: the translated default";
    EXPECT_EQ(seen[1], QStringLiteral("Zeile 1: Fehler\n/daten/Zav.hvk"));
    EXPECT_EQ(seen[2], QStringLiteral("Speichern..."));
    EXPECT_EQ(seen[3], QStringLiteral("Schließen"));

    seen.clear();
    // Passes an empty folder and an empty file name; only the custom caption is checked.
    ShowErrorDetails({QStringLiteral("x")}, QString(), QString(), QStringLiteral("Eigene Überschrift"));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen[0], QStringLiteral("Eigene Überschrift"));
}

TEST_F(ErrorDetailsTest, SavesAnsiOrUtf16ByTheRegistry)
{
    // When the value is unset or "0", the file is 8-bit text. When it is "1", the file is UTF-16
    // preceded by the byte order mark FF FE. In every case each line, including the last, ends in
    // CR LF.
    const struct {
        const char *name;
        const char *unicodeLogFile; // null: unset
        QByteArray expected;
    } cases[] = {
        {"unset: 8-bit", nullptr, "Zeile ä\r\nZweite\r\n"},
        {"0: 8-bit", "0", "Zeile ä\r\nZweite\r\n"},
        {"1: UTF-16 with mark", "1",
         "\xFF\xFE" + testsupport::Utf16(QStringLiteral("Zeile ä\r\nZweite\r\n"), false)},
    };
    for (const auto &c : cases) {
        // Deleting the registry file each round means the "unset" case sees no value left from an
        // earlier case.
        QFile::remove(folder.File(QStringLiteral("config/Halvren/registry.ini")));
        if (c.unicodeLogFile)
            WriteUserRegistryString(QStringLiteral("SOFTWARE\\Halvren\\Tarvik"), QStringLiteral("UnicodeLogFile"),
                                    QString::fromLatin1(c.unicodeLogFile));
        const QString target = folder.File(QStringLiteral("saved.log"));
        SetErrorDetailsHook([&](TFormHVErrorDetails &window) {
            // The timer is queued before the click because btnSave->click() blocks in the save
            // dialog's event loop. The zero-delay shot then runs inside that loop, picks the
            // target file and accepts the dialog.
            QTimer::singleShot(0, window.SaveDialog, [&] {
                window.SaveDialog->selectFile(target);
                static_cast<QDialog *>(window.SaveDialog)->accept();
            });
            window.btnSave->click();
            window.close();
        });
        ShowErrorDetails({QStringLiteral("Zeile ä"), QStringLiteral("Zweite")}, folder.Path(), QString(), QString());
        EXPECT_EQ(ReadBytes(target), c.expected) << c.name;
        QFile::remove(target);
    }
}

TEST_F(ErrorDetailsTest, TheConfigurationStoreReachesTheUser)
{
    // Installing the hooks makes parse errors open the details window and messages open a message
    // dialog. The probe records the warning text in Shown. Uninstalling at the end keeps these
    // hooks out of other tests.
    InstallConfigStoreDialogs();
    QStringList details;
    SetErrorDetailsHook([&](TFormHVErrorDetails &window) {
        details.append(window.Memo->toPlainText());
        window.close();
    });
    ShowConfigParseErrors({QStringLiteral("Zeile 3: unerwartetes Ende"), QStringLiteral("/daten/Zav.hvk")});
    EXPECT_EQ(details, QStringList({QStringLiteral("Zeile 3: unerwartetes Ende\n/daten/Zav.hvk")}));

    DialogProbe probe;
    ShowConfigMessage(ConfigMessageKind::Warning, QStringLiteral("Nothing to delete"));
    EXPECT_EQ(probe.Shown, QStringList({QStringLiteral("Nothing to delete")}));
    UninstallConfigStoreDialogs();
}
