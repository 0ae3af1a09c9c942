#pragma once

#include "platform/files/FileContents.h"
#include "platform/files/FileReadMark.h"
#include "platform/system/SystemFile.h"

#include <QByteArray>
#include <QString>

// Opening configuration documents while other programs may hold them. Read access
// lets others read but not write; update and rewrite want the file for themselves.
// A locked file is retried every 100 ms, with the application's windows repainted in
// between, for up to 20 seconds; then the open fails with a message naming the file.
enum TSharedFileMode { sfmRead = 0, sfmUpdate = 1, sfmRewrite = 2 };

constexpr int kSharedFileWaitMs = 20000;
constexpr int kSharedFileRetryMs = 100;

// The open file carries the lock; closing it (or its destruction) releases both.
// Raises the file name as error text when the folder is missing, the translated
// "gelesen"/"geschrieben" message after the wait.
SystemFile OpenSharedFile(const QString &fileName, int accessMode);

// The whole content of a file, read under read access (waiting as above). With mark,
// it receives the mark of this reading (FileReadMark.h).
QByteArray ReadSharedFile(const QString &fileName, FileReadMark *mark = nullptr);

// Replaces the file's content through the crash-safe save (FileContents.h), taking the
// exclusive lock on the existing file as OpenSharedFile does for update access. When
// backupExtension is given, the previous content stays in the file of that extension
// (".~hvk"). A failure raises "Datei %s konnte nicht gespeichert werden" with the
// failed step, and leaves the previous file as it was.
void ReplaceSharedFile(const QString &fileName, const FileContentProducer &content,
                       const QString &backupExtension = QString());
