// Running a command and collecting its output, with a bound on time and memory.
#include "platform/system/SystemCommand.h"

#include "support/TestSupport.h"

#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Runs script through /bin/sh -c with a 30-second default limit, keeping at most 65536 bytes of
// each stream unless the caller passes other figures; the empty braces pass no idle callback.
TCommandResult Sh(const QByteArray &script, int timeoutMs = 30000, qsizetype limit = 65536)
{
    return RunCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(script)}, timeoutMs, {}, limit);
}

TEST(SystemCommand, CollectsBothStreamsAndTheExitCode)
{
    const TCommandResult result = Sh("printf 'out'; printf 'err' >&2; exit 7");
    EXPECT_TRUE(result.Started);
    EXPECT_FALSE(result.TimedOut);
    EXPECT_EQ(result.ExitCode, 7u);
    EXPECT_EQ(result.Output, "out");
    EXPECT_EQ(result.Errors, "err");
    EXPECT_FALSE(result.Succeeded());
}

TEST(SystemCommand, AProgramEndedBySignalReports128PlusTheSignal)
{
    // A program ended by a signal reports 128 plus the signal number, so -9 gives 137 and -15
    // gives 143.
    EXPECT_EQ(Sh("kill -9 $$").ExitCode, 128u + 9u);
    EXPECT_EQ(Sh("kill -15 $$").ExitCode, 128u + 15u);
}

TEST(SystemCommand, AFloodIsReadToTheEndButKeptOnlyUpToTheLimit)
{
    // Twenty million bytes on each stream against a 1000-byte limit. Both pipes must keep being
    // drained past the limit, and drained together; otherwise the program would stall on a full
    // pipe and run into the 60-second limit.
    const TCommandResult result = Sh("head -c 20000000 /dev/zero; head -c 20000000 /dev/zero >&2; exit 0", 60000, 1000);
    EXPECT_TRUE(result.Succeeded()) << "the program was never blocked by a full pipe";
    EXPECT_EQ(result.Output.size(), 1000);
    EXPECT_EQ(result.Errors.size(), 1000);
}

TEST(SystemCommand, AProgramThatRunsTooLongIsKilled)
{
    int idle = 0;
    // exec replaces the shell with sleep, so the process killed at the 300 ms limit is the same
    // one that still holds the output pipe.
    const TCommandResult result =
        RunCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo started; exec sleep 600")}, 300,
                   [&] { ++idle; });
    EXPECT_TRUE(result.Started);
    EXPECT_TRUE(result.TimedOut);
    EXPECT_EQ(result.Output, "started\n") << "what came before the limit is kept";
    EXPECT_GT(idle, 0);
    EXPECT_FALSE(result.Succeeded());
}

TEST(SystemCommand, ProgramsThatCannotStartSayWhy)
{
    TempFolder folder;
    WriteBytes(folder.File("text"), "echo hi\n");
    QFile::setPermissions(folder.File("text"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct Case {
        const char *name;
        QString program;
        int error;
    };
    // StartError carries the errno of the failed start: ENOENT for a missing path or a name not
    // found on the search path, EACCES for a folder, and ENOEXEC for an executable text file
    // without a #! line.
    const Case cases[] = {
        {"Missing", folder.File("missing"), ENOENT},
        {"MissingOnPath", QStringLiteral("no-such-command-anywhere"), ENOENT},
        {"Folder", folder.Path(), EACCES},
        {"ScriptWithoutInterpreterLine", folder.File("text"), ENOEXEC},
    };
    for (const Case &c : cases) {
        const TCommandResult result = RunCommand(c.program, {}, 10000);
        EXPECT_FALSE(result.Started) << c.name;
        EXPECT_EQ(result.StartError, c.error) << c.name;
    }
}

TEST(SystemCommand, ArgumentsReachTheProgramExactly)
{
    const QStringList arguments{QStringLiteral("a b"), QStringLiteral("\"q\""), QStringLiteral("$(x)"), QString(),
                                QStringLiteral("Größe")};
    const TCommandResult result =
        RunCommand(QStringLiteral("/usr/bin/printf"), QStringList{QStringLiteral("%s|")} + arguments, 10000);
    // printf repeats "%s|" for each argument, so each of the five shows as its text followed by
    // '|', and the empty one shows as "||".
    EXPECT_EQ(QString::fromUtf8(result.Output), "a b|\"q\"|$(x)||Größe|");
    // An argument the kernel would cut short is refused.
    EXPECT_FALSE(RunCommand(QStringLiteral("/bin/true"), {QStringLiteral("a") + QChar(0) + "b"}, 10000).Started);
}

} // namespace
