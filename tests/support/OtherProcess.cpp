/*
 * Starts a helper program with a command ("lock" or "busy") and blocks until its first line of
 * output says it has reached the wanted state. The factories choose the program, its arguments and
 * the expected line, and the private constructor does the waiting. The destructor closes the
 * helper's input, then waits up to kEndMs before killing it. A helper that stays silent or answers
 * something else leaves Ready() false and a failure in the running test, but the object is still
 * returned.
 */
#include "support/OtherProcess.h"

#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

// Bounds on the helper's start and end, generous for a loaded machine: they only keep a
// broken helper from hanging the test.
constexpr int kStartMs = 60000;
constexpr int kEndMs = 60000;

QString Helper()
{
    return HelperProgram(QStringLiteral("other_process"));
}

QString KindArgument(OtherProcess::LockKind kind)
{
    return kind == OtherProcess::Shared ? QStringLiteral("shared") : QStringLiteral("exclusive");
}

} // namespace

OtherProcess::OtherProcess(const QString &program, const QStringList &arguments, const QByteArray &readyLine)
{
    m_process.start(program, arguments);
    const QDeadlineTimer deadline(kStartMs);
    // Waits until a whole line is buffered, the helper has ended, or the deadline has passed. A
    // helper that exits without printing ends the loop at once with an empty answer.
    while (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
        m_process.waitForReadyRead(int(deadline.remainingTime()));
    // readLine() keeps the newline; trimming it lets "locked\n" compare equal to "locked".
    const QByteArray answer = m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray();
    m_ready = answer == readyLine;
    if (!m_ready)
        ADD_FAILURE() << "the other process " << program.toStdString() << " " << arguments.join(' ').toStdString()
                      << " answered '" << answer.toStdString() << "' instead of '" << readyLine.toStdString() << "'";
}

OtherProcess::~OtherProcess()
{
    m_process.closeWriteChannel();
    // With HoldingLockFor the helper may still be holding its lock here, so this wait also covers
    // holdMs as long as that is under kEndMs.
    if (!m_process.waitForFinished(kEndMs)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

std::unique_ptr<OtherProcess> OtherProcess::HoldingLock(const QString &path, LockKind kind)
{
    return std::unique_ptr<OtherProcess>(
        new OtherProcess(Helper(), {QStringLiteral("lock"), path, KindArgument(kind)}, QByteArrayLiteral("locked")));
}

std::unique_ptr<OtherProcess> OtherProcess::HoldingLockFor(const QString &path, LockKind kind, int holdMs,
                                                           const QString &marker)
{
    return std::unique_ptr<OtherProcess>(
        new OtherProcess(Helper(), {QStringLiteral("lock"), path, KindArgument(kind), QString::number(holdMs), marker},
                         QByteArrayLiteral("locked")));
}

std::unique_ptr<OtherProcess> OtherProcess::RunningProgramFrom(const QString &path)
{
    // QFile::copy does not overwrite an existing file, so an old copy is removed first.
    QFile::remove(path);
    if (!QFile::copy(Helper(), path))
        ADD_FAILURE() << "cannot copy the other process's program to " << path.toStdString();
    // Mode 0755: the copy must be executable to be started below.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return std::unique_ptr<OtherProcess>(new OtherProcess(path, {QStringLiteral("busy")}, QByteArrayLiteral("ready")));
}

} // namespace testsupport
