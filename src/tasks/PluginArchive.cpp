#include "tasks/PluginArchive.h"

#include "platform/files/FileChanges.h"
#include "platform/files/PathText.h"
#include "platform/system/SystemFile.h"

#include <vector>
#include <zip.h>

namespace {

// Block size of the entry copy: small enough to stop a zip bomb early, large enough
// that an entry of a few kilobytes is one read.
constexpr zip_uint64_t kCopyBlockSize = 64 * 1024;

// libzip reads the archive through this source rather than opening the path itself, so
// that the OS layer's rules apply: only a regular file, a shared lock while it is read.
struct ArchiveFile
{
    SystemFile file;
    zip_uint64_t size = 0;
    zip_uint64_t position = 0;
    zip_error_t error;
};

zip_int64_t ReadArchiveFile(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto &archive = *static_cast<ArchiveFile *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        archive.position = 0;
        return archive.file.Seek(0) ? 0 : -1;
    case ZIP_SOURCE_READ: {
        const qint64 n = archive.file.Read(static_cast<char *>(data), qint64(length));
        if (n < 0) {
            zip_error_set(&archive.error, ZIP_ER_READ, 0);
            return -1;
        }
        archive.position += zip_uint64_t(n);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t))
            return -1;
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->size = archive.size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t target =
            zip_source_seek_compute_offset(archive.position, archive.size, data, length, &archive.error);
        if (target < 0)
            return -1;
        if (!archive.file.Seek(target)) {
            zip_error_set(&archive.error, ZIP_ER_SEEK, 0);
            return -1;
        }
        archive.position = zip_uint64_t(target);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return zip_int64_t(archive.position);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&archive.error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&archive.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// An open archive, discarded (never written back) when it goes.
class OpenArchive
{
public:
    explicit OpenArchive(const QString &path)
    {
        zip_error_init(&m_file.error);
        if (!m_file.file.Open(path, SystemFile::Mode::Read))
            return;
        const qint64 size = m_file.file.Size();
        if (size < 0)
            return;
        m_file.size = zip_uint64_t(size);
        zip_source_t *source = zip_source_function_create(&ReadArchiveFile, &m_file, nullptr);
        if (!source)
            return;
        m_archive = zip_open_from_source(source, ZIP_RDONLY, nullptr);
        if (!m_archive)
            zip_source_free(source);
    }
    ~OpenArchive()
    {
        if (m_archive)
            zip_discard(m_archive);
        zip_error_fini(&m_file.error);
    }
    OpenArchive(const OpenArchive &) = delete;
    OpenArchive &operator=(const OpenArchive &) = delete;

    zip_t *Handle() const { return m_archive; }

private:
    ArchiveFile m_file;
    zip_t *m_archive = nullptr;
};

zip_file_t *OpenEntry(zip_t *archive, const QString &entryName)
{
    QString slashed = entryName;
    QString backslashed = entryName;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
    for (const QString &name : {slashed, backslashed}) {
        const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), 0);
        if (index >= 0)
            // Fails for an encrypted entry: no password is ever set.
            return zip_fopen_index(archive, zip_uint64_t(index), 0);
    }
    return nullptr;
}

} // namespace

ArchiveEntryResult ExtractArchiveEntry(const QString &archivePath, const QString &entryName,
                                       const QString &targetFile, qint64 maxBytes)
{
    const OpenArchive archive(archivePath);
    if (!archive.Handle())
        return ArchiveEntryResult::NotFound;
    zip_file_t *entry = OpenEntry(archive.Handle(), entryName);
    if (!entry)
        return ArchiveEntryResult::NotFound;

    // The data is collected first and written only once it is known to be whole: a
    // damaged entry (its checksum is tested at its end) or an overlong one leaves no
    // file behind.
    QByteArray data;
    std::vector<char> block(kCopyBlockSize);
    bool whole = false;
    for (;;) {
        const zip_int64_t n = zip_fread(entry, block.data(), kCopyBlockSize);
        if (n < 0)
            break;
        if (n == 0) {
            whole = true;
            break;
        }
        if (data.size() + n > maxBytes)
            break;
        data.append(block.data(), qsizetype(n));
    }
    // Closing reports a checksum error found at the end of the data as well.
    if (zip_fclose(entry) != 0)
        whole = false;
    if (!whole)
        return ArchiveEntryResult::NotFound;

    if (!ForceFolders(ExtractFileDir(targetFile)))
        return ArchiveEntryResult::TargetNotWritable;
    SystemFile target;
    if (!target.Open(targetFile, SystemFile::Mode::CreateNew, nullptr, SystemFile::Locking::ByAccess, 0600))
        return ArchiveEntryResult::TargetNotWritable;
    if (!target.Write(data)) {
        target.Close();
        DeleteFile(targetFile);
        return ArchiveEntryResult::TargetNotWritable;
    }
    return ArchiveEntryResult::Extracted;
}
