#pragma once

// Gives the open file toHandle the owner, group and permission bits of the open file
// fromHandle, so that a document rewritten through a new file keeps belonging to its
// user (the updater may run as the administrator). Changing the owner needs
// privileges; without them only the permissions are copied.
bool SystemCopyOwnerAndMode(int fromHandle, int toHandle);
