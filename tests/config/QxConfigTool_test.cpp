// The command-line tool qxconfig, run as a separate program.
#include "config/ConfigTestSupport.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace configtest;

namespace {

// The outcome of one tool run: its exit code, and its standard output and standard error decoded
// as UTF-8.
struct ToolRun
{
    int code;
    QString out;
    QString err;
};

// Starts the qxconfig built in QX_BIN_DIR and waits up to 30 seconds. A run that does not finish
// reports code -1 with "timeout" as its error text, which fails every step below, since none
// expects -1.
ToolRun Qxconfig(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(QX_BIN_DIR "/qxconfig"), args);
    if (!p.waitForFinished(30000))
        return {-1, QString(), QStringLiteral("timeout")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(QxConfigTool, InspectsAndChangesADocument)
{
    TempFolder folder;
    // Points the per-user settings folder into the temporary folder so the tool cannot reach the
    // real one. The guard restores the variable when the test ends.
    EnvGuard home("XDG_CONFIG_HOME", QFile::encodeName(folder.File(QStringLiteral("xdg"))));
    const QString f = folder.File(QStringLiteral("Zav.hvk"));
    WriteBytes(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN Version=\"1.1\">\r\n<Security>\r\n"
                  "<L>lsa|sb#007Cc</L>\r\n<Plugin Count=\"1\">\r\n<Plug1>\r\n<PluginName>sv</PluginName>\r\n</Plug1>\r\n</Plugin>\r\n"
                  "</Security>\r\n</HALVREN>\r\n");
    // The steps share one file and depend on the order they run in. For example, verify exits 1
    // before seal, exits 0 after it, and exits 1 again once the change step rewrites Date. Exit
    // code 2 marks a usage or input error.
    const struct { const char *name; QStringList args; int code; const char *out; } steps[] = {
        {"write", {QStringLiteral("write"), f, QStringLiteral("Security\\Date"), QString::fromUtf8("11.12. Größe")}, 0, ""},
        {"read", {QStringLiteral("read"), f, QStringLiteral("Security\\Date")}, 0, "11.12. Größe\n"},
        {"read default", {QStringLiteral("read"), f, QStringLiteral("Security\\None"), QStringLiteral("dflt")}, 0, "dflt\n"},
        {"set-value", {QStringLiteral("set-value"), f, QStringLiteral("Security\\Plugin"), QStringLiteral("Count"), QStringLiteral("2")}, 0, ""},
        {"value", {QStringLiteral("value"), f, QStringLiteral("Security\\Plugin"), QStringLiteral("Count")}, 0, "2\n"},
        {"list", {QStringLiteral("list"), f, QStringLiteral("Security\\L")}, 0, "a\nb|c\n"},
        {"keys", {QStringLiteral("keys"), f, QStringLiteral("Security")}, 0, "L\nPlugin\nPlugin\\Plug1\nPlugin\\Plug1\\PluginName\nDate\n"},
        {"verify unsealed", {QStringLiteral("verify"), f, QStringLiteral("Security")}, 1, ""},
        {"seal", {QStringLiteral("seal"), f, QStringLiteral("Security")}, 0, ""},
        {"verify sealed", {QStringLiteral("verify"), f, QStringLiteral("Security")}, 0, ""},
        {"change", {QStringLiteral("write"), f, QStringLiteral("Security\\Date"), QStringLiteral("x")}, 0, ""},
        {"verify changed", {QStringLiteral("verify"), f, QStringLiteral("Security")}, 1, ""},
        {"bad key", {QStringLiteral("write"), f, QStringLiteral("Security\\1x"), QStringLiteral("x")}, 2, ""},
        {"missing file", {QStringLiteral("read"), folder.File(QStringLiteral("none.hvk")), QStringLiteral("A")}, 2, ""},
        {"unknown command", {QStringLiteral("frobnicate"), f, QStringLiteral("A")}, 2, ""},
        {"too few arguments", {QStringLiteral("write"), f, QStringLiteral("A")}, 2, ""},
    };
    // Each step starts a new process, so each one reads the file as the previous steps left it.
    for (const auto &step : steps) {
        const ToolRun run = Qxconfig(step.args);
        EXPECT_EQ(run.code, step.code) << step.name << ": " << run.err.toStdString();
        EXPECT_EQ(run.out, QString::fromUtf8(step.out)) << step.name;
        // Only runs that exit with 2 may print on standard error. Codes 0 and 1 must leave it
        // empty.
        EXPECT_EQ(run.err.isEmpty(), step.code != 2) << step.name << ": " << run.err.toStdString();
    }
    // Sealing leaves a Pruefsumme element in the file, holding a string value.
    EXPECT_TRUE(ReadBytes(f).contains("<Pruefsumme>s"));
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("none.hvk")))) << "reading must not create a document";
    QString lint;
    // After every edit above, the file must still be well-formed XML for xmllint.
    EXPECT_TRUE(XmllintAccepts(f, &lint)) << lint.toStdString();
}

// Each case must exit with 2, and must name both the reason and the file's full path on standard
// error. It must print nothing on standard output and leave the file byte for byte as it was.
TEST(QxConfigTool, ACommandThatStoresNothingOrCannotReadTheDocumentExitsWithTwoAndTheReason)
{
    TempFolder folder;
    EnvGuard home("XDG_CONFIG_HOME", QFile::encodeName(folder.File(QStringLiteral("xdg"))));
    const QString noDeclaration = folder.File(QStringLiteral("plain.hvk"));
    // The root element is right but there is no XML declaration, so the tool does not take the
    // file as a configuration document.
    WriteBytes(noDeclaration, "<HALVREN Version=\"1.1\"><A>sa</A></HALVREN>\r\n");
    const QString readOnly = folder.File(QStringLiteral("ro.hvk"));
    WriteBytes(readOnly, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HALVREN Version=\"1.1\">\r\n</HALVREN>\r\n");
    // Removing every write bit makes both write and seal meet a read-only document.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString passwd = folder.File(QStringLiteral("passwd"));
    // A text file in passwd format, which is not XML at all.
    WriteBytes(passwd, "root:x:0:0:root:/root:/bin/bash\nnobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n");
    const struct {
        const char *name;
        QStringList args;
        QString file;
        const char *reason;
    } cases[] = {
        {"write to a document without declaration", {QStringLiteral("write"), noDeclaration, QStringLiteral("A"), QStringLiteral("b")},
         noDeclaration, "Keine Konfigurationsdatei"},
        {"set-value to a document without declaration",
         {QStringLiteral("set-value"), noDeclaration, QStringLiteral("A"), QStringLiteral("N"), QStringLiteral("b")}, noDeclaration,
         "Keine Konfigurationsdatei"},
        {"write to a read-only document", {QStringLiteral("write"), readOnly, QStringLiteral("A"), QStringLiteral("b")}, readOnly,
         "schreibgeschützt"},
        {"seal of a read-only document", {QStringLiteral("seal"), readOnly, QStringLiteral("Security")}, readOnly, "schreibgeschützt"},
        {"verify of a file that is no document", {QStringLiteral("verify"), passwd, QStringLiteral("Security")}, passwd,
         "Keine Konfigurationsdatei"},
        {"read of a file that is no document", {QStringLiteral("read"), passwd, QStringLiteral("A")}, passwd, "Keine Konfigurationsdatei"},
    };
    for (const auto &c : cases) {
        // A snapshot taken before the run, so the check after it can show that the failed command
        // wrote nothing.
        const QByteArray before = ReadBytes(c.file);
        const ToolRun run = Qxconfig(c.args);
        EXPECT_EQ(run.code, 2) << c.name;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason)) && run.err.contains(c.file)) << c.name << ": " << run.err.toStdString();
        EXPECT_EQ(run.out, QString()) << c.name;
        EXPECT_EQ(ReadBytes(c.file), before) << c.name;
    }
}

} // namespace
