#pragma once

// The file and path services in one include.
#include "platform/files/CopyFileBeneath.h"
#include "platform/files/DeleteFilesLater.h"
#include "platform/files/FileChanges.h"
#include "platform/files/FileContents.h"
#include "platform/files/FileEntry.h"
#include "platform/files/FileListing.h"
#include "platform/files/FileQueries.h"
#include "platform/files/PathText.h"
#include "platform/files/TempNames.h"
#include "platform/files/Versions.h"
#include "platform/files/WaitCursor.h"
