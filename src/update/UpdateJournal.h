#pragma once

#include "update/UpdateOutcome.h"
#include "platform/system/FolderHandle.h"
#include "platform/system/SystemFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// What a run does to one staged file.
enum class FileChangeKind {
    NotCopied, // never copied (the job file, the configuration document)
    Added,     // no previous version: undone by deleting the new file
    Replaced,  // the previous version is kept below the backup folder: undone from there
};

// Tells a file again by its size and last-write time. A journal notes them so that a
// later run acts only on the very file the interrupted run left behind (a backup it
// made, a staged file it was about to delete), never on another that took the name.
struct FileIdentity {
    qint64 size = -1;       // -1: no regular file (missing, a link, a pipe)
    qint64 lastWriteMs = 0; // milliseconds since 1970, UTC

    bool IsRegularFile() const { return size >= 0; }
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// The identity of what an entry query found: a regular file has one, anything else (a
// link, a folder, nothing) has none.
FileIdentity IdentityOf(const FolderHandle::EntryStatus &entry);
// The identity of the entry at relative below folder; none when it cannot be reached
// without a link.
FileIdentity IdentityAt(const FolderHandle &folder, const QString &relative);

struct JournalEntry {
    QString relative; // the same below the staging, host and backup folders
    FileChangeKind kind = FileChangeKind::NotCopied;
    FileIdentity previous; // Replaced: the version that goes to the backup folder
    FileIdentity staged;   // the staged file as the journal was written
};

// The journal of one update run, kept in the run's private folder in the host folder. It
// says what the run is about to do, so that a run killed at any moment can be undone or
// completed by a later run from the journal and the file system alone.
//
// The journal is a series of lines, each record written before the step it announces:
//   the header         the staging folder and the updater's own program file in it
//   file lines, apply  the planned change of every staged file; written and made durable
//                      before the first host file changes
//   outcome            the outcome is decided; from here on the staged files are deleted
//   service stopped    the run is about to stop the host's service (before the stop)
//   service restarted  the run has started it again
// A line cut short by a kill is ignored, and so is a file list without its closing record.
// The run keeps its journal open and locked, so another run can tell it is alive. The
// journal object is the run's one record of its phase, its outcome and whether it left
// the service stopped: it keeps them also where its file could not be made (a host file
// system that takes no files), so that the run goes on in the same way.
class UpdateJournal
{
public:
    enum class Phase {
        Preparing,  // no host file has changed yet
        Applying,   // host files may have changed: undo them from the backups
        CleaningUp, // the outcome was decided: finish deleting the staged files
    };

    struct Contents {
        Phase phase = Phase::Preparing;
        QString stagingFolder;
        QString programName; // the updater's program file relative to the staging folder, or empty
        QList<JournalEntry> entries;
        UpdateOutcome outcome = UpdateOutcome::Cancelled; // for CleaningUp
        bool serviceStopped = false; // the run stopped the host's service and did not start it again
        int damagedLine = 0; // the first line that could not be understood after the plan; 0: none
    };

    // Creates the journal as name in folder (exclusively, never through an existing name
    // or a link) with its header. False when it cannot be written.
    bool Create(const FolderHandle &folder, const QString &name, const QString &stagingFolder,
                const QString &programName);
    bool IsOpen() const { return m_file.IsOpen(); }
    Phase CurrentPhase() const { return m_phase; }

    // The planned change of every staged file; written with the next record.
    void SetPlan(const QList<JournalEntry> &entries) { m_plan = entries; }
    // Records the plan with the mark that the apply begins, and makes the journal durable
    // together with the entries of foldersToSync (the journal's folder and the folder
    // holding it). False when that failed.
    bool RecordApply(const QList<const FolderHandle *> &foldersToSync);
    // Records the decided outcome (with the plan, when no apply was recorded).
    bool RecordOutcome(UpdateOutcome outcome);
    // The outcome recorded so far; none before it was decided.
    std::optional<UpdateOutcome> Outcome() const { return m_outcome; }
    // Records that the run is about to stop the host's service (or takes over a service
    // that a killed run stopped), and that it started it again: a later run that finds
    // the first without the second starts the service.
    bool RecordServiceStopped();
    bool RecordServiceRestarted();
    bool ServiceLeftStopped() const { return m_serviceStopped; }
    void Close() { m_file.Close(); }

    enum class ReadResult {
        Read,     // contents filled (see damagedLine)
        InUse,    // a running update holds it
        NotBegun, // missing, or its header cut short: the run died before it changed anything
        Damaged,  // there, but not a journal this program can understand or read whole
    };
    // Reads the journal name in folder (a link there is not read: Damaged). holder keeps it
    // open and locked afterwards, so that no other run acts on it while the caller does.
    static ReadResult Read(const FolderHandle &folder, const QString &name, Contents &contents, SystemFile &holder);

private:
    bool Append(const QByteArray &text, bool makeDurable);
    QByteArray PlanText();

    SystemFile m_file;
    QList<JournalEntry> m_plan;
    Phase m_phase = Phase::Preparing;
    std::optional<UpdateOutcome> m_outcome;
    bool m_planWritten = false;
    bool m_serviceStopped = false;
};
