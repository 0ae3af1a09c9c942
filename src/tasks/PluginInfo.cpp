#include "tasks/PluginInfo.h"

#include "common/HVException.h"
#include "config/TZavConfigNat.h"
#include "platform/files/FileChanges.h"
#include "platform/files/FileEntry.h"
#include "platform/files/FileListing.h"
#include "platform/files/PathText.h"
#include "platform/files/TempNames.h"
#include "platform/system/SystemFileSystem.h"
#include "tasks/PluginArchive.h"

namespace {

const char kInfoEntry[] = "META-INF/halvren_plugin_info.xml";

// A new folder in the temporary folder that only this process's user can enter: a
// fixed name there would let another local user plant a link at it while the updater
// runs as root. It goes, with what was extracted into it, when the object does.
class PrivateTempFolder
{
public:
    PrivateTempFolder()
    {
        const QString temp = GetTempFolder();
        m_path = SystemCreateTempFolder(temp, QStringLiteral("__ZavJavaViewerPluginHelper."));
        if (m_path.isEmpty())
            throw HVException(QStringLiteral("Cannot write to temp-directory: ") + temp);
    }
    ~PrivateTempFolder()
    {
        // Walking the tree is the fallback only: it lets window messages through, which
        // the refresh step has no use for.
        DeleteFile(InfoFile());
        RemoveFolder(ExtractFileDir(InfoFile()));
        RemoveFolder(m_path);
        if (QueryFileEntry(m_path).Exists())
            DeleteFolderTree(m_path, true, false);
    }
    PrivateTempFolder(const PrivateTempFolder &) = delete;
    PrivateTempFolder &operator=(const PrivateTempFolder &) = delete;

    QString InfoFile() const { return m_path + QLatin1Char('/') + QLatin1String(kInfoEntry); }

private:
    QString m_path;
};

} // namespace

bool ReadPluginInfo(const QString &archivePath, QStringList &names, QStringList &values, bool securityOnly,
                    TIntList &types)
{
    names.clear();
    values.clear();
    types.Clear();

    const PrivateTempFolder folder;
    const QString info = folder.InfoFile();
    switch (ExtractArchiveEntry(archivePath, QLatin1String(kInfoEntry), info, kMaxPluginInfoBytes)) {
    case ArchiveEntryResult::Extracted:
        break;
    case ArchiveEntryResult::NotFound:
        return false;
    case ArchiveEntryResult::TargetNotWritable:
        throw HVException(QStringLiteral("Cannot write to temp-directory: ") + GetTempFolder());
    }

    TZavConfigNat reader;
    // A document that cannot be parsed is a damaged document: as if there were none.
    if (!reader.LoadFromFile(info, false))
        return false;
    if (securityOnly && !reader.ReadBool(QStringLiteral("SecurityPlugin"), false))
        return false;
    QStringList keys;
    reader.ReadSubKeys(QString(), keys);
    for (const QString &key : std::as_const(keys)) {
        int type = 0;
        QString text;
        if (!reader.ReadRawData(key, type, text))
            continue;
        names.append(key);
        values.append(text);
        types.Add(type);
    }
    return true;
}
