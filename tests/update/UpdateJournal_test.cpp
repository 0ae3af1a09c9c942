/*
 * Tests the journal an update run keeps. A run creates it, writes its plan, then records apply,
 * service stop and restart, and the outcome; Read parses it back into Contents and reports how far
 * the run got. Reads go through a FolderHandle and a SystemFile that holds the file, and a journal
 * still held by a living run reads as InUse. Hand-written texts cut at each record show three
 * things. Only whole lines count, damage before the plan is whole makes the journal Damaged, and
 * links are neither created through nor read.
 */
#include "update/UpdateJournal.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// previous defaults to an empty FileIdentity, and staged to {10, 20}.
JournalEntry Entry(const QString &relative, FileChangeKind kind, FileIdentity previous = {}, FileIdentity staged = {10, 20})
{
    JournalEntry entry;
    entry.relative = relative;
    entry.kind = kind;
    entry.previous = previous;
    entry.staged = staged;
    return entry;
}

// The size is asserted first, so the loop never indexes past the shorter list. Every field is then
// compared in order, with the index in the message.
void ExpectSameEntries(const QList<JournalEntry> &actual, const QList<JournalEntry> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].relative, expected[i].relative) << i;
        EXPECT_EQ(actual[i].kind, expected[i].kind) << i;
        EXPECT_EQ(actual[i].previous, expected[i].previous) << i;
        EXPECT_EQ(actual[i].staged, expected[i].staged) << i;
    }
}

// Reads a journal of the given text, written to a file of folder.
UpdateJournal::ReadResult ReadJournalText(const TempFolder &folder, const QByteArray &text,
                                          UpdateJournal::Contents &contents)
{
    // Each call overwrites the same file, so one folder serves every case.
    WriteBytes(folder.File("journal"), text);
    FolderHandle handle;
    EXPECT_TRUE(handle.Open(folder.Path()));
    SystemFile held;
    return UpdateJournal::Read(handle, "journal", contents, held);
}

TEST(UpdateJournal, ReadsBackEveryRecordWhateverTheNamesHold)
{
    const TempFolder folder;
    FolderHandle handle;
    ASSERT_TRUE(handle.Open(folder.Path()));
    // A blank, an umlaut and a literal %41 check that the staging path survives escaping without
    // being decoded on the way back.
    const QString staging = QStringLiteral("/staging folder/ä %41");
    // The names hold what a line-based format must escape: blanks, line breaks, a carriage return,
    // a percent sign before hex digits, non-ASCII text, a lone U+DC80 standing for a non-UTF-8
    // byte, and backslashes with dots.
    const QList<JournalEntry> plan = {
        Entry("plain.dll", FileChangeKind::Replaced, {1234, 1700000000123}),
        Entry("with blank.dll", FileChangeKind::Added),
        Entry("line\nbreak\r.dll", FileChangeKind::Added),
        Entry("percent%41.txt", FileChangeKind::Replaced, {-1, 0}, {-1, 0}),
        Entry(QStringLiteral("umlaut-ä/€.dll"), FileChangeKind::Added),
        Entry(QString(QChar(0xDC80)) + QStringLiteral("not utf-8"), FileChangeKind::Added),
        Entry("..\\not a parent\\x.dll", FileChangeKind::Added),
        Entry("qx_update.ini", FileChangeKind::NotCopied),
    };

    UpdateJournal journal;
    ASSERT_TRUE(journal.Create(handle, "journal", staging, "bin/qxupdater"));
    journal.SetPlan(plan);
    ASSERT_TRUE(journal.RecordApply({&handle}));
    // The calls come in order: Create, then SetPlan, then RecordApply. Only after apply is the
    // phase Applying.
    EXPECT_EQ(journal.CurrentPhase(), UpdateJournal::Phase::Applying);

    // While the run lives, its journal is its own.
    SystemFile held;
    UpdateJournal::Contents contents;
    // While the journal object still holds the file, a second reader gets InUse.
    EXPECT_EQ(UpdateJournal::Read(handle, "journal", contents, held), UpdateJournal::ReadResult::InUse);

    // An outcome after apply moves the phase to CleaningUp. After Close, the same Read succeeds.
    ASSERT_TRUE(journal.RecordOutcome(UpdateOutcome::FinishedWithErrors));
    journal.Close();
    ASSERT_EQ(UpdateJournal::Read(handle, "journal", contents, held), UpdateJournal::ReadResult::Read);
    EXPECT_EQ(contents.phase, UpdateJournal::Phase::CleaningUp);
    EXPECT_EQ(contents.outcome, UpdateOutcome::FinishedWithErrors);
    EXPECT_EQ(contents.stagingFolder, staging);
    EXPECT_EQ(contents.programName, "bin/qxupdater");
    // Every name, odd characters included, comes back exactly as planned.
    ExpectSameEntries(contents.entries, plan);
}

TEST(UpdateJournal, TellsHowFarTheRunGotAndIgnoresWhatAKillCutShort)
{
    // The header lines hold the format tag with its version, the staging folder and the program
    // name. Each file record holds a kind letter, four numbers and the relative path.
    const QByteArray header = "QXUpdateJournal 1\nstaging /s\nprogram qxupdater\n";
    const QByteArray files = "file R 5 7 9 11 a.dll\nfile A -1 0 3 4 sub/b.dll\n";
    // File records count only once a whole apply line follows. An outcome line alone also ends the
    // plan, as for a cancelled run. A last line without its newline is ignored, so the phase stays
    // where the previous whole line left it. Text that is no journal is Damaged, while an empty or
    // cut-short header is NotBegun.
    const struct {
        const char *name;
        QByteArray text;
        UpdateJournal::ReadResult result;
        UpdateJournal::Phase phase;
        int entries;
    } cases[] = {
        {"header only", header, UpdateJournal::ReadResult::Read, UpdateJournal::Phase::Preparing, 0},
        {"files without their record", header + files, UpdateJournal::ReadResult::Read, UpdateJournal::Phase::Preparing, 0},
        {"apply mark cut short", header + files + "appl", UpdateJournal::ReadResult::Read,
         UpdateJournal::Phase::Preparing, 0},
        {"apply", header + files + "apply\n", UpdateJournal::ReadResult::Read, UpdateJournal::Phase::Applying, 2},
        {"apply, outcome cut short", header + files + "apply\noutcome do", UpdateJournal::ReadResult::Read,
         UpdateJournal::Phase::Applying, 2},
        {"apply and outcome", header + files + "apply\noutcome done\n", UpdateJournal::ReadResult::Read,
         UpdateJournal::Phase::CleaningUp, 2},
        {"outcome without apply (cancelled)", header + files + "outcome cancelled\n", UpdateJournal::ReadResult::Read,
         UpdateJournal::Phase::CleaningUp, 2},
        // A whole line that no run writes, before the plan is whole: nothing can be acted on.
        {"a path leaving its folder", header + "file A -1 0 1 1 sub/../../etc/passwd\napply\n",
         UpdateJournal::ReadResult::Damaged, UpdateJournal::Phase::Preparing, 0},
        {"an absolute path", header + "file A -1 0 1 1 /etc/passwd\napply\n", UpdateJournal::ReadResult::Damaged,
         UpdateJournal::Phase::Preparing, 0},
        {"a damaged escape", header + "file A -1 0 1 1 a%zz\napply\n", UpdateJournal::ReadResult::Damaged,
         UpdateJournal::Phase::Preparing, 0},
        {"an unknown record after the plan", header + files + "apply\nsomething\noutcome done\n",
         UpdateJournal::ReadResult::Read, UpdateJournal::Phase::Applying, 2},
        {"no journal", "[COMMON]\nORGEXE=x\n", UpdateJournal::ReadResult::Damaged, UpdateJournal::Phase::Preparing, 0},
        {"empty", "", UpdateJournal::ReadResult::NotBegun, UpdateJournal::Phase::Preparing, 0},
        {"header cut short", "QXUpdateJour", UpdateJournal::ReadResult::NotBegun, UpdateJournal::Phase::Preparing, 0},
    };
    // One folder serves all cases, because ReadJournalText overwrites the file each time.
    const TempFolder folder;
    for (const auto &c : cases) {
        UpdateJournal::Contents contents;
        // ASSERT stops at the first wrong result, so the phase and entry checks never report
        // against a mismatched case.
        ASSERT_EQ(ReadJournalText(folder, c.text, contents), c.result) << c.name;
        EXPECT_EQ(contents.phase, c.phase) << c.name;
        EXPECT_EQ(contents.entries.size(), c.entries) << c.name;
    }
}

TEST(UpdateJournal, NotesAServiceStopUntilTheServiceRunsAgain)
{
    const QByteArray header = "QXUpdateJournal 1\nstaging /s\nprogram qxupdater\n";
    // A stop counts from a whole "service stopped" line until a whole "service restarted" line.
    // Cut-short lines, and any other word after service, change nothing.
    const struct {
        const char *name;
        QByteArray text;
        bool serviceStopped;
    } cases[] = {
        {"no service record", header + "apply\n", false},
        {"stopped", header + "service stopped\n", true},
        {"stop note cut short", header + "service stop", false},
        {"stopped, then outcome", header + "service stopped\napply\noutcome done\n", true},
        {"stopped and restarted", header + "service stopped\napply\noutcome done\nservice restarted\n", false},
        {"restart note cut short", header + "service stopped\noutcome done\nservice resta", true},
        {"another word after the plan", header + "apply\nservice paused\n", false},
    };
    const TempFolder folder;
    for (const auto &c : cases) {
        UpdateJournal::Contents contents;
        ASSERT_EQ(ReadJournalText(folder, c.text, contents), UpdateJournal::ReadResult::Read) << c.name;
        EXPECT_EQ(contents.serviceStopped, c.serviceStopped) << c.name;
    }

    // The records as a run writes them.
    for (const bool restarted : {false, true}) {
        // Each run writes its journal under its own name in the same folder, so the two loops do
        // not meet.
        const QString name = restarted ? "restarted" : "stopped";
        FolderHandle handle;
        ASSERT_TRUE(handle.Open(folder.Path()));
        UpdateJournal journal;
        // Create accepts an empty program name.
        ASSERT_TRUE(journal.Create(handle, name, "/s", QString()));
        ASSERT_TRUE(journal.RecordServiceStopped());
        ASSERT_TRUE(journal.RecordOutcome(UpdateOutcome::Done));
        if (restarted) {
            ASSERT_TRUE(journal.RecordServiceRestarted());
        }
        // ServiceLeftStopped answers from what this object recorded, before anything is read back.
        EXPECT_EQ(journal.ServiceLeftStopped(), !restarted);
        journal.Close();
        SystemFile held;
        UpdateJournal::Contents contents;
        ASSERT_EQ(UpdateJournal::Read(handle, name, contents, held), UpdateJournal::ReadResult::Read);
        EXPECT_EQ(contents.serviceStopped, !restarted);
        EXPECT_EQ(contents.phase, UpdateJournal::Phase::CleaningUp);
    }
}

TEST(UpdateJournal, IsNeverCreatedThroughAnExistingNameOrLink)
{
    const TempFolder folder;
    WriteBytes(folder.File("target"), "must stay");
    // The name the journal would take is a link to an existing file. Create must fail and leave
    // the target's bytes as they were.
    ASSERT_TRUE(QFile::link(folder.File("target"), folder.File("journal")));
    FolderHandle handle;
    ASSERT_TRUE(handle.Open(folder.Path()));
    UpdateJournal journal;
    EXPECT_FALSE(journal.Create(handle, "journal", "/s", QString()));
    EXPECT_EQ(ReadBytes(folder.File("target")), "must stay");
    // Nor read through one.
    UpdateJournal::Contents contents;
    SystemFile held;
    // The target now holds a well-formed journal, so the Damaged result comes from reading through
    // the link, not from its text.
    WriteBytes(folder.File("target"), "QXUpdateJournal 1\nstaging /s\nprogram x\noutcome done\n");
    EXPECT_EQ(UpdateJournal::Read(handle, "journal", contents, held), UpdateJournal::ReadResult::Damaged);
}

} // namespace
