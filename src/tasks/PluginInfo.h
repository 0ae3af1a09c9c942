#pragma once

#include "common/TIntList.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The plugin information document of a viewer plugin archive: the archive's entry
// "META-INF\halvren_plugin_info.xml", an XML document in the configuration format.

// The largest information document read. It holds a few dozen short values; a
// megabyte leaves ample room, and a compressed entry that expands beyond it (a zip
// bomb) is dropped before it fills memory or disk.
constexpr qint64 kMaxPluginInfoBytes = 1024 * 1024;

// Reads the information document of the archive at archivePath into three parallel
// lists (cleared first): the names of the root element's children in document order,
// their values and their value types (0 string, 1 integer, 2 boolean, 3 list).
// Children without a value, or with a value of no known type, are passed over.
// True when the document was read and, with securityOnly, declares "SecurityPlugin".
//
// The entry is extracted into a new folder only this process can enter (mkdtemp in
// the temporary folder), which is removed with its content before the call returns.
// An archive that cannot be read, is damaged, truncated or encrypted, is no zip
// archive, or whose document is oversized or cannot be parsed counts as an archive
// without the document: false. Raises HVException "Cannot write to temp-directory: "
// + folder when the temporary folder cannot take the extracted document.
bool ReadPluginInfo(const QString &archivePath, QStringList &names, QStringList &values, bool securityOnly,
                    TIntList &types);
