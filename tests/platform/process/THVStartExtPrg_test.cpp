// The launcher with real child programs (tests/helpers/launch_target).
#include "platform/process/THVStartExtPrg.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace testsupport;

namespace {

QString Target()
{
    return HelperProgram(QStringLiteral("launch_target"));
}

// Processes events until done() holds; false when that takes unreasonably long (a hang
// guard, not a timing check).
bool ProcessEventsUntil(const std::function<bool()> &done, int limitMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    // done() is checked before anything else, so a condition already met returns true without
    // processing events; each round processes events for up to 10 ms, then sleeps 1 ms so the
    // child programs get to run.
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Ended: no longer in /proc, or a zombie that only waits to be reaped.
bool ProcessIsGone(int pid)
{
    // A stat line reads like "1234 (launch_target) Z ...": the state letter sits two characters
    // after the last ')', searched from the end because the command name may itself hold ')'. An
    // empty read counts as the entry being gone.
    return ProcessEventsUntil([pid] {
        const QByteArray stat = ReadBytes(QStringLiteral("/proc/%1/stat").arg(pid));
        return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
    });
}

// A launcher whose events are written down in order.
struct RecordedLauncher {
    THVStartExtPrg launcher;
    QStringList events;
    bool finished = false;

    // Progress is hooked only on request, because how often it fires depends on timing.
    explicit RecordedLauncher(bool withProgress = false)
    {
        launcher.OnAppStarted = [this](THVStartExtPrg *) { events << QStringLiteral("started"); };
        launcher.OnError = [this](THVStartExtPrg *, uint32_t code, const QString &message) {
            events << QStringLiteral("error %1 %2").arg(code).arg(message);
        };
        launcher.OnAppFinished = [this](THVStartExtPrg *, uint32_t code) {
            events << QStringLiteral("finished %1").arg(code);
            finished = true;
        };
        if (withProgress)
            launcher.OnProgress = [this](THVStartExtPrg *) {
                // Repeated progress calls collapse into one entry, so the expected list holds
                // "progress" once however often it fired.
                if (events.isEmpty() || events.last() != QLatin1String("progress"))
                    events << QStringLiteral("progress");
            };
    }
    // All settings are applied before Start, because the launcher ignores setters while a run is
    // active.
    void Run(const QString &program, const QString &parameters, TProcessOptions options = poNoteExit | poForceExit)
    {
        launcher.SetAppPathAndName(program);
        launcher.SetCmdLine(parameters);
        launcher.SetWaitOptions(options);
        launcher.Start();
    }
    bool WaitFinished() { return ProcessEventsUntil([this] { return finished; }); }
};

TEST(THVStartExtPrg, AWaitedRunReportsStartProgressErrorAndFinishInOrder)
{
    RecordedLauncher run(true);
    run.Run(Target(), QStringLiteral("exit 5"));
    ASSERT_TRUE(run.WaitFinished());
    // OnError carries the program's own status 5 with an empty message, while with poForceExit the
    // finish carries 50001 instead of 5.
    EXPECT_EQ(run.events, (QStringList{"started", "progress", "error 5 ", "finished 50001"}));
    // After a run that did start, AppReady holds and StartRefused does not; the refused cases
    // below show the opposite pair.
    EXPECT_TRUE(run.launcher.AppReady());
    EXPECT_FALSE(run.launcher.StartRefused());
}

TEST(THVStartExtPrg, WithoutForceExitTheFinishCarriesTheProgramsOwnCode)
{
    RecordedLauncher run;
    run.Run(Target(), QStringLiteral("exit 0"), poNoteExit);
    ASSERT_TRUE(run.WaitFinished());
    // Without poForceExit the finish code equals the exit status, and OnError still fires.
    EXPECT_EQ(run.events, (QStringList{"started", "error 0 ", "finished 0"})) << "OnError fires also for 0";
}

TEST(THVStartExtPrg, AProgramEndingWithTwoGetsTheMessageOfAMissingFile)
{
    RecordedLauncher run;
    run.Run(Target(), QStringLiteral("exit 2"), poNoteExit);
    ASSERT_TRUE(run.WaitFinished());
    // events[0] is "started", so the error is the second entry: status 2 gets the same message as
    // a missing program file, followed by the program path.
    EXPECT_EQ(run.events.value(1), "error 2 Datei nicht gefunden:" + Target());
}

TEST(THVStartExtPrg, ProgramsThatCannotRunAreReportedAndNeverStarted)
{
    TempFolder folder;
    const QString notExecutable = folder.File("data.bin");
    WriteBytes(notExecutable, "not a program");
    const QString noInterpreter = folder.File("setup.sh");
    // Executable but without a "#!" line, so the kernel refuses it; any shell running it instead
    // would create "ran".
    WriteBytes(noInterpreter, "touch " + folder.File("ran").toUtf8() + "\n");
    ::chmod(QFile::encodeName(noInterpreter).constData(), 0755);
    const QString badInterpreter = folder.File("bad.sh");
    WriteBytes(badInterpreter, "#!/nonexistent/shell\ntouch " + folder.File("ran").toUtf8() + "\n");
    ::chmod(QFile::encodeName(badInterpreter).constData(), 0755);

    struct Case {
        const char *name;
        QString program;
        QString expected;
    };
    // A missing path or a folder gets code 2 and the missing-file message; a file the kernel
    // refuses to run gets 50003 with the system's reason in parentheses.
    const Case cases[] = {
        {"Missing", folder.File("missing.exe"), "error 2 Datei nicht gefunden:" + folder.File("missing.exe")},
        {"Folder", folder.Path(), "error 2 Datei nicht gefunden:" + folder.Path()},
        {"NotExecutable", notExecutable,
         "error 50003 Programm konnte nicht gestartet werden: " + notExecutable + " (Permission denied)"},
        {"ScriptWithoutInterpreterLine", noInterpreter,
         "error 50003 Programm konnte nicht gestartet werden: " + noInterpreter + " (Exec format error)"},
        {"MissingInterpreter", badInterpreter,
         "error 50003 Programm konnte nicht gestartet werden: " + badInterpreter + " (No such file or directory)"},
    };
    for (const Case &c : cases) {
        RecordedLauncher run;
        run.Run(c.program, QString());
        ASSERT_TRUE(run.WaitFinished()) << c.name;
        // The second space-separated word of the expected error is its code, e.g. "error 2
        // Datei..." gives "2", which the finish event must repeat.
        const QString code = c.expected.section(' ', 1, 1);
        // No "started" entry: a program that cannot run is refused before it starts.
        EXPECT_EQ(run.events, (QStringList{c.expected, "finished " + code})) << c.name;
        EXPECT_TRUE(run.launcher.StartRefused()) << c.name;
        EXPECT_FALSE(run.launcher.AppReady()) << c.name;
    }
    EXPECT_FALSE(QFile::exists(folder.File("ran"))) << "no shell ran a script that the kernel refused";
}

TEST(THVStartExtPrg, AProgramWithoutFolderIsTheFileInTheCurrentFolder)
{
    // The file checked is the file started: never a program of that name on PATH.
    TempFolder folder;
    const QString marker = folder.File("ran");
    // A script named like a system program, present only in the temporary folder; when run it
    // writes "script" into the marker.
    WriteBytes(folder.File("true"), "#!/bin/sh\necho script > '" + marker.toUtf8() + "'\n");
    ::chmod(QFile::encodeName(folder.File("true")).constData(), 0755);
    // Restores the former current folder when the test leaves, also when an ASSERT ends it early,
    // so later tests keep the folder they started with.
    struct CurrentFolder {
        QString before = QDir::currentPath();
        ~CurrentFolder() { QDir::setCurrent(before); }
    } restore;
    ASSERT_TRUE(QDir::setCurrent(folder.Path()));

    RecordedLauncher here;
    // A name without a folder part is taken from the current folder, so this runs the script and
    // not a "true" found on PATH.
    here.Run(QStringLiteral("true"), QString(), poNoteExit);
    ASSERT_TRUE(here.WaitFinished());
    EXPECT_EQ(ReadBytes(marker), QByteArray("script\n")) << "the script of the current folder ran";
    EXPECT_EQ(here.events.value(0), "started");

    RecordedLauncher onPathOnly;
    // sh is on PATH but not in the current folder, so it counts as missing: code 2 and no start.
    onPathOnly.Run(QStringLiteral("sh"), QString(), poNoteExit);
    ASSERT_TRUE(onPathOnly.WaitFinished());
    EXPECT_EQ(onPathOnly.events, (QStringList{"error 2 Datei nicht gefunden:sh", "finished 2"}));
}

TEST(THVStartExtPrg, MessagesGoThroughTheTranslator)
{
    RecordedLauncher run;
    // The translator receives the message source text; the brackets show exactly which part it
    // got.
    run.launcher.Translator = [](const char *source) { return QStringLiteral("[") + QString::fromUtf8(source) + "]"; };
    run.Run(QStringLiteral("/nonexistent/x"), QString(), poNoteExit);
    ASSERT_TRUE(run.WaitFinished());
    // The source text begins with "!!" and ends before the path, so the path is appended after
    // translation.
    EXPECT_EQ(run.events.value(0), "error 2 [!!Datei nicht gefunden:]/nonexistent/x");
}

TEST(THVStartExtPrg, AUserWithoutAdministratorRightsIsRefusedWhenRightsAreNeeded)
{
    QX_REQUIRE_ROOT("needs root to run the probe as an ordinary user");
    QByteArray output;
    // As an ordinary user the probe is refused: no start, and error and finish both carry 500050.
    ASSERT_EQ(RunAsNobody(HelperProgram("launcher_probe"), {"/bin/true"}, 60000, &output), 0) << output.constData();
    EXPECT_EQ(output, "error 500050 \nfinished 500050\n");

    // As root the same program runs.
    QProcess probe;
    probe.start(HelperProgram("launcher_probe"), {"/bin/true"});
    ASSERT_TRUE(probe.waitForFinished(60000));
    // As root it starts, and /bin/true gives error 0 and the same finish 50001 as the first test
    // above.
    EXPECT_EQ(probe.readAllStandardOutput(), "started\nerror 0 \nfinished 50001\n");
}

TEST(THVStartExtPrg, WithoutWaitOptionsOnlyTheErrorEventFiresWithStillActive)
{
    TempFolder folder;
    RecordedLauncher run(true);
    // Wait options 0; wait-for holds the helper until the "go" file exists and then makes the
    // "done" file, so the test decides when the program ends.
    run.Run(Target(), "wait-for " + folder.File("go") + " " + folder.File("done"), 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return run.events.size() == 2; }));
    // Only start and an error with code 259 arrive; no progress fires although it was hooked.
    EXPECT_EQ(run.events, (QStringList{"started", "error 259 "}));
    EXPECT_FALSE(run.launcher.Active()) << "no wait options: never active";
    // The program has been let go, not killed: it goes on and does its work.
    WriteBytes(folder.File("go"), "");
    ASSERT_TRUE(ProcessEventsUntil([&] { return QFile::exists(folder.File("done")); }));
    // One more round of events after the program ended must bring no finish and no further error.
    QCoreApplication::processEvents();
    EXPECT_EQ(run.events.size(), 2) << run.events.join('|').toStdString();
}

TEST(THVStartExtPrg, StopKillsAProgramThatIgnoresTheCloseRequestAndSuppressesLaterEvents)
{
    TempFolder folder;
    RecordedLauncher run(true);
    const QString marker = folder.File("ignoring");
    // ignore-term writes the helper's process id into the marker and ignores the close request.
    run.Run(Target(), "ignore-term " + marker + " 60000");
    // Waits for both the start event and the marker, so Stop meets a program that already ignores
    // the close request.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !run.events.isEmpty() && !ReadBytes(marker).isEmpty(); }));
    EXPECT_TRUE(run.launcher.Active());

    run.launcher.Stop();

    // Stop has done its work when it returns: the launcher is inactive at once, without processing
    // events.
    EXPECT_FALSE(run.launcher.Active());
    // The program ignored the close request, so only a forced kill can have ended it.
    EXPECT_TRUE(ProcessIsGone(ReadBytes(marker).toInt()));
    QCoreApplication::processEvents();
    // Processing events after Stop delivers neither error nor finish.
    EXPECT_EQ(run.events.filter(QRegularExpression("error|finished")), QStringList());
}

TEST(THVStartExtPrg, ForcedEndTakesTheWholeProcessGroup)
{
    TempFolder folder;
    RecordedLauncher run;
    const QString pidFile = folder.File("child.pid");
    // family starts a child of the helper and writes that child's id to pidFile.
    run.Run(Target(), "family " + pidFile + " 60000");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !ReadBytes(pidFile).isEmpty(); }));
    const int child = ReadBytes(pidFile).toInt();
    ASSERT_GT(child, 0);
    run.launcher.Stop();
    EXPECT_TRUE(ProcessIsGone(child)) << "the program's own child went with it";
}

TEST(THVStartExtPrg, DestroyingARunningLauncherEndsItsProgram)
{
    TempFolder folder;
    const QString marker = folder.File("ignoring");
    int pid = 0;
    {
        THVStartExtPrg launcher;
        launcher.SetAppPathAndName(Target());
        launcher.SetCmdLine("ignore-term " + marker + " 60000");
        launcher.SetWaitOptions(poNoteExit | poForceExit);
        launcher.OnAppStarted = [&](THVStartExtPrg *) {};
        launcher.Start();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !ReadBytes(marker).isEmpty(); }));
        pid = ReadBytes(marker).toInt();
        ASSERT_GT(pid, 0);
    }
    EXPECT_TRUE(ProcessIsGone(pid));
}

TEST(THVStartExtPrg, SettingsAreFixedWhileActiveAndFreeAfterStop)
{
    RecordedLauncher run;
    run.Run(Target(), QStringLiteral("sleep 60000"));
    // AppReady is awaited so the setters below meet a run that is surely active.
    ASSERT_TRUE(ProcessEventsUntil([&] { return run.launcher.AppReady(); }));
    ASSERT_TRUE(run.launcher.Active());
    // Every setter below is ignored while active; the getters still return what Run set.
    run.launcher.SetCmdLine(QStringLiteral("exit 1"));
    run.launcher.SetAppPathAndName(QStringLiteral("/bin/other"));
    run.launcher.SetAppPath(QStringLiteral("/bin"));
    run.launcher.SetAppFilename(QStringLiteral("other"));
    run.launcher.SetWaitOptions(0);
    run.launcher.SetShowWindow(swHide);
    EXPECT_EQ(run.launcher.CmdLine(), "sleep 60000");
    EXPECT_EQ(run.launcher.AppPathAndName(), Target());
    EXPECT_EQ(run.launcher.AppFilename(), "launch_target");
    EXPECT_EQ(run.launcher.WaitOptions(), poNoteExit | poForceExit);
    // swShow is the value the launcher already had, as Run never sets ShowWindow.
    EXPECT_EQ(run.launcher.ShowWindow(), swShow);

    // After Stop the launcher is inactive and accepts settings again.
    run.launcher.Stop();
    run.launcher.SetCmdLine(QStringLiteral("exit 1"));
    EXPECT_EQ(run.launcher.CmdLine(), "exit 1");
}

TEST(THVStartExtPrg, ANewStartReplacesAFinishedRun)
{
    RecordedLauncher run;
    run.Run(Target(), QStringLiteral("exit 3"), poNoteExit);
    ASSERT_TRUE(run.WaitFinished());
    run.launcher.Stop(); // the finished run keeps the launcher active until stopped
    run.events.clear();
    // Cleared so WaitFinished waits for the second run's finish, not the first.
    run.finished = false;
    run.Run(Target(), QStringLiteral("exit 4"), poNoteExit);
    ASSERT_TRUE(run.WaitFinished());
    EXPECT_EQ(run.events, (QStringList{"started", "error 4 ", "finished 4"}));
}

TEST(THVStartExtPrg, StartFromInsideItsOwnFinishEventRunsTheNextProgram)
{
    RecordedLauncher run;
    int finishes = 0;
    // Replaces the recorder's callback to count finishes and restart once from inside the event.
    run.launcher.OnAppFinished = [&](THVStartExtPrg *sender, uint32_t code) {
        run.events << QStringLiteral("finished %1").arg(code);
        if (++finishes == 1) {
            // Stop first: a finished run keeps the launcher active, and an active launcher would
            // ignore SetCmdLine.
            sender->Stop();
            sender->SetCmdLine(QStringLiteral("exit 7"));
            sender->Start();
        }
    };
    run.Run(Target(), QStringLiteral("exit 6"), poNoteExit);
    ASSERT_TRUE(ProcessEventsUntil([&] { return finishes == 2; }));
    EXPECT_EQ(run.events, (QStringList{"started", "error 6 ", "finished 6", "started", "error 7 ", "finished 7"}));
}

struct PathCase {
    const char *name;
    std::function<void(THVStartExtPrg &)> set;
    QString pathAndName, path, filename;
};

TEST(THVStartExtPrg, PathPropertiesFollowEachOther)
{
    // Only '/' separates folder and name: a backslash stays in the name, a top-level name keeps
    // "/" as folder, trailing separators are dropped on joining ("/opt/tools//" + "setup" gives
    // "/opt/tools/setup"), a folder alone leaves the full path empty, and a new folder rebuilds
    // the full path with the kept name.
    const PathCase cases[] = {
        {"BackslashIsPartOfTheName", [](THVStartExtPrg &l) { l.SetAppPathAndName("/opt/a\\b.exe"); }, "/opt/a\\b.exe",
         "/opt", "a\\b.exe"},
        {"LinuxPathSplits", [](THVStartExtPrg &l) { l.SetAppPathAndName("/opt/tools/x"); }, "/opt/tools/x",
         "/opt/tools", "x"},
        {"RootFolderStays", [](THVStartExtPrg &l) { l.SetAppPathAndName("/x"); }, "/x", "/", "x"},
        {"FolderAndNameJoin",
         [](THVStartExtPrg &l) {
             l.SetAppPath("/opt/tools//");
             l.SetAppFilename("setup");
         },
         "/opt/tools/setup", "/opt/tools", "setup"},
        {"FolderAloneLeavesTheFullPath", [](THVStartExtPrg &l) { l.SetAppPath("/opt"); }, "", "/opt", ""},
        {"NewFolderRebuildsTheFullPath",
         [](THVStartExtPrg &l) {
             l.SetAppPathAndName("/a/x");
             l.SetAppPath("/b");
         },
         "/b/x", "/b", "x"},
    };
    for (const PathCase &c : cases) {
        THVStartExtPrg launcher;
        c.set(launcher);
        EXPECT_EQ(launcher.AppPathAndName(), c.pathAndName) << c.name;
        EXPECT_EQ(launcher.AppPath(), c.path) << c.name;
        EXPECT_EQ(launcher.AppFilename(), c.filename) << c.name;
    }
}

// What the started program received: its current folder, then its arguments.
QStringList Recorded(const QString &file)
{
    // The helper writes NUL-terminated parts, so the final NUL leaves an empty last part, which is
    // dropped; "dir\0a b\0" gives {"dir", "a b"}, part 0 being the folder.
    QStringList parts = QString::fromUtf8(ReadBytes(file)).split(QChar(0));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

TEST(THVStartExtPrg, TheCommandLineIsSplitLikeWindowsAndNeverSeenByAShell)
{
    TempFolder folder;
    const QString record = folder.File("args");
    const QString canary = folder.File("canary");
    RecordedLauncher run;
    // Leading blanks, a quoted part with a blank, an escaped quote, shell substitutions, a
    // semicolon, a pipe, trailing blanks and a tab.
    run.Run(Target(), "  record " + record + " \"a b\" c\\\"d $(touch " + canary + ") `touch " + canary + "`; |  \t");
    ASSERT_TRUE(run.WaitFinished());
    // mid(1) drops the folder: "a b" stays one word, \" becomes a plain quote, the substitution
    // syntax stays literal and is split at blanks, and the trailing blanks and tab add no word.
    EXPECT_EQ(Recorded(record).mid(1), (QStringList{"a b", "c\"d", "$(touch", canary + ")", "`touch", canary + "`;", "|"}));
    // The canary would exist if a shell had run either substitution.
    EXPECT_FALSE(QFile::exists(canary));
}

TEST(THVStartExtPrg, TheWorkingFolderIsStartPathElseTheProgramsFolder)
{
    TempFolder folder;
    // A folder name with a blank, so a working folder split at blanks would show.
    const QString programFolder = folder.File("program folder");
    QDir().mkpath(programFolder);
    const QString program = programFolder + "/launch_target";
    ASSERT_TRUE(QFile::copy(Target(), program));
    QFile::setPermissions(program, QFile::permissions(Target()));
    const QString other = folder.File("other");
    QDir().mkpath(other);

    RecordedLauncher fromProgramFolder;
    fromProgramFolder.Run(program, "record " + folder.File("1"));
    ASSERT_TRUE(fromProgramFolder.WaitFinished());
    // Without a start path the program runs in its own folder, not in the test's current one.
    EXPECT_EQ(Recorded(folder.File("1")).value(0), programFolder);

    RecordedLauncher fromStartPath;
    fromStartPath.launcher.SetStartPath(other);
    fromStartPath.Run(program, "record " + folder.File("2"));
    ASSERT_TRUE(fromStartPath.WaitFinished());
    // A start path wins over the program's folder.
    EXPECT_EQ(Recorded(folder.File("2")).value(0), other);
}

TEST(THVStartExtPrg, TrimCmdLineOffPassesTheParametersAsWritten)
{
    TempFolder folder;
    RecordedLauncher run;
    run.launcher.SetTrimCmdLine(false);
    // A leading blank is a separator anyway; what trimming would change is a trailing
    // control character inside a quoted part.
    run.Run(Target(), "record " + folder.File("args") + " \"x\x01");
    ASSERT_TRUE(run.WaitFinished());
    // The control character after the opening quote reaches the program unchanged.
    EXPECT_EQ(Recorded(folder.File("args")).mid(1), QStringList{"x\x01"});
}

} // namespace
