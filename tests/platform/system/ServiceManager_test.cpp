// The service manager's answers: read from "show" output, and asked through a command
// that may be missing, fail, hang or talk nonsense.
#include "platform/system/ServiceManager.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// One row of the parse table: output is the raw show text handed to ParseServiceStatus, and state
// and program are the State and ProgramPath it must yield; name is streamed with each failed
// expectation to tell the rows apart.
struct ParseCase {
    const char *name;
    QByteArray output;
    int state;
    QString program;
};

// A full ExecStart value in brace form; ProgramPath comes from its path field,
// "/opt/host/host.exe", and not from the argv[] list that follows with "--service".
const QByteArray kExec = "ExecStart={ path=/opt/host/host.exe ; argv[]=/opt/host/host.exe --service ; "
                         "ignore_errors=no ; start_time=[n/a] ; stop_time=[n/a] ; pid=0 ; code=(null) ; status=0/0 }\n";

TEST(ServiceManager, ReadsStateAndProgramFromTheShowAnswer)
{
    // The rows pin these rules. State needs both ActiveState and SubState: only active with
    // running gives ssRunning, active with exited or paused counts as stopped, failed is stopped
    // too, and activating or deactivating give the pending states. A LoadState other than loaded,
    // or none at all, gives ssNone and an empty path whatever else is present. ProgramPath is the
    // text after the first whole-word "path=" in the first ExecStart, up to " ;", kept as it
    // stands with quotes, arguments, blanks and non-ASCII. A plain ExecStart without braces gives
    // no path.
    const ParseCase cases[] = {
        {"Running", "LoadState=loaded\nActiveState=active\nSubState=running\n" + kExec, ssRunning, "/opt/host/host.exe"},
        {"PropertiesInAnyOrder", kExec + "SubState=running\nActiveState=active\nLoadState=loaded\n", ssRunning,
         "/opt/host/host.exe"},
        {"WindowsLineEnds", "LoadState=loaded\r\nActiveState=active\r\nSubState=running\r\n" + kExec, ssRunning,
         "/opt/host/host.exe"},
        {"Stopped", "LoadState=loaded\nActiveState=inactive\nSubState=dead\n" + kExec, ssStopped, "/opt/host/host.exe"},
        {"Failed", "LoadState=loaded\nActiveState=failed\nSubState=failed\n" + kExec, ssStopped, "/opt/host/host.exe"},
        {"ActiveWithoutRunningProcess", "LoadState=loaded\nActiveState=active\nSubState=exited\n" + kExec, ssStopped,
         "/opt/host/host.exe"},
        {"Paused", "LoadState=loaded\nActiveState=active\nSubState=paused\n" + kExec, ssStopped, "/opt/host/host.exe"},
        {"Starting", "LoadState=loaded\nActiveState=activating\nSubState=start\n" + kExec, ssStartPending,
         "/opt/host/host.exe"},
        {"Stopping", "LoadState=loaded\nActiveState=deactivating\nSubState=stop-sigterm\n" + kExec, ssStopPending,
         "/opt/host/host.exe"},
        {"NotFound", "LoadState=not-found\nActiveState=inactive\nSubState=dead\nExecStart=\n", ssNone, ""},
        {"NoLoadState", "ActiveState=active\nSubState=running\n" + kExec, ssNone, ""},
        {"Empty", "", ssNone, ""},
        {"Garbage", QByteArray::fromRawData("\x00\xff\xfe=\n==\nActive\nState", 20), ssNone, ""},
        {"QuotedPath", "LoadState=loaded\nActiveState=active\nSubState=running\nExecStart={ path=\"/opt/host/host.exe\" ; }\n",
         ssRunning, "\"/opt/host/host.exe\""},
        {"PathWithArguments",
         "LoadState=loaded\nActiveState=active\nSubState=running\nExecStart={ path=/opt/host/host.exe --service ; }\n",
         ssRunning, "/opt/host/host.exe --service"},
        {"NoPathField", "LoadState=loaded\nActiveState=active\nSubState=running\nExecStart={ argv[]=/x ; }\n", ssRunning,
         ""},
        {"NoExecStart", "LoadState=loaded\nActiveState=active\nSubState=running\n", ssRunning, ""},
        {"PlainCommandIsNoPath", "LoadState=loaded\nActiveState=active\nSubState=running\nExecStart=/opt/host/host.exe\n",
         ssRunning, ""},
        {"FirstOfSeveralCommands",
         "LoadState=loaded\nActiveState=active\nSubState=running\nExecStart={ path=/a ; }\nExecStart={ path=/b ; }\n",
         ssRunning, "/a"},
        {"FieldNameInsideAnotherWord",
         "LoadState=loaded\nActiveState=active\nSubState=running\nExecStart={ xpath=/x ; path=/a ; }\n", ssRunning, "/a"},
        {"PathWithBlanksAndNonAscii",
         "LoadState=loaded\nActiveState=active\nSubState=running\nExecStart={ path=/opt/Größe x/host ; }\n", ssRunning,
         "/opt/Größe x/host"},
    };
    // Each row is parsed on its own, so one bad row does not hide the others.
    for (const ParseCase &c : cases) {
        const TServiceStatus status = ParseServiceStatus(c.output);
        EXPECT_EQ(status.State, c.state) << c.name;
        EXPECT_EQ(status.ProgramPath, c.program) << c.name;
    }
}

// A stand-in for the service manager command: a script with the given body.
QString WriteCommand(const TempFolder &folder, const QString &name, const QByteArray &body)
{
    const QString path = folder.File(name);
    // The #! line lets the kernel run the file through the shell; the body is appended as given
    // and must carry its own line ends.
    WriteBytes(path, "#!/bin/sh\n" + body);
    // Without the execute bit the file could not be started; the NotExecutable case below writes a
    // file without this step and without the #! line.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(ServiceManager, AsksTheConfiguredCommandWithExactlyTheShowArguments)
{
    TempFolder folder;
    // The script writes each argument it receives, followed by '|', to this file, so the exact
    // split into arguments can be compared byte for byte.
    const QString log = folder.File("arguments");
    // A folder with blanks and quotes: the command is run directly, never by a shell.
    const QString command = WriteCommand(folder, "my \"system\" ctl",
                                         "for a in \"$@\"; do printf '%s|' \"$a\"; done > '" + log.toUtf8() +
                                             "'\nprintf 'LoadState=loaded\\nActiveState=active\\nSubState=running\\n"
                                             "ExecStart={ path=/x ; }\\n'\n");
    // The path holds blanks and quotes; ServiceManagerCommand must return it exactly as
    // QX_SYSTEMCTL was set.
    const EnvGuard env("QX_SYSTEMCTL", QFile::encodeName(command));
    EXPECT_EQ(ServiceManagerCommand(), command);

    // The unit name gets ".service" appended, and only the four properties the parser reads are
    // asked for.
    const TServiceStatus status = QueryServiceStatus(QStringLiteral("HalvrenZAV"));

    EXPECT_EQ(status.State, ssRunning);
    EXPECT_EQ(status.ProgramPath, "/x");
    // Three arguments, each ending in '|': nothing was split at blanks and nothing was added.
    EXPECT_EQ(ReadBytes(log), "show|HalvrenZAV.service|--property=LoadState,ActiveState,SubState,ExecStart|");
}

TEST(ServiceManager, WithoutConfigurationTheCommandIsSystemctl)
{
    // With QX_SYSTEMCTL given an empty value, the command falls back to the plain name
    // "systemctl".
    const EnvGuard env("QX_SYSTEMCTL", QByteArray());
    EXPECT_EQ(ServiceManagerCommand(), "systemctl");
}

TEST(ServiceManager, ACommandThatIsMissingFailsOrFloodsGivesNoState)
{
    TempFolder folder;
    // This answer parses as ssRunning on its own, so each case below that still yields ssNone
    // shows the query throws the output away when the run went wrong.
    const QByteArray running = "printf 'LoadState=loaded\\nActiveState=active\\nSubState=running\\n'\n";
    struct Case {
        const char *name;
        QString command;
    };
    // Missing cannot start; NotExecutable has neither the #! line nor the execute bit;
    // FailsAfterAnswering and KilledAfterAnswering print the answer and then end with a non-zero
    // code or a signal; Floods prints ten million bytes before the answer.
    const Case cases[] = {
        {"Missing", folder.File("nothing-here")},
        {"NotExecutable", [&] {
             const QString path = folder.File("plain");
             WriteBytes(path, running);
             return path;
         }()},
        {"FailsAfterAnswering", WriteCommand(folder, "fails", running + "exit 1\n")},
        {"KilledAfterAnswering", WriteCommand(folder, "killed", running + "kill -9 $$\n")},
        // Megabytes of nonsense, then a valid answer: past what is read.
        {"Floods", WriteCommand(folder, "floods", "head -c 10000000 /dev/zero | tr '\\0' 'x'\n" + running)},
    };
    // A fresh EnvGuard per case points the query at that case's script.
    for (const Case &c : cases) {
        const EnvGuard env("QX_SYSTEMCTL", QFile::encodeName(c.command));
        const TServiceStatus status = QueryServiceStatus(QStringLiteral("HalvrenZAV"));
        EXPECT_EQ(status.State, ssNone) << c.name;
        EXPECT_EQ(status.ProgramPath, QString()) << c.name;
    }
}

TEST(ServiceManager, AHangingCommandIsKilledAfterTheLimit)
{
    TempFolder folder;
    // The script writes its own process id here so the test can find it in /proc after the query
    // returns.
    const QString pidFile = folder.File("pid");
    // The command and a helper it started both hold the output open.
    const EnvGuard env("QX_SYSTEMCTL", QFile::encodeName(WriteCommand(
                                           folder, "hangs", "echo $$ > '" + pidFile.toUtf8() + "'\nsleep 600 &\nsleep 600\n")));
    int idleCalls = 0;

    // The second argument is called while the query waits; a count above zero shows it ran during
    // the wait.
    const TServiceStatus status = QueryServiceStatus(QStringLiteral("HalvrenZAV"), [&] { ++idleCalls; });

    EXPECT_EQ(status.State, ssNone);
    EXPECT_GT(idleCalls, 0) << "the caller could process its messages meanwhile";
    // An empty file means the script never ran, and the checks below would prove nothing.
    const QByteArray pid = ReadBytes(pidFile).trimmed();
    ASSERT_FALSE(pid.isEmpty());
    // Killed with its process group: nothing of it is left running.
    QElapsedTimer timer;
    timer.start();
    bool gone = false;
    // Polls for up to 30 seconds. The process counts as gone once its stat entry cannot be read,
    // or its state letter is Z, a zombie not yet reaped. The letter follows ") " after the name,
    // and the name may itself contain ')', so the last one is used: in "123 (hangs) S" the ')' is
    // at index 10, so index 12 gives "S".
    while (!gone && timer.elapsed() < 30000) {
        const QByteArray stat = ReadBytes("/proc/" + QString::fromLatin1(pid) + "/stat");
        gone = stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
    }
    EXPECT_TRUE(gone);
}

TEST(ServiceManager, ControlServiceRunsStartOrStopAndReportsTheOutcome)
{
    TempFolder folder;
    const QString log = folder.File("arguments");
    // The script appends its arguments, each followed by a blank, to the log and refuses only
    // "start": it writes "refused" to standard error and exits with 3; any other call exits with
    // 0.
    const EnvGuard env("QX_SYSTEMCTL",
                       QFile::encodeName(WriteCommand(folder, "ctl",
                                                      "printf '%s ' \"$@\" >> '" + log.toUtf8() +
                                                          "'\n[ \"$1\" = start ] && { echo refused >&2; exit 3; }\nexit 0\n")));
    // false asks for stop and true for start, as the order in the log at the end shows.
    const TCommandResult stop = ControlService(QStringLiteral("HalvrenZAV"), false, 10000);
    EXPECT_TRUE(stop.Succeeded());
    const TCommandResult start = ControlService(QStringLiteral("HalvrenZAV"), true, 10000);
    EXPECT_FALSE(start.Succeeded());
    // ExitCode carries the script's 3 unchanged, and Errors carries the standard error text with
    // its line end.
    EXPECT_EQ(start.ExitCode, 3u);
    EXPECT_EQ(start.Errors, "refused\n");
    EXPECT_EQ(ReadBytes(log), "stop HalvrenZAV.service start HalvrenZAV.service ");
}

} // namespace
