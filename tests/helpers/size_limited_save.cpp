// Test helper: saves a file whose new content is larger than this process may write
// (RLIMIT_FSIZE), as a full disk or an exhausted quota would stop a save half-way.
//   size_limited_save LIMIT_BYTES plain|ini|registry|config PATH
//     plain     SaveFileContents of PATH
//     ini       TBigIniFile on PATH, a long value, FlushFile
//     registry  WriteUserRegistryString (the registry file follows XDG_CONFIG_HOME)
//     config    a configuration document at PATH, WriteString of a long value
// Prints "saved" (exit 0) or "failed: <message>" (exit 1).
#include "common/HVException.h"
#include "config/TZavConfigXMLFast.h"
#include "platform/files/FileContents.h"
#include "text/ini/TBigIniFile.h"
#include "text/registry/UserRegistry.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

void Save(const char *kind, const QString &path, const QString &value)
{
    if (std::strcmp(kind, "plain") == 0) {
        QString error;
        if (!SaveFileContents(path, value.toUtf8(), FileSaveOptions(), &error))
            throw HVException(error);
    } else if (std::strcmp(kind, "ini") == 0) {
        TBigIniFile ini(path);
        ini.WriteString(QStringLiteral("S"), QStringLiteral("big"), value);
        ini.FlushFile();
    } else if (std::strcmp(kind, "registry") == 0) {
        WriteUserRegistryString(QStringLiteral("SOFTWARE\\Test"), QStringLiteral("big"), value);
    } else if (std::strcmp(kind, "config") == 0) {
        TZavConfigXMLFast doc;
        doc.LoadFromFile(path);
        doc.WriteString(QStringLiteral("Big"), value);
    } else {
        throw HVException(QStringLiteral("unknown kind"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: size_limited_save LIMIT_BYTES plain|ini|registry|config PATH\n");
        return 2;
    }
    const rlim_t limit = rlim_t(std::strtoull(argv[1], nullptr, 10));
    // Without the signal a write past the limit fails with EFBIG instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) {
        std::perror("setrlimit");
        return 2;
    }
    try {
        Save(argv[2], QString::fromLocal8Bit(argv[3]), QString(int(limit) * 4, QLatin1Char('x')));
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", ExceptionMessageText(e).toUtf8().constData());
        return 1;
    }
    std::printf("saved\n");
    return 0;
}
