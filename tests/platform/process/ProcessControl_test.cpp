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
    const int code = RunNativeProgram("/usr/bin/unshare", {"--pid", "--fork", "--kill-child", "sh", "-c",
                                                  "\"$0\"; exit $?", Native(HelperProgram("kill_probe"))},
                                      &output);
    ASSERT_EQ(code, 0) << output.toStdString();
    EXPECT_EQ(QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts),
              QStringList({"id 1: 0", "id 0: 0", "id -1: 0", "bystander alive", "leader ended", "group member alive"}));
}

TEST(CloseOrKillProcess, RefusesItsOwnProcess)
{
    EXPECT_EQ(CloseOrKillProcess(QCoreApplication::applicationPid(), 40), 0);
}
