#pragma once

struct UpdateJob;

// The job can run: a host program is named, its staging folder is not the host's own
// folder (the update would copy files onto themselves), the host's process id is known,
// the host program is not a folder and its folder exists.
bool UpdateJobIsValid(const UpdateJob &job);
