#pragma once

#include "update/UpdateFolders.h"
#include "update/UpdateOutcome.h"

#include <QString>
#include <optional>

class FolderHandle;
class IUpdateReporter;
class UpdateJournal;

struct RecoveryResult {
    // False when an interrupted run could not be undone completely: its journal and the
    // backups it needs stay for the next run, and this run must not touch the host's files.
    bool complete = true;
    // Set when the clean-up of an interrupted run of this very staging folder was
    // finished: the outcome that run had decided.
    std::optional<UpdateOutcome> outcomeOfThisJob;
};

// The name prefix under which a private folder with a journal that cannot be understood is
// kept aside (".qx_damaged-" and the folder's random part): no run takes it up again.
QString DamagedFolderPrefix();

// Brings the host folder to a consistent state after earlier runs that were killed, from
// their journals and the file system alone. Every private folder of an earlier run in the
// host folder (ownWorkFolder excepted, and any a living run holds) is taken up, found and
// used through the host folder's handle (a link is never followed, a folder of another
// user or one that others may write is not taken up), and every journal entry is resolved
// beneath the host folder's handle and the backup folder's (which this opens in folders):
//   - a run killed before it changed a host file: its prepared files are removed;
//   - a run killed while it replaced files: every file it touched gets its previous
//     version back from the backup folder, where the backups stay (the interrupted update
//     never reached its configuration refresh and installers, and whoever runs it again
//     gets it whole, with backups of the right versions);
//   - a run killed after its outcome was decided: its clean-up is completed, deleting the
//     staged files it left that are still the very files it had staged;
//   - a journal that cannot be understood (another header, bytes no run writes, a damaged
//     line before the plan is whole) is acted on in no way: a warning names it, and its
//     folder is renamed with DamagedFolderPrefix and kept. Damage after the plan is only
//     reported; what was read before it is acted on.
// An interrupted run that had stopped the host's service and not started it again hands
// that over: ownJournal records the stop before the interrupted run's folder goes, so that
// this run (or, should it be killed too, the next one) starts the service at its end.
// What it does is reported as progress lines.
RecoveryResult RecoverInterruptedUpdates(UpdateFolders &folders, const FolderHandle &ownWorkFolder,
                                         UpdateJournal &ownJournal, IUpdateReporter &reporter);
