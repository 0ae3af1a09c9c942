#include "support/LazyFsMount.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// LazyFS takes a moment to start and to answer: generous bounds, never reached on a
// working machine, that keep a broken mount from hanging the suite.
constexpr int kMountTimeoutMs = 90'000;
constexpr int kCommandTimeoutMs = 60'000;
constexpr int kStopPollMs = 20;
constexpr int kStopPolls = 250;

QString LazyFsBinary()
{
    return QStringLiteral(QX_LAZYFS_DIR "/lazyfs/lazyfs");
}

QString MountScript()
{
    return QStringLiteral(QX_LAZYFS_SOURCE_DIR "/mount.sh");
}

// Why FUSE cannot be used here, or empty.
QString FuseProblem()
{
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("FUSE is not available here (/dev/fuse: %1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return QString();
}

// One line from fd (without its newline), waiting at most timeoutMs for it.
bool ReadLine(int fd, QByteArray &line, int timeoutMs)
{
    line.clear();
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) != 1)
            return false;
        char c = 0;
        if (::read(fd, &c, 1) != 1)
            return false;
        if (c == '\n')
            return true;
        line.append(c);
    }
}

} // namespace

LazyFsMount::~LazyFsMount()
{
    Unmount();
}

QString LazyFsMount::Mount(const QString &mountPoint)
{
    if (const QString problem = FuseProblem(); !problem.isEmpty())
        return problem;
    if (!QFile::exists(MountScript()))
        return QStringLiteral("the LazyFS sources are not at %1 (the shared tools folder beside the repository)")
            .arg(QStringLiteral(QX_LAZYFS_SOURCE_DIR));
    if (!QFile::exists(LazyFsBinary()))
        return QStringLiteral("LazyFS is not built at %1 (the CTest fixture LazyFsBuild builds it)").arg(LazyFsBinary());

    // LazyFS takes a settings path that contains "-o" (in any case) for a mount option
    // and then looks for its default settings instead: the state folder's name has no dash.
    m_state = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qxlazyfs_XXXXXX"));
    const QString stateFolder = m_state->path();
    if (!m_state->isValid() || stateFolder.contains(QLatin1String("-o"), Qt::CaseInsensitive))
        return QStringLiteral("no folder for LazyFS's state in %1 (it must not contain \"-o\")").arg(QDir::tempPath());
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // mount.sh keeps the backing folder in a fresh folder below TMPDIR: inside the test's
    // own folder it goes with it.
    environment.insert(QStringLiteral("TMPDIR"), stateFolder);
    environment.remove(QStringLiteral("LD_PRELOAD"));
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral("/bin/sh"), {MountScript(), LazyFsBinary(), mountPoint});
    if (!script.waitForFinished(kMountTimeoutMs) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        script.kill();
        script.waitForFinished();
        QString log;
        QDirIterator logs(stateFolder, {QStringLiteral("lazyfs.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (logs.hasNext())
            log += QString::fromLocal8Bit(testsupport::ReadBytes(logs.next()).right(4000));
        return QStringLiteral("LazyFS could not be mounted at %1: %2 %3")
            .arg(mountPoint, QString::fromLocal8Bit(script.readAllStandardError()), log);
    }
    const QList<QByteArray> lines = script.readAllStandardOutput().trimmed().split('\n');
    if (lines.size() != 3 || !lines.at(2).startsWith("pid "))
        return QStringLiteral("mount.sh answered in an unknown form");
    m_mountPoint = QDir(mountPoint).absolutePath();
    m_commandFifo = QString::fromLocal8Bit(lines.at(0));
    m_pid = lines.at(2).mid(4).toLongLong();
    // Read-write, so that opening does not wait for LazyFS to open its end.
    m_completionFd = ::open(lines.at(1).constData(), O_RDWR | O_CLOEXEC);
    if (m_completionFd < 0) {
        Unmount();
        return QStringLiteral("the completion fifo of LazyFS cannot be opened");
    }
    return QString();
}

void LazyFsMount::Unmount()
{
    if (m_pid <= 0)
        return;
    // A program that still has a file open keeps the mount busy: then detach it, so the
    // LazyFS process can go and the test's folder be removed.
    if (QProcess::execute(QStringLiteral("umount"), {m_mountPoint}) != 0)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
    ::kill(pid_t(m_pid), SIGTERM);
    // Not our child (mount.sh started it): wait until it has gone.
    for (int i = 0; i < kStopPolls && ::kill(pid_t(m_pid), 0) == 0; ++i)
        QThread::msleep(kStopPollMs);
    if (m_completionFd >= 0)
        ::close(m_completionFd);
    m_completionFd = -1;
    m_pid = 0;
    m_state.reset();
}

bool LazyFsMount::PowerCut()
{
    if (m_pid <= 0)
        return false;
    const int fd = ::open(QFile::encodeName(m_commandFifo).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    static const char command[] = "lazyfs::clear-cache\n";
    const bool sent = ::write(fd, command, sizeof command - 1) == ssize_t(sizeof command - 1);
    ::close(fd);
    QByteArray answer;
    return sent && ReadLine(m_completionFd, answer, kCommandTimeoutMs) && answer == "finished::clear-cache";
}

bool LazyFsMount::Settle(const QString &path)
{
    QStringList entries{path};
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(it.next());
    bool synced = true;
    for (const QString &entry : std::as_const(entries)) {
        // Links are entries only (nothing to flush); they fail to open here and are passed.
        const int fd = ::open(QFile::encodeName(entry).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            synced = synced && errno == ELOOP;
            continue;
        }
        synced = ::fsync(fd) == 0 && synced;
        ::close(fd);
    }
    return synced && PowerCut();
}

QString LazyFsMount::SyncfsShim()
{
    return QStringLiteral(QX_LAZYFS_DIR "/syncfs_shim.so");
}
