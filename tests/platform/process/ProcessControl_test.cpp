// Ending programs by their id (tests/helpers/kill_probe in a private pid namespace).
#include "platform/process/ProcessControl.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace testsupport;

TEST(CloseOrKillProcess, NeverSignalsAGroupItDidNotStart)
{
    // kill(-1, ...) as root ends every process the machine has: the probe runs where
    // "every process" is only itself, a shell and what it started.
    QX_REQUIRE_ROOT("a private pid namespace");
    QByteArray output;
    // setsid: the namespace's first process leads its group, as the system's does.
    const int code = RunNativeProgram("/usr/bin/unshare",
                                      {"--pid", "--fork", "--kill-child", "--mount-proc", "setsid", "sh", "-c",
                                       "\"$0\"; exit $?", Native(HelperProgram("kill_probe"))},
                                      &output);
    ASSERT_EQ(code, 0) << output.toStdString();
    EXPECT_EQ(QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts),
              QStringList({"id 1: 0", "id 0: 0", "id -1: 0", "bystander untouched", "leader ended", "group member untouched"}));
}

TEST(CloseOrKillProcess, RefusesItsOwnProcess)
{
    EXPECT_EQ(CloseOrKillProcess(QCoreApplication::applicationPid(), 40), 0);
}
