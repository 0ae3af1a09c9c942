#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace testsupport {

// "The other process" of a test (tests/helpers/other_process.cpp): another program that
// holds a lock on a file or keeps a program file busy until the test lets it go. The
// factories return once the helper is in that state; when it cannot get there the
// running test fails and Ready() is false. The destructor lets the helper go (closes its
// input) and waits for its end.
class OtherProcess
{
public:
    enum LockKind { Shared, Exclusive };

    // Holds a lock of that kind on path until this object ends.
    static std::unique_ptr<OtherProcess> HoldingLock(const QString &path, LockKind kind);
    // Holds the lock for holdMs, then creates the file marker and lets go by itself: what
    // the test sees succeed once marker exists had waited for the release.
    static std::unique_ptr<OtherProcess> HoldingLockFor(const QString &path, LockKind kind, int holdMs,
                                                        const QString &marker);
    // Copies the helper program to path and runs that copy: path is then the file of a
    // running program.
    static std::unique_ptr<OtherProcess> RunningProgramFrom(const QString &path);

    ~OtherProcess();
    OtherProcess(const OtherProcess &) = delete;
    OtherProcess &operator=(const OtherProcess &) = delete;

    bool Ready() const { return m_ready; }

private:
    OtherProcess(const QString &program, const QStringList &arguments, const QByteArray &readyLine);

    QProcess m_process;
    bool m_ready = false;
};

} // namespace testsupport
