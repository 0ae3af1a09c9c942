#pragma once

#include <QString>
#include <QStringList>

class FolderHandle;

// The staged files of an update: every file below the staging folder (hidden ones and
// those in subfolders included, hidden subfolders left out), as paths relative to it,
// each folder's files before those of its subfolders. A link is listed as the entry it
// is, never followed (the copy step refuses it); pipes and other special entries are
// left out. The list is made once per run and shared by the preparation of the copies,
// the journal's plan and the clean-up.
QStringList ListStagedFiles(const FolderHandle &staging);

// False for the files that are never copied: "Zav.hvk" (any letter case) and the job
// file, and only directly in the staging folder.
bool ShouldCopyStagedFile(const QString &relativePath);

// Whether relativePath is the job file directly in the staging folder (any letter case).
bool IsStagedJobFile(const QString &relativePath);
