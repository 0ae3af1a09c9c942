#pragma once

#include <QString>

struct UpdateState;

// The job can run: a host program is named, the staging folder is not the host's own
// folder (the update would copy files onto themselves), the host's process id is known,
// the host program is not a folder and its folder exists.
bool UpdateJobIsValid(const UpdateState &state, const QString &stagingFolder);
