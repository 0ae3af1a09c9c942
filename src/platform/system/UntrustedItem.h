#pragma once

#include <QString>
#include <optional>

// Whether a file or folder can be steered by anyone but the administrator, before a run
// as the administrator copies, loads or runs it (after OpenSSH's StrictModes). An item
// is trusted when nobody else can have written it nor put something else in its place:
//
// - the item itself is owned by root and writable by nobody else (no group or other
//   write bit);
// - every folder above it, from "/" down, is owned by root and not writable by others,
//   unless it is sticky (as /tmp is: others may add entries there, but not rename or
//   delete root's).
//
// The path is walked from "/" one name at a time through O_PATH | O_NOFOLLOW handles,
// each opened beneath the one before and examined with fstat, so every answer belongs to
// the very folder the next name is looked up in, whatever happens to the names meanwhile.

// What the item at the end of the path is to the run.
enum class TrustedItemRole {
    // Material of the run (the job file, the staging folder, a staged file): the item
    // itself must be trusted, and a symbolic link anywhere on its path is untrusted:
    // the path must lead to the item as it reads.
    RunMaterial,
    // A place the run works in (the host folder, the configuration document): only the
    // folders above it must be trusted. Links among them are followed (each lies in a
    // folder found trusted before, so only root can have placed it) and the folders on
    // the way to their targets are checked as well.
    PlaceOfWork
};

struct UntrustedItem
{
    enum class Reason {
        Owner,      // owned by another user
        Writable,   // writable by group or others (a folder above: by others, not sticky)
        Link,       // a symbolic link on the path to run material
        Missing,    // a folder above (or run material itself) is missing: nobody can vouch
                    // for what may appear there
        Unreadable  // the item could not be examined (errorCode says why)
    };

    Reason reason = Reason::Unreadable;
    QString path;     // the item, as far as the walk had come (with link targets spliced in)
    uint ownerId = 0; // user id of the item (Owner, Writable, Link)
    QString owner;    // the owner's user name, or the user id as a number when unknown
    int mode = 0;     // permission bits with set-id and sticky bits (07777)
    int errorCode = 0; // Unreadable: the Windows-style code (SystemError.h)

    // The mode as four octal digits, "0777" or "1777".
    QString ModeText() const;
};

// The first item on path (the folders above it from "/" down, then the item) that is not
// trusted for role, or nothing when all are. A relative path is taken from the current
// folder. For the role PlaceOfWork the item itself is not examined, so it may also be
// missing (a folder above it may not).
std::optional<UntrustedItem> FindUntrustedItem(const QString &path, TrustedItemRole role);

// The same for folder as run material and then for every file and folder below it, in
// one pass through handles (links are not followed: any link below is untrusted).
std::optional<UntrustedItem> FindUntrustedItemInTree(const QString &folder);
