#include "platform/files/CopyFileBeneath.h"

#include "common/FormatText.h"
#include "common/HVException.h"
#include "platform/files/FileChanges.h"
#include "platform/system/FolderHandle.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemFile.h"
#include "platform/system/SystemFileOwner.h"

#include <QCoreApplication>
#include <QThread>

namespace {

[[noreturn]] void Raise(const char *pattern, const QString &path)
{
    throw HVException(FormatText(QString::fromUtf8(pattern), {path}));
}

[[noreturn]] void RaiseCannotCreate(const FolderHandle &folder, const QString &relative)
{
    Raise("Datei %s kann nicht erstellt werden", folder.PathOf(relative));
}

void SplitName(const QString &relative, QString &folder, QString &name)
{
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    folder = slash < 0 ? QString() : relative.left(slash);
    name = slash < 0 ? relative : relative.mid(slash + 1);
}

void ProcessMessagesFor1ms()
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QThread::msleep(1);
}

// Removes the fresh file again when the copy does not get as far as renaming it.
class FreshFileGuard
{
public:
    FreshFileGuard(const FolderHandle &folder, const QString &name) : m_folder(folder), m_name(name) {}
    ~FreshFileGuard()
    {
        if (!m_name.isEmpty())
            m_folder.Remove(m_name, FolderHandle::Removal::Entry);
    }
    FreshFileGuard(const FreshFileGuard &) = delete;
    FreshFileGuard &operator=(const FreshFileGuard &) = delete;
    void Release() { m_name.clear(); }

private:
    const FolderHandle &m_folder;
    QString m_name;
};

} // namespace

void CopyFileBeneath(const FolderHandle &sourceFolder, const QString &source, const FolderHandle &targetFolder,
                     const QString &target, const CopyBeneathOptions &options)
{
    // Reading takes a shared lock, so nobody writes the source meanwhile; one more try
    // after a moment, as CopyFileContents does, for a scanner that has just opened it.
    SystemFile input;
    if (!input.OpenIn(sourceFolder, source, SystemFile::Mode::Read)) {
        ProcessMessagesFor1ms();
        if (!input.OpenIn(sourceFolder, source, SystemFile::Mode::Read))
            Raise("Datei %s kann nicht geöffnet werden", sourceFolder.PathOf(source));
    }

    QString folderPart;
    QString name;
    SplitName(target, folderPart, name);
    if (name.isEmpty())
        RaiseCannotCreate(targetFolder, target);
    // A target directly in the target folder needs no handle of its own.
    FolderHandle subfolder;
    if (!folderPart.isEmpty()
        && !subfolder.OpenIn(targetFolder, folderPart, FolderHandle::Creation::CreateIfMissing))
        RaiseCannotCreate(targetFolder, target);
    const FolderHandle &folder = folderPart.isEmpty() ? targetFolder : subfolder;

    // What has the target's name now decides the new file's owner and mode. Only a
    // regular file is opened (under its lock); a link or another entry is merely replaced.
    FolderHandle::EntryStatus existing;
    folder.Query(name, existing);
    if (existing.type == FolderHandle::EntryType::Folder
        || (existing.type != FolderHandle::EntryType::Missing && options.existing == CopyBeneathOptions::Existing::Keep))
        RaiseCannotCreate(targetFolder, target);
    SystemFile previous;
    if (existing.type == FolderHandle::EntryType::File && !previous.OpenIn(folder, name, SystemFile::Mode::Write))
        RaiseCannotCreate(targetFolder, target);
    // A read-only target stays as it is, for root too (as CopyFileContents keeps it).
    if (previous.IsOpen() && previous.IsReadOnly())
        RaiseCannotCreate(targetFolder, target);

    SystemFile output;
    QString fresh;
    // Private until it has its final owner and mode; a new target gets the source's bits.
    const int permissions = previous.IsOpen() || input.Permissions() < 0 ? 0600 : input.Permissions();
    if (!folder.CreateFreshFile(name, output, fresh, permissions))
        RaiseCannotCreate(targetFolder, target);
    FreshFileGuard guard(folder, fresh);
    if (previous.IsOpen() && !SystemCopyOwnerAndMode(previous.Handle(), output.Handle()))
        RaiseCannotCreate(targetFolder, target);

    CopyOpenFileContents(input, output);
    switch (options.flush) {
    case CopyBeneathOptions::Flush::None:
        break;
    case CopyBeneathOptions::Flush::Start:
        output.StartSync();
        break;
    case CopyBeneathOptions::Flush::Wait:
        if (!output.Sync())
            Raise("Datei %s kann nicht erstellt werden", targetFolder.PathOf(target));
        break;
    }

    const auto replace = options.existing == CopyBeneathOptions::Existing::Keep ? FolderHandle::Replace::Never
                                                                                : FolderHandle::Replace::Existing;
    if (!folder.Rename(fresh, folder, name, replace))
        RaiseCannotCreate(targetFolder, target);
    guard.Release();
    if (options.flush == CopyBeneathOptions::Flush::Wait && !folder.Sync())
        RaiseCannotCreate(targetFolder, target);
}
