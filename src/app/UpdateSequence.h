#pragma once

class UpdateRun;

// The whole update run, called once by the main window's start timer: guard, trust of
// the job's material and places (with administrator rights), service
// stop, host wait, recovery of interrupted runs, file replacement with backup and
// rollback, then completion (outcome, host restart, clean-up of the staging folder,
// service restart, closing). Each step is the run's (update/UpdateRun.h); the run's exit
// code follows from the outcome it records.
//
// Where the run deliberately departs from the documented order of steps, and why:
//  1. The staged files are copied into the run's private folder in the host folder on a
//     worker thread from the guard on, while the service stops and the host ends. Once
//     the host has ended, a replacement is a rename of the previous version into the
//     backup folder and a rename of the prepared copy into its place: the host's files
//     are mixed only for the time of these renames, and none is ever half written. Where
//     the host's file system cannot take the prepared copies, the files are copied from
//     the staging folder as documented.
//  2. A journal in that private folder announces the replacement before the first host
//     file changes, and the outcome once it is decided (the new files are flushed to
//     the disk first).
//  3. After the host wait, runs that were killed are recovered first: an interrupted
//     replacement is undone from its backups, an interrupted clean-up is completed. Only
//     then is the backup folder emptied, which would otherwise destroy the backups the
//     undo needs. While an interrupted run cannot be undone, this run replaces nothing
//     and leaves its staged files for a later attempt.
//  4. A run whose own job an interrupted run had already carried out (its clean-up was
//     completed just now and nothing is staged any more) ends with that run's outcome
//     instead of replacing nothing and emptying the backup folder.
//  5. The staged files are listed once, right after the guard, and that one list serves
//     the preparation, the replacement and the clean-up; the host has staged everything
//     before it started the updater.
//  6. A cancel the user confirmed before the replacement keeps the installed version and
//     discards the prepared copies; copying anyway would leave new program files behind
//     an outcome that says "cancelled" and a configuration never refreshed.
//  7. A rollback also restores the file whose copy failed (its previous version has left
//     its place and a half-written new one may stand there), and every backup stays in
//     the backup folder until the next run empties it.
//  8. A failure raised by the configuration refresh or the installers is the error
//     outcome; the host restart, the clean-up and the service restart still run.
//  9. The clean-up deletes the job file and then the updater's own program file last, so
//     the job can run again until the very end, and the private folder after the service
//     restart.
// 10. The journal notes a service stop before it happens, and its restart after it: a
//     service that a killed run stopped is started at the end of the run that takes up
//     its journal, and never twice.
// 11. The host wait takes the user's cancel: a wait without a time limit must be one the
//     user can leave. A cancel confirmed while the host still runs ends the run as
//     cancelled before anything of the host is touched (no recovery, no backup folder, no
//     copy) and without a host restart, since the host is still running. Once the wait
//     is over, Cancel is no longer offered.
void RunUpdateSequence(UpdateRun &run);
