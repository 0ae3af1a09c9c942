/*
 * Gives tests scoped temporary folders and environment variables, file access through Qt or
 * through raw byte paths, and ways to run programs. Programs can run as a child with captured
 * output, with a preloaded helper library, or as user 65534. The byte-path functions skip Qt
 * entirely, so names that are not UTF-8 reach the kernel unchanged. The writers report errors with
 * gtest ASSERT macros, which only return from the helper function itself, so the calling test goes
 * on running.
 */
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace testsupport {

TempFolder::TempFolder()
{
    if (!m_dir.isValid())
        ADD_FAILURE() << "cannot create a temporary folder";
}

TempFolder::~TempFolder()
{
    if (!m_dir.isValid())
        return;
    // Deepest entries first, links removed rather than followed; what is left (folders
    // without write permission for a non-root run) QTemporaryDir handles as before.
    ::nftw(Native(m_dir.path()).constData(),
           [](const char *path, const struct stat *, int, FTW *level) { return level->level > 0 ? (::remove(path), 0) : 0; },
           32, FTW_DEPTH | FTW_PHYS);
}

// Records both the old value and whether it was set, so a variable that was set but empty is
// restored as empty rather than removed.
EnvGuard::EnvGuard(const char *name, const QByteArray &value)
    : m_name(name), m_old(qgetenv(name)), m_hadValue(qEnvironmentVariableIsSet(name))
{
    // A null QByteArray removes the variable; an empty but non-null one sets it to the empty
    // string.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

EnvGuard::~EnvGuard()
{
    if (m_hadValue)
        qputenv(m_name.constData(), m_old);
    else
        qunsetenv(m_name.constData());
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray Utf16(const QString &text, bool bigEndian)
{
    QByteArray out;
    for (const QChar ch : text) {
        // Each QChar is one UTF-16 code unit, so a character beyond the BMP comes out as its two
        // surrogates in order. For example, U+00E9 gives E9 00 little-endian and 00 E9 big-endian.
        const char hi = char(ch.unicode() >> 8), lo = char(ch.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

QByteArray Native(const QString &path)
{
    return path.toUtf8();
}

void WriteNativeFile(const QByteArray &path, const QByteArray &bytes)
{
    // Starts at index 1 to skip the leading slash. "/tmp/a/b/f" calls mkdir on "/tmp", "/tmp/a"
    // and "/tmp/a/b", ignoring errors such as EEXIST.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0777);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0) << path.constData() << ": " << strerror(errno);
    // A single write; a short write fails the assertion below. The descriptor is closed before
    // asserting, so a failure does not leak it.
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
    ASSERT_EQ(written, ssize_t(bytes.size())) << path.constData();
}

QByteArray ReadNativeFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    // Stops at end of file or on a read error; after an error the bytes read so far are returned.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

bool NativeEntryExists(const QByteArray &path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

namespace {

void CollectNativeFiles(const QByteArray &folder, const QByteArray &prefix, QMap<QByteArray, QByteArray> &files)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat info {};
        // An entry that vanished between readdir and lstat is skipped.
        if (::lstat(path.constData(), &info) != 0)
            continue;
        // lstat does not follow links, so a link or any other non-regular entry is stored with the
        // content "special". An empty folder adds no key. folder/sub/f becomes the key "sub/f".
        if (S_ISDIR(info.st_mode))
            CollectNativeFiles(path, prefix + name + '/', files);
        else
            files.insert(prefix + name, S_ISREG(info.st_mode) ? ReadNativeFile(path) : QByteArray("special"));
    }
    ::closedir(dir);
}

} // namespace

QMap<QByteArray, QByteArray> NativeFiles(const QByteArray &folder)
{
    QMap<QByteArray, QByteArray> files;
    CollectNativeFiles(folder, QByteArray(), files);
    return files;
}

int RunNativeProgram(const QByteArray &program, const QList<QByteArray> &arguments, QByteArray *output, int timeoutMs)
{
    // The vectors own the bytes that argv and envp point into; neither vector grows after the
    // pointers are taken.
    std::vector<QByteArray> argumentBytes{program};
    argumentBytes.insert(argumentBytes.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (QByteArray &bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    // Forces the offscreen platform and drops any display variables, so the child cannot reach a
    // display.
    std::vector<QByteArray> environmentBytes{"QT_QPA_PLATFORM=offscreen"};
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray item(*entry);
        if (!item.startsWith("DISPLAY=") && !item.startsWith("WAYLAND_DISPLAY=") && !item.startsWith("QT_QPA_PLATFORM="))
            environmentBytes.push_back(item);
    }
    std::vector<char *> envp;
    for (QByteArray &bytes : environmentBytes)
        envp.push_back(bytes.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    // Both ends are close-on-exec. The dup2 copies onto 1 and 2 are not, so the child keeps only
    // its standard output and error. The parent closes its write end, so a read returns 0 once the
    // child side is closed.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    pid_t pid = 0;
    // program is used as a path, not searched on PATH. A nonzero result is an error number.
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    QByteArray collected;
    bool timedOut = false;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        pollfd readable{pipeFds[0], POLLIN, 0};
        // Polls in steps of at most one second and rechecks the deadline. A negative timeoutMs
        // makes the deadline endless, and remainingTime() is then -1, so poll waits without bound.
        const int ready = ::poll(&readable, 1, int(qMin<qint64>(deadline.remainingTime(), 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            if (deadline.hasExpired()) {
                timedOut = true;
                break;
            }
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        // End of file or a read error ends the collection.
        if (n <= 0)
            break;
        collected.append(buffer, n);
    }
    ::close(pipeFds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output)
        *output = collected;
    // A timeout, or an end by a signal, gives -1 instead of a status.
    return !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QString HelperProgram(const QString &name)
{
    return QStringLiteral(QX_TEST_HELPER_DIR) + QLatin1Char('/') + name;
}

void PreloadHelperLibrary(QProcessEnvironment &environment, const QString &name)
{
    environment.insert(QStringLiteral("LD_PRELOAD"), HelperProgram(name));
    // Keeps any existing options: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0".
    QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.isEmpty())
        sanitizer += QLatin1Char(':');
    environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer + QStringLiteral("verify_asan_link_order=0"));
}

bool RunningAsRoot()
{
    return geteuid() == 0;
}

bool RunningUnderCi()
{
    return qgetenv("CI") == "true";
}

int RunAsNobody(const QString &program, const QStringList &arguments, int timeoutMs, QByteArray *output)
{
    // The build folder may sit below a folder that only root can enter (a clone in
    // /root, say), so the unprivileged user runs a copy from a world-readable folder.
    // A program given by bare name (found on PATH) is run as it is.
    QTemporaryDir copyFolder(QDir::tempPath() + QStringLiteral("/qx-nobody-XXXXXX"));
    QString runnable = program;
    // The copy folder is created even for a bare name; it and any copy are removed on return.
    if (program.contains(QLatin1Char('/'))) {
        if (!copyFolder.isValid())
            return -1;
        // Mode 0755 on the folder lets user 65534 enter it and run the copy.
        QFile::setPermissions(copyFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                     | QFile::ExeOther);
        runnable = copyFolder.path() + QLatin1Char('/') + QFileInfo(program).fileName();
        if (!QFile::copy(program, runnable))
            return -1;
        QFile::setPermissions(runnable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    QProcess process;
    // Real and effective user and group both become 65534, and supplementary groups are dropped,
    // so no root group access is left.
    QStringList args{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), runnable};
    args += arguments;
    // Merged channels put standard error into output as well.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("setpriv"), args);
    if (!process.waitForStarted(10000))
        return -1;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAll();
    // A crash gives -1 rather than an exit code.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace testsupport
