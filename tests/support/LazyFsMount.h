#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A LazyFS file system mounted for one test: it keeps written data in a cache of its own
// until a program makes it durable (fsync), and on PowerCut() drops everything that is
// not durable, as a machine that loses power would. Creating, renaming and deleting
// entries reach its backing folder at once, so what a cut tests is whether data was
// durable before the step that published it.
//
// LazyFS is built from the sources in the shared tools folder beside the repository into
// the build folder (the CTest fixture "LazyFsBuild" does it before the tests that need it).
class LazyFsMount
{
public:
    LazyFsMount() = default;
    ~LazyFsMount();
    LazyFsMount(const LazyFsMount &) = delete;
    LazyFsMount &operator=(const LazyFsMount &) = delete;

    // Mounts LazyFS at mountPoint (created when missing), backed by a fresh folder in the
    // temporary folder that goes with this object. Empty on success, otherwise why it could
    // not (no FUSE, LazyFS not built, the mount failed).
    QString Mount(const QString &mountPoint);
    void Unmount();
    bool IsMounted() const { return m_pid > 0; }
    QString Path() const { return m_mountPoint; }

    // Drops every write that no program made durable, and returns once LazyFS has done so.
    // The writers must already be stopped (killed and reaped): a write still on its way
    // would otherwise land after the cut.
    bool PowerCut();

    // Makes the file at path, or every file and folder below the folder at path, durable
    // (for fixtures written with cp), then drops the cache, so that what the mount shows
    // of them is what its backing folder holds. Otherwise LazyFS reports a file's cached
    // times, which its backing file does not have, and a file untouched by the next cut
    // would seem changed by it. Note that LazyFS stamps a file with a new time at every
    // fsync, even of a file nobody wrote: settle only what a test has just written.
    bool Settle(const QString &path);

    // The library that gives syncfs() its meaning on the mount (FUSE does not pass it on):
    // a program run with LD_PRELOAD=SyncfsShim() and QX_SYNCFS_ROOT=Path().
    static QString SyncfsShim();

private:
    std::unique_ptr<QTemporaryDir> m_state; // the backing folder, settings, fifos and log
    QString m_mountPoint;
    QString m_commandFifo;
    int m_completionFd = -1; // held open for the whole session: a notice without a reader is lost
    qint64 m_pid = 0;
};

// Ends the running test (or its fixture's SetUp) when the LazyFS mount could not be made:
// skipped on a developer's machine, failed under CI (which has FUSE), naming the reason.
#define QX_REQUIRE_MOUNTED(reason)                                                         \
    do {                                                                                   \
        const QString qxMountProblem = (reason);                                           \
        if (!qxMountProblem.isEmpty()) {                                                   \
            if (::testsupport::RunningUnderCi())                                           \
                FAIL() << "LazyFS is needed, and CI=true forbids skipping: "               \
                       << qxMountProblem.toStdString();                                    \
            GTEST_SKIP() << qxMountProblem.toStdString();                                  \
        }                                                                                  \
    } while (false)
