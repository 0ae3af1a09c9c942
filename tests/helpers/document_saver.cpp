// Test helper: saves one document again and again, a new version each time, for tests that
// stop the machine in the middle of a save; and reads back which version a document holds.
//   document_saver save plain|ini|registry|config PATH FIRST [LAST]
//       saves version FIRST, FIRST+1, ... (up to LAST, or until killed) and prints
//       "saved <n>" once each save has returned
//   document_saver read plain|ini|registry|config PATH
//       prints "version <n>" when the document holds a whole version, otherwise
//       "damaged: <what>" (exit 1)
// A version is one value (one save): "<n>:" followed by a payload of some hundred kilobytes
// made from n, so that a save takes long enough to be cut, and a torn one shows.
//   plain     the value's bytes, saved with SaveFileContents
//   ini       TBigIniFile on PATH, section "S", key "doc", FlushFile
//   registry  the user registry stand-in (its file follows XDG_CONFIG_HOME), value "doc"
//   config    a configuration document at PATH, key "Doc"
#include "common/HVException.h"
#include "config/TZavConfigXMLFast.h"
#include "platform/files/FileContents.h"
#include "text/ini/TBigIniFile.h"
#include "text/registry/UserRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const QString kRegistryKey = QStringLiteral("SOFTWARE\\Test");

QString Payload(qint64 version)
{
    // Text every document kind stores as it is (no line breaks, no markup characters).
    constexpr int kLength = 200'000;
    QString text;
    text.reserve(kLength);
    quint32 state = quint32(version) * 2654435761u + 1;
    while (text.size() < kLength) {
        state = state * 1103515245u + 12345u;
        text.append(QLatin1Char(char('a' + (state >> 16) % 26)));
    }
    return text;
}

QString Version(qint64 n)
{
    return QString::number(n) + QLatin1Char(':') + Payload(n);
}

void Save(const char *kind, const QString &path, const QString &value)
{
    if (std::strcmp(kind, "plain") == 0) {
        QString error;
        if (!SaveFileContents(path, value.toUtf8(), FileSaveOptions(), &error))
            throw HVException(error);
    } else if (std::strcmp(kind, "ini") == 0) {
        TBigIniFile ini(path);
        ini.WriteString(QStringLiteral("S"), QStringLiteral("doc"), value);
        ini.FlushFile();
    } else if (std::strcmp(kind, "registry") == 0) {
        WriteUserRegistryString(kRegistryKey, QStringLiteral("doc"), value);
    } else if (std::strcmp(kind, "config") == 0) {
        TZavConfigXMLFast doc;
        doc.LoadFromFile(path);
        doc.WriteString(QStringLiteral("Doc"), value);
    } else {
        throw HVException(QStringLiteral("unknown kind"));
    }
}

QString Read(const char *kind, const QString &path)
{
    if (std::strcmp(kind, "plain") == 0) {
        QByteArray bytes;
        int error = 0;
        if (!ReadFileContents(path, bytes, &error))
            throw HVException(QStringLiteral("unreadable, error %1").arg(error));
        return QString::fromUtf8(bytes);
    }
    if (std::strcmp(kind, "ini") == 0) {
        TBigIniFile ini(path);
        return ini.ReadString(QStringLiteral("S"), QStringLiteral("doc"), QString());
    }
    if (std::strcmp(kind, "registry") == 0)
        return ReadUserRegistryString(kRegistryKey, QStringLiteral("doc"), QString());
    if (std::strcmp(kind, "config") == 0) {
        TZavConfigXMLFast doc;
        doc.LoadFromFile(path);
        return doc.ReadString(QStringLiteral("Doc"), QString());
    }
    throw HVException(QStringLiteral("unknown kind"));
}

int SaveVersions(const char *kind, const QString &path, qint64 first, qint64 last)
{
    for (qint64 n = first; last < first || n <= last; ++n) {
        Save(kind, path, Version(n));
        std::printf("saved %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
    return 0;
}

int ReadVersion(const char *kind, const QString &path)
{
    const QString value = Read(kind, path);
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    bool isNumber = false;
    const qint64 n = colon > 0 ? value.left(colon).toLongLong(&isNumber) : 0;
    if (!isNumber) {
        std::printf("damaged: no version in %lld characters\n", static_cast<long long>(value.size()));
        return 1;
    }
    if (value != Version(n)) {
        std::printf("damaged: version %lld with another payload\n", static_cast<long long>(n));
        return 1;
    }
    std::printf("version %lld\n", static_cast<long long>(n));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool save = argc >= 5 && argc <= 6 && std::strcmp(argv[1], "save") == 0;
    const bool read = argc == 4 && std::strcmp(argv[1], "read") == 0;
    if (!save && !read) {
        std::fprintf(stderr, "usage: document_saver save KIND PATH FIRST [LAST] | read KIND PATH\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[3]);
    try {
        if (read)
            return ReadVersion(argv[2], path);
        return SaveVersions(argv[2], path, std::atoll(argv[4]), argc == 6 ? std::atoll(argv[5]) : 0);
    } catch (const std::exception &e) {
        std::printf("%s: %s\n", read ? "damaged" : "failed", ExceptionMessageText(e).toUtf8().constData());
        return 1;
    }
}
