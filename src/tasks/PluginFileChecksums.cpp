#include "tasks/PluginFileChecksums.h"

#include "common/FormatText.h"
#include "common/HVException.h"
#include "platform/files/FileQueries.h"
#include "platform/system/SystemFile.h"

#include <QHash>
#include <QSet>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// What reading a plugin file gave; raising is left to the thread that asks.
struct PluginFileResult
{
    enum class State { Missing, Unreadable, Read };
    State state = State::Missing;
    quint32 crc = 0;
};

PluginFileResult ReadPluginFile(const QString &path)
{
    PluginFileResult result;
    if (!FileExists(path))
        return result;
    SystemFile file;
    if (!file.Open(path, SystemFile::Mode::Read)) {
        result.state = PluginFileResult::State::Unreadable;
        return result;
    }
    result.state = PluginFileResult::State::Read;
    result.crc = FileCRC32(path);
    return result;
}

bool Interpret(const QString &path, const PluginFileResult &result, quint32 &crc)
{
    switch (result.state) {
    case PluginFileResult::State::Missing:
        return false;
    case PluginFileResult::State::Unreadable:
        throw HVException(FormatText(QStringLiteral("Datei %s kann nicht geöffnet werden"), {path}));
    case PluginFileResult::State::Read:
        break;
    }
    crc = result.crc;
    return true;
}

} // namespace

bool PluginFileCRC32(const QString &path, quint32 &crc)
{
    return Interpret(path, ReadPluginFile(path), crc);
}

struct PluginFileChecksums::Shared
{
    enum class Step { Waiting, Skipped, Reading, Done };
    struct File
    {
        QString path;
        Step step = Step::Waiting;
        PluginFileResult result;
    };

    std::mutex mutex;
    std::condition_variable done; // a file's step became Done
    std::vector<File> files;      // in the order read ahead
    QHash<QString, size_t> indexOf; // first file of each path
    bool stop = false;
    std::unique_ptr<QThread> worker;

    // The worker's loop: the files in order, until none is left or stop is set.
    void ReadAhead()
    {
        std::unique_lock lock(mutex);
        for (File &file : files) {
            if (stop)
                return;
            if (file.step != Step::Waiting)
                continue; // not needed, or being read by the asking thread
            file.step = Step::Reading;
            lock.unlock();
            PluginFileResult result;
            try {
                result = ReadPluginFile(file.path);
            } catch (...) {
                // Out of memory or the like: the asking thread reads the file itself
                // and meets the failure there, where it can propagate.
                lock.lock();
                file.step = Step::Skipped;
                done.notify_all();
                return;
            }
            lock.lock();
            file.result = result;
            file.step = Step::Done;
            done.notify_all();
        }
    }
};

PluginFileChecksums::PluginFileChecksums() : m_shared(std::make_unique<Shared>()) {}

PluginFileChecksums::~PluginFileChecksums()
{
    if (!m_shared->worker)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
    }
    m_shared->worker->wait();
}

void PluginFileChecksums::ReadAhead(const QStringList &paths)
{
    Shared &shared = *m_shared;
    if (shared.worker || paths.isEmpty())
        return;
    shared.files.reserve(size_t(paths.size()));
    for (const QString &path : paths) {
        if (shared.indexOf.contains(path))
            continue; // one reading per file
        shared.indexOf.insert(path, shared.files.size());
        shared.files.push_back({path, Shared::Step::Waiting, {}});
    }
    // The files vector keeps its size from here on: the worker holds pointers into it.
    shared.worker.reset(QThread::create([&shared] { shared.ReadAhead(); }));
    shared.worker->start();
}

void PluginFileChecksums::KeepOnly(const QStringList &paths)
{
    const QSet<QString> needed(paths.cbegin(), paths.cend());
    std::lock_guard lock(m_shared->mutex);
    for (Shared::File &file : m_shared->files)
        if (file.step == Shared::Step::Waiting && !needed.contains(file.path))
            file.step = Shared::Step::Skipped;
}

bool PluginFileChecksums::Checksum(const QString &path, quint32 &crc)
{
    Shared &shared = *m_shared;
    std::unique_lock lock(shared.mutex);
    const auto found = shared.indexOf.constFind(path);
    if (found == shared.indexOf.cend()) {
        lock.unlock();
        return PluginFileCRC32(path, crc);
    }
    Shared::File &file = shared.files[*found];
    if (file.step == Shared::Step::Waiting || file.step == Shared::Step::Skipped) {
        // Not begun: read it here while the worker goes on with the next one.
        file.step = Shared::Step::Reading;
        lock.unlock();
        const PluginFileResult result = ReadPluginFile(path);
        lock.lock();
        file.result = result;
        file.step = Shared::Step::Done;
        shared.done.notify_all();
    } else {
        shared.done.wait(lock, [&file] { return file.step != Shared::Step::Reading; });
        if (file.step != Shared::Step::Done) {
            lock.unlock();
            return PluginFileCRC32(path, crc); // the worker gave it up
        }
    }
    return Interpret(path, file.result, crc);
}
