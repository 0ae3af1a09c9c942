#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// A fresh temporary folder per test; removed with everything in it at the end.
class TempFolder
{
public:
    TempFolder();
    // Also removes entries whose names are no UTF-8, which Qt's own removal cannot name.
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    QString Path() const { return m_dir.path(); }
    QString File(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

private:
    QTemporaryDir m_dir;
};

// Sets (or with a null value, removes) an environment variable for the guard's life.
class EnvGuard
{
public:
    EnvGuard(const char *name, const QByteArray &value);
    ~EnvGuard();
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

private:
    QByteArray m_name;
    QByteArray m_old;
    bool m_hadValue;
};

// Writes bytes to a file, creating its folders. Fails the test on error.
void WriteBytes(const QString &path, const QByteArray &bytes);
QByteArray ReadBytes(const QString &path);

// The UTF-16 code units of text as bytes, without a byte-order mark.
QByteArray Utf16(const QString &text, bool bigEndian);

// Paths as the kernel takes them (bytes), for names that are no UTF-8 and so cannot be
// named through Qt's file classes. Native(path) gives the bytes of a UTF-8 path.
QByteArray Native(const QString &path);
// Writes bytes to the file at path, creating its folders. Fails the test on error.
void WriteNativeFile(const QByteArray &path, const QByteArray &bytes);
QByteArray ReadNativeFile(const QByteArray &path);
// Some entry stands at path (a dangling link too).
bool NativeEntryExists(const QByteArray &path);
// The files below folder (links not followed) as sorted relative paths, with contents.
QMap<QByteArray, QByteArray> NativeFiles(const QByteArray &folder);
// Runs program with arguments passed byte for byte, without a display (Qt's offscreen
// platform); its exit code, or -1 when it could not start, was killed or did not end
// within timeoutMs (then it is killed). Standard output and error go to output.
int RunNativeProgram(const QByteArray &program, const QList<QByteArray> &arguments, QByteArray *output = nullptr,
                     int timeoutMs = 120000);

// Path of a test helper program built from tests/helpers/<name>.cpp.
QString HelperProgram(const QString &name);

// Makes a program started with environment load the helper library name first
// (LD_PRELOAD). A program built with AddressSanitizer insists on its runtime coming first;
// that check is relaxed for it, since the helper library only wraps a few calls.
void PreloadHelperLibrary(QProcessEnvironment &environment, const QString &name);

// True when the tests run as root (then an ordinary user is needed for some cases).
bool RunningAsRoot();

// True under continuous integration (the environment variable CI is "true"), where a
// test that cannot do its work fails instead of being skipped.
bool RunningUnderCi();

// Runs a program as the unprivileged user 65534 through setpriv; returns its exit code,
// or -1 when it could not be started. Only meaningful when RunningAsRoot(). A program
// given by path runs as a copy in a world-readable temporary folder, so it must not
// depend on files beside it.
int RunAsNobody(const QString &program, const QStringList &arguments, int timeoutMs = 60000,
                QByteArray *output = nullptr);

} // namespace testsupport

// Ends the running test (or its fixture's SetUp) when the tests do not run as root:
// skipped on a developer's machine, failed under CI, so that a green CI run means the
// root-only paths (the unattended mode, runs as an ordinary user) were exercised.
#define QX_REQUIRE_ROOT(why)                                                          \
    do {                                                                              \
        if (!::testsupport::RunningAsRoot()) {                                        \
            if (::testsupport::RunningUnderCi())                                      \
                FAIL() << "needs root, and CI=true forbids skipping: " << why;        \
            GTEST_SKIP() << why;                                                      \
        }                                                                             \
    } while (false)
