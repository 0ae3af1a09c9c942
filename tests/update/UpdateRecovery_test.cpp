// Recovery after a run that died, from states made with the updater's own steps and cut
// at the moments a kill can leave behind.
#include "update/UpdateRecovery.h"

#include "update/FileReplacement.h"
#include "update/StagedFiles.h"
#include "update/RecordingReporter.h"
#include "update/SentinelTree.h"
#include "update/UpdateTestFixture.h"
#include "update/UpdateWorkFolder.h"
#include "platform/files/FileServices.h"
#include "platform/files/PrivateFolder.h"
#include "platform/system/SystemFileSystem.h"
#include "text/translation/Translation.h"

#include <sys/stat.h>

using namespace testsupport;

namespace {

QString T(const char *text)
{
    return TranslateText(text);
}

class UpdateRecovery : public UpdateFolderFixture
{
protected:
    RecordingReporter reporter;
    UpdateJournal ownJournal; // the journal of the run that recovers (kept in memory here)
    UpdateFolders folders;
    const FolderHandle noOwnFolder; // the recovering run made none

    void SetUp() override
    {
        UpdateFolderFixture::SetUp();
        folders = Folders();
    }

    QStringList WorkFolders() const { return FindPrivateFolders(host, UpdateWorkFolder::NamePrefix()); }

    // A run that announced the replacement of files and then died: cut(plan) brings the
    // host folder to the state the kill left.
    void DieWhileReplacing(const QStringList &files, const std::function<void(const QList<JournalEntry> &)> &cut)
    {
        UpdateWorkFolder work;
        work.Open(folders.Host(), folders.Staging(), ListStagedFiles(folders.Staging()), QString());
        ASSERT_TRUE(work.IsValid());
        work.Preparation().Finish();
        const QList<JournalEntry> plan = PlanFileChanges(folders, files);
        work.Journal().SetPlan(plan);
        ASSERT_TRUE(work.Journal().RecordApply({&work.Folder(), &folders.Host()}));
        ForceFolders(backup);
        folders.OpenBackup(FolderHandle::Creation::OpenExisting);
        cut(plan);
        // The object goes as a killed process would: its journal stays behind.
    }

    void Apply(const QList<JournalEntry> &plan)
    {
        RecordingReporter quiet;
        ASSERT_EQ(ApplyFileChanges(quiet, folders, plan, nullptr, ScratchEntry{}), ApplyResult::Applied);
    }
};

TEST_F(UpdateRecovery, AnInterruptedReplacementIsUndoneWhereverTheKillCameAndTheBackupsStay)
{
    const QStringList files = {"a.dll", "b.dll", "c.dll", "sub/d.dll", "qx_update.ini"};
    const struct {
        const char *name;
        std::function<void(const QList<JournalEntry> &)> cut;
        QStringList backedUp; // previous versions that had reached the backup folder
    } cases[] = {
        {"before the first file", [](const QList<JournalEntry> &) {}, {}},
        {"a's previous version has its second name in the backup folder",
         [this](const QList<JournalEntry> &) {
             ASSERT_TRUE(SystemLinkFile(host + "/a.dll", backup + "/a.dll"));
         },
         {"a.dll"}},
        {"a's previous version moved to the backup folder, no file at the target",
         [this](const QList<JournalEntry> &) {
             ASSERT_TRUE(QFile::rename(host + "/a.dll", backup + "/a.dll"));
         },
         {"a.dll"}},
        {"a replaced", [this](const QList<JournalEntry> &plan) { Apply(plan.mid(0, 1)); }, {"a.dll"}},
        {"a replaced, b half copied after its backup",
         [this](const QList<JournalEntry> &plan) {
             Apply(plan.mid(0, 1));
             ASSERT_TRUE(QFile::rename(host + "/b.dll", backup + "/b.dll"));
             WriteBytes(host + "/b.dll", "ne");
         },
         {"a.dll", "b.dll"}},
        {"a replaced, b's backup copy cut short",
         [this](const QList<JournalEntry> &plan) {
             Apply(plan.mid(0, 1));
             WriteBytes(backup + "/b.dll", "ol");
         },
         {"a.dll"}},
        {"a and b replaced, the added c half written",
         [this](const QList<JournalEntry> &plan) {
             Apply(plan.mid(0, 2));
             WriteBytes(host + "/c.dll", "ne");
         },
         {"a.dll", "b.dll"}},
        {"every file replaced", [this](const QList<JournalEntry> &plan) { Apply(plan); }, {"a.dll", "b.dll"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(host).removeRecursively();
        QDir(stage).removeRecursively();
        SetUp();
        reporter = RecordingReporter();
        Install("a.dll", "old a");
        Install("b.dll", "old b");
        Install("keep.txt", "untouched");
        Stage("a.dll", "new a");
        Stage("b.dll", "new b");
        Stage("c.dll", "new c");
        Stage("sub/d.dll", "new d");
        Stage("qx_update.ini", "[COMMON]");
        const auto before = Files(host);
        DieWhileReplacing(files, c.cut);
        ASSERT_EQ(WorkFolders().size(), 1);

        const RecoveryResult result = RecoverInterruptedUpdates(folders, noOwnFolder, ownJournal, reporter);

        EXPECT_TRUE(result.complete);
        EXPECT_FALSE(result.outcomeOfThisJob.has_value());
        EXPECT_EQ(Files(host, {"backup/"}), before);
        // Every backup that was made completely stays; a copy cut short stays as the junk
        // it is until the next run empties the folder.
        for (const QString &name : c.backedUp)
            EXPECT_EQ(ReadBytes(backup + '/' + name), before.value(name)) << name.toStdString();
        EXPECT_TRUE(WorkFolders().isEmpty());
        ASSERT_GE(reporter.lines.size(), 2);
        EXPECT_EQ(reporter.lines.first().text, T("!!Unterbrochenes Update wird zurückgesetzt"));
        EXPECT_EQ(reporter.lines.first().level, 1);
        EXPECT_TRUE(reporter.lines.last().text.endsWith(T("!!%d Dateien wiederhergestellt").mid(2)));
    }
}

TEST_F(UpdateRecovery, AnInterruptedCleanupDeletesOnlyTheFilesItHadStaged)
{
    Install("a.dll", "new a");
    Stage("a.dll", "new a");
    Stage("b.dll", "new b");
    Stage("c.dll", "new c");
    Stage("qx_update.ini", "[COMMON]");
    {
        UpdateWorkFolder work;
        work.Open(folders.Host(), folders.Staging(), ListStagedFiles(folders.Staging()), QString());
        work.Journal().SetPlan(PlanFileChanges(folders, {"a.dll", "b.dll", "c.dll", "qx_update.ini"}));
        ASSERT_TRUE(work.Journal().RecordOutcome(UpdateOutcome::FinishedWithErrors));
    }
    // The clean-up had deleted a.dll when it died; b.dll was staged anew since.
    QFile::remove(stage + "/a.dll");
    Stage("b.dll", "b of a newer update");

    const RecoveryResult result = RecoverInterruptedUpdates(folders, noOwnFolder, ownJournal, reporter);

    EXPECT_EQ(Files(stage), (QMap<QString, QByteArray>{{"b.dll", "b of a newer update"}}));
    ASSERT_TRUE(result.outcomeOfThisJob.has_value());
    EXPECT_EQ(*result.outcomeOfThisJob, UpdateOutcome::FinishedWithErrors);
    EXPECT_EQ(reporter.Texts(), (QStringList{T("!!Unterbrochenes Update: Aufräumen wird abgeschlossen"),
                                             T("!!%d Dateien gelöscht").replace("%d", "2")}));
    EXPECT_TRUE(WorkFolders().isEmpty());
    EXPECT_EQ(Installed("a.dll"), "new a") << "the host's files are left as they are";
}

// After a kill, another user who may write the host folder swaps its folders for links
// to elsewhere, where files look like the ones the journal names (same size and time).
// The recovery resolves every entry beneath the host folder's handle: nothing outside is
// restored from, deleted or written, and a swapped folder counts as gone.
TEST_F(UpdateRecovery, FoldersSwappedForLinksAfterAKillLeadNothingOutsideTheHostFolder)
{
    SentinelTree outside(root.File("outside"));
    Install("a.dll", "old a");
    Stage("a.dll", "new a");
    Stage("sub/d.dll", "new d");
    Stage("qx_update.ini", "[COMMON]");
    DieWhileReplacing({"a.dll", "sub/d.dll", "qx_update.ini"}, [this](const QList<JournalEntry> &plan) { Apply(plan); });
    outside.Mimic("a.dll", backup + "/a.dll", 'X');
    ASSERT_TRUE(QFile::rename(backup, host + "/backup/moved"));
    ASSERT_TRUE(QFile::link(outside.Path(), backup));
    ASSERT_TRUE(QFile::rename(host + "/sub", host + "/sub-moved"));
    ASSERT_TRUE(QFile::link(outside.Path(), host + "/sub"));
    folders = Folders();

    const RecoveryResult result = RecoverInterruptedUpdates(folders, noOwnFolder, ownJournal, reporter);

    EXPECT_TRUE(result.complete);
    EXPECT_TRUE(outside.Untouched());
    EXPECT_FALSE(outside.SecretBelow(host));
    EXPECT_EQ(Installed("a.dll"), "new a") << "its backup is out of reach, not taken from elsewhere";
    EXPECT_EQ(Installed("sub-moved/d.dll"), "new d");

    // A killed clean-up whose staging folder was swapped for a link deletes nothing.
    Stage("b.dll", "new b");
    {
        UpdateWorkFolder work;
        work.Open(folders.Host(), folders.Staging(), {"b.dll"}, QString());
        work.Journal().SetPlan(PlanFileChanges(folders, {"b.dll"}));
        ASSERT_TRUE(work.Journal().RecordOutcome(UpdateOutcome::Done));
    }
    outside.Mimic("b.dll", stage + "/b.dll", 'Y');
    ASSERT_TRUE(QFile::rename(stage, root.File("stage-moved")));
    ASSERT_TRUE(QFile::link(outside.Path(), stage));
    reporter = RecordingReporter();

    RecoverInterruptedUpdates(folders, noOwnFolder, ownJournal, reporter);

    EXPECT_TRUE(outside.Untouched());
    EXPECT_EQ(reporter.Texts().last(), T("!!%d Dateien gelöscht").replace("%d", "0"));
    EXPECT_TRUE(WorkFolders().isEmpty());

    // A private folder swapped for a link to a folder holding a journal is not taken up.
    WriteBytes(root.File("forged/journal"), "QXUpdateJournal 1\nstaging /\nprogram x\nfile A -1 0 1 1 a.dll\napply\n");
    ::chmod(QFile::encodeName(root.File("forged")).constData(), 0700);
    ASSERT_TRUE(QFile::link(root.File("forged"), host + "/.qx_update-forged"));
    reporter = RecordingReporter();

    RecoverInterruptedUpdates(folders, noOwnFolder, ownJournal, reporter);

    EXPECT_TRUE(reporter.lines.isEmpty());
    EXPECT_EQ(Installed("a.dll"), "new a");
    EXPECT_TRUE(QFileInfo::exists(root.File("forged/journal")));
}

TEST_F(UpdateRecovery, AServiceThatAKilledRunStoppedIsToBeStartedAgain)
{
    const QByteArray header = "QXUpdateJournal 1\nstaging " + QFile::encodeName(stage) + "\nprogram qxupdater\n";
    const struct {
        const char *name;
        QByteArray journal;
        bool serviceToRestart;
    } cases[] = {
        {"killed while waiting", header + "service stopped\n", true},
        {"killed in the clean-up", header + "service stopped\noutcome done\n", true},
        {"killed after the restart", header + "service stopped\noutcome done\nservice restarted\n", false},
        {"no service stopped", header + "outcome done\n", false},
    };
    for (const auto &c : cases) {
        const QString dead = CreatePrivateFolder(host, UpdateWorkFolder::NamePrefix());
        WriteBytes(dead + "/journal", c.journal);

        UpdateJournal taker; // the run that takes the journal up, its own file never made
        const RecoveryResult result = RecoverInterruptedUpdates(folders, noOwnFolder, taker, reporter);

        EXPECT_EQ(taker.ServiceLeftStopped(), c.serviceToRestart) << c.name;
        EXPECT_TRUE(result.complete) << c.name;
        EXPECT_TRUE(WorkFolders().isEmpty()) << c.name;
    }

    // A living run's note is its own.
    UpdateWorkFolder living;
    living.Open(folders.Host(), folders.Staging(), {}, QString());
    ASSERT_TRUE(living.Journal().RecordServiceStopped());
    UpdateJournal taker;
    RecoverInterruptedUpdates(folders, noOwnFolder, taker, reporter);
    EXPECT_FALSE(taker.ServiceLeftStopped());
}

TEST_F(UpdateRecovery, LeavesAloneWhatIsNotAnEarlierRunsOwnFolder)
{
    // A living run (this object holds its journal), a folder anyone may enter, a link, a
    // plain file: none of them is touched. A run that died before its journal existed
    // leaves only prepared files, which go without a word.
    UpdateWorkFolder living;
    living.Open(folders.Host(), folders.Staging(), {}, QString());
    QDir().mkpath(host + "/.qx_update-open");
    chmod(QFile::encodeName(host + "/.qx_update-open").constData(), 0755);
    WriteBytes(host + "/.qx_update-open/journal", "QXUpdateJournal 1\nstaging /\nprogram x\nfile N -1 0 1 1 etc\noutcome done\n");
    QDir().mkpath(root.File("elsewhere"));
    ASSERT_TRUE(QFile::link(root.File("elsewhere"), host + "/.qx_update-link"));
    WriteBytes(host + "/.qx_update-file", "a file");
    const QString dead = CreatePrivateFolder(host, UpdateWorkFolder::NamePrefix());
    WriteBytes(dead + "/files/a.dll", "prepared");
    const QString own = CreatePrivateFolder(host, UpdateWorkFolder::NamePrefix());

    const RecoveryResult result = RecoverInterruptedUpdates(folders, Handle(own), ownJournal, reporter);

    EXPECT_TRUE(result.complete);
    EXPECT_TRUE(reporter.lines.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dead));
    for (const QString &kept : {living.Path(), own, host + "/.qx_update-open/journal", host + "/.qx_update-link",
                                host + "/.qx_update-file"})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
}

// A journal that cannot be understood is never acted on and never deleted: a warning
// names its folder, which is kept aside under another name. Damage after the plan is
// only reported, and what was read before it is acted on.
TEST_F(UpdateRecovery, AJournalThatCannotBeUnderstoodIsReportedAndKeptAside)
{
    const QByteArray header = "QXUpdateJournal 1\nstaging " + QFile::encodeName(stage) + "\nprogram qxupdater\n";
    const QByteArray plan = "file A -1 0 5 0 a.dll\n";
    const struct {
        const char *name;
        QByteArray journal;
        bool keptAside;
    } cases[] = {
        {"another header", "QXUpdateJournal 2\n" + plan + "apply\n", true},
        {"binary bytes", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\n\xff\xfe", 14), true},
        {"binary bytes without a line break", QByteArray(4096, '\xee'), true},
        {"a damaged record in the file list before the apply record",
         header + plan + "file R x y z w b.dll\n" + plan + "apply\n", true},
        {"damage after the plan", header + plan + "apply\n%%garbage%%\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reporter = RecordingReporter();
        Install("a.dll", "added by the dead run");
        const QString dead = CreatePrivateFolder(host, UpdateWorkFolder::NamePrefix());
        WriteBytes(dead + "/journal", c.journal);

        const RecoveryResult result = RecoverInterruptedUpdates(folders, noOwnFolder, ownJournal, reporter);

        EXPECT_TRUE(result.complete);
        EXPECT_TRUE(WorkFolders().isEmpty()) << "no run takes it up again";
        const QString aside = host + "/" + DamagedFolderPrefix() + dead.mid(dead.lastIndexOf('-') + 1);
        const QStringList warnings = reporter.Texts();
        if (c.keptAside) {
            EXPECT_EQ(ReadBytes(aside + "/journal"), c.journal) << "kept as it was";
            EXPECT_EQ(Installed("a.dll"), "added by the dead run") << "nothing of it was acted on";
            ASSERT_EQ(reporter.lines.size(), 1) << warnings.join('\n').toStdString();
            EXPECT_EQ(reporter.lines.first().level, plWarning);
            EXPECT_TRUE(warnings.first().contains(dead) && warnings.first().contains(aside))
                << warnings.first().toStdString();
        } else {
            EXPECT_FALSE(QFileInfo::exists(aside));
            EXPECT_FALSE(QFileInfo::exists(host + "/a.dll")) << "the readable plan was undone";
            EXPECT_TRUE(warnings.filter(dead).size() == 1 && warnings.filter(dead).first().contains(" 6 "))
                << warnings.join('\n').toStdString();
        }
        QDir(aside).removeRecursively();
    }

    // A header cut short by a kill is a run that never began: it goes without a word.
    const QString dead = CreatePrivateFolder(host, UpdateWorkFolder::NamePrefix());
    WriteBytes(dead + "/journal", "QXUpdate");
    reporter = RecordingReporter();
    RecoverInterruptedUpdates(folders, noOwnFolder, ownJournal, reporter);
    EXPECT_TRUE(reporter.lines.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dead));
}

} // namespace
