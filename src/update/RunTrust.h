#pragma once

#include "platform/system/UntrustedItem.h"
#include "update/UpdateJob.h"

#include <QString>
#include <optional>

// Whether a run with administrator rights may take up a job at all. Another user who can
// write the job file, a staged file or a folder on the way to them decides what root
// copies into the host folder and what it runs there; one who can rename a folder above
// the host folder or the configuration document decides where root writes. Such a run is
// refused before anything is touched. A run without administrator rights can only do
// what its user may do anyway and is not checked.
//
// The items, in this order (UntrustedItem.h says what "trusted" means for each role):
//   - the job file, as run material (it names the host folder and the document);
//   - the staging folder and everything below it, as run material (the staged files,
//     the staged updater with its language plugins, the installers);
//   - the host folder and the configuration document, as places of work (the folders
//     above them; the host folder itself may belong to the host's own account).
// Items the job leaves empty are skipped.
std::optional<UntrustedItem> FindUntrustedRunItem(const UpdateJob &job);

// The one line that refuses the update because of item, naming it, its owner and its
// mode, in the current language.
QString RunRefusalText(const UntrustedItem &item);

// The refusal line when this process has administrator rights and the job has an
// untrusted item; nothing otherwise.
std::optional<QString> RunTrustRefusal(const UpdateJob &job);
