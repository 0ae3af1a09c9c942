#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

// The CRC-32 of a plugin's program file, as its PluginID takes it: false when there is
// no file at path. A file that is there but cannot be read raises: a PluginID written
// for it would be wrong, and keeping the old one would leave a registration that no
// longer fits the file.
bool PluginFileCRC32(const QString &path, quint32 &crc);

// The checksums of plugin files for one registration pass, each file read once. Files
// named up front are read ahead on a worker thread, so that reading them overlaps other
// work of the caller (loading the configuration document); a file asked for that the
// worker has not begun is read by the asking thread meanwhile, so both read at once.
// Results are those of PluginFileCRC32, the error raised on the asking thread.
class PluginFileChecksums
{
public:
    PluginFileChecksums();
    // Stops the worker after the file it is reading.
    ~PluginFileChecksums();
    PluginFileChecksums(const PluginFileChecksums &) = delete;
    PluginFileChecksums &operator=(const PluginFileChecksums &) = delete;

    // Starts reading the files at paths, in this order, on a worker thread. Called once.
    void ReadAhead(const QStringList &paths);
    // Only these of the paths read ahead are still needed: the worker passes over the
    // others it has not begun.
    void KeepOnly(const QStringList &paths);
    // PluginFileCRC32 of path, read ahead or read now.
    bool Checksum(const QString &path, quint32 &crc);

private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
};
