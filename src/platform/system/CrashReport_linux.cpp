/*
 * Writes a report to the fail log when the process gets SIGSEGV, SIGABRT or SIGBUS.
 * InstallCrashReport turns the paths into native bytes and fixes the UTC offset in g_prepared
 * ahead of time, then registers CrashHandler once, on an alternate stack. In a crash, the handler
 * dumps the stack before anything else, opens the log through OpenFailLog (rotation, byte-order
 * mark), and writes the times, the signal and one line per frame, with each frame resolved against
 * /proc/self/maps as read at that moment. It then restores the default action and raises the
 * signal again. UninstallCrashReport puts back the actions saved in g_previous.
 */
#include "platform/system/CrashReport.h"

#include "platform/system/SystemNative_linux.h"

#include <boost/stacktrace/safe_dump_to.hpp>

#include <QByteArray>
#include <QDateTime>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// The order matters: g_previous[i] saves the action that kSignals[i] had before.
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS};
constexpr int kMaxFrames = 64;
// CopyPath refuses any native path of this length or longer, which leaves room for the terminating
// NUL.
constexpr std::size_t kMaxPath = 4096;

// Everything the handler reads, prepared before any crash.
struct Prepared
{
    char path[kMaxPath] = {};
    // The "_2" name that a log larger than maxSize is renamed to.
    char olderPath[kMaxPath] = {};
    // Created by OpenFailLog (one level only) when opening the log finds no such folder.
    char folder[kMaxPath] = {};
    // Rotation happens only when this is above 0.
    qint64 maxSize = 0;
    // Taken once at install, so every report uses the offset that was in effect then.
    long utcOffsetSeconds = 0;
    bool installed = false;
};
Prepared g_prepared;

struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];
// Room to run the handler when the crash was a stack overflow.
alignas(16) char g_alternateStack[64 * 1024];
// The process's memory map, read by the handler.
char g_maps[256 * 1024];

// Writes ASCII text as UTF-16 little endian, in pieces from a small buffer.
void WriteText(int fd, const char *text, std::size_t length)
{
    char units[256];
    while (length > 0) {
        // 256 bytes hold 128 UTF-16 units, so 300 characters go out as 128, 128 and 44. A byte
        // above 7F becomes the character with that number. A failed write ends the text silently.
        const std::size_t chunk = length < sizeof units / 2 ? length : sizeof units / 2;
        for (std::size_t i = 0; i < chunk; ++i) {
            units[2 * i] = text[i];
            units[2 * i + 1] = 0;
        }
        if (::write(fd, units, 2 * chunk) < 0)
            return;
        text += chunk;
        length -= chunk;
    }
}

void WriteText(int fd, const char *text)
{
    WriteText(fd, text, std::strlen(text));
}

void WriteLine(int fd, const char *text)
{
    WriteText(fd, text);
    WriteText(fd, "\r\n", 2);
}

// Digits of value in the given base, at least width digits, into out (NUL-terminated).
void FormatNumber(char *out, unsigned long long value, unsigned base, int width)
{
    char digits[32];
    int count = 0;
    do {
        // Digits come out least significant first and are reversed below: 0x1f with width 4 builds
        // "f100" and writes "001f". out needs room for count + 1 bytes.
        digits[count++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0 && count < 32);
    while (count < width && count < 32)
        digits[count++] = '0';
    for (int i = 0; i < count; ++i)
        out[i] = digits[count - 1 - i];
    out[count] = 0;
}

// Civil date from days since 1970-01-01 (the proleptic Gregorian calendar).
void CivilFromDays(long long days, int &year, int &month, int &day)
{
    // Moves the epoch to 0000-03-01, so a leap day falls at the end of a year, and counts in
    // 400-year eras of 146097 days. Day 0 gives era 4, dayOfEra 135080, yearOfEra 369, dayOfYear
    // 306 and mp 10, which is 1970-01-01.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yearOfEra + era * 400 + (month <= 2));
}

// "yyyy-mm-dd hh:nn:ss" (withSeconds) or "dd.mm.yyyy hh:nn" of the local time.
void FormatTime(char *out, bool logHeader)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long local = now.tv_sec + g_prepared.utcOffsetSeconds;
    long long days = local / 86400;
    long long seconds = local % 86400;
    // Division truncates toward zero: local -1 gives days 0 and seconds -1, corrected here to days
    // -1 and 86399, which is 1969-12-31 23:59:59.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    int year = 0, month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    char y[8], mo[4], d[4], h[4], mi[4], s[4];
    FormatNumber(y, unsigned(year), 10, 4);
    FormatNumber(mo, unsigned(month), 10, 2);
    FormatNumber(d, unsigned(day), 10, 2);
    FormatNumber(h, unsigned(seconds / 3600), 10, 2);
    FormatNumber(mi, unsigned(seconds / 60 % 60), 10, 2);
    FormatNumber(s, unsigned(seconds % 60), 10, 2);
    // The longest form is 19 characters plus NUL, and callers pass 64 bytes.
    out[0] = 0;
    auto add = [&](const char *part) { std::strcat(out, part); };
    // true builds the entry's heading line with seconds; false builds the shorter time written
    // inside the report.
    if (logHeader) {
        add(y), add("-"), add(mo), add("-"), add(d), add(" "), add(h), add(":"), add(mi), add(":"), add(s);
    } else {
        add(d), add("."), add(mo), add("."), add(y), add(" "), add(h), add(":"), add(mi);
    }
}

const char *SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    default: return "signal";
    }
}

// Reads lowercase hex only, the form /proc/self/maps uses, and leaves p on the first character
// that is not a hex digit.
unsigned long long ParseHex(const char *&p)
{
    unsigned long long value = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + unsigned(c - 'a' + 10);
        else
            return value;
    }
}

// Reads /proc/self/maps into g_maps (NUL-terminated); false when it cannot be read.
bool ReadMaps()
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t used = 0;
    for (;;) {
        // One byte is always kept back for the NUL written after the loop.
        const ssize_t n = ::read(fd, g_maps + used, sizeof g_maps - 1 - used);
        if (n <= 0)
            break;
        used += std::size_t(n);
        if (used == sizeof g_maps - 1)
            break;
    }
    ::close(fd);
    g_maps[used] = 0;
    // An empty read counts as no map, so every frame is written as "?".
    return used > 0;
}

// Writes one frame: "[address] file+0xoffset", the file and offset from the map line
// that holds the address ("start-end perms offset device inode path").
void WriteFrame(int fd, unsigned long long address, bool haveMaps)
{
    char number[32];
    // Sixteen hex digits, so addresses line up in the log.
    FormatNumber(number, address, 16, 16);
    WriteText(fd, "[");
    WriteText(fd, number);
    WriteText(fd, "] ");
    const char *line = haveMaps ? g_maps : "";
    while (*line) {
        const char *p = line;
        const unsigned long long start = ParseHex(p);
        ++p; // '-'
        const unsigned long long end = ParseHex(p);
        const char *lineEnd = std::strchr(line, '\n');
        if (!lineEnd)
            lineEnd = line + std::strlen(line);
        // A mapping covers start up to but not including end.
        if (address >= start && address < end) {
            // Skip the permissions, then read the offset.
            while (p < lineEnd && *p == ' ')
                ++p;
            while (p < lineEnd && *p != ' ')
                ++p;
            while (p < lineEnd && *p == ' ')
                ++p;
            const unsigned long long fileOffset = ParseHex(p);
            // The path is the last field (after device and inode), when there is one.
            const char *path = p;
            // Steps over the device and inode fields. Anonymous mappings end here, so they print
            // "?".
            for (int field = 0; field < 2 && path < lineEnd; ++field) {
                while (path < lineEnd && *path == ' ')
                    ++path;
                while (path < lineEnd && *path != ' ')
                    ++path;
            }
            while (path < lineEnd && *path == ' ')
                ++path;
            // The path runs to the end of the line and may hold spaces or a trailing " (deleted)".
            if (path < lineEnd)
                WriteText(fd, path, std::size_t(lineEnd - path));
            else
                WriteText(fd, "?");
            // The offset in the file is the address minus the mapping's start plus the mapping's
            // file offset: start 0x7f0000001000, offset 0x1000 and address 0x7f0000001234 give
            // +0x2234.
            FormatNumber(number, address - start + fileOffset, 16, 1);
            WriteText(fd, "+0x");
            WriteLine(fd, number);
            return;
        }
        // If there is no newline, line stays on the terminating NUL and the loop ends.
        line = *lineEnd ? lineEnd + 1 : lineEnd;
    }
    WriteLine(fd, "?");
}

int OpenFailLog()
{
    // O_NOFOLLOW refuses a link at the log's own name. O_NONBLOCK keeps the open from waiting on a
    // FIFO placed there, and fstat below then refuses it as not a regular file.
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(g_prepared.path, flags, 0600);
    if (fd < 0 && errno == ENOENT && ::mkdir(g_prepared.folder, 0700) == 0)
        fd = ::open(g_prepared.path, flags, 0600); // the documents folder did not exist yet
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Failures of unlink or rename are ignored. If the rename failed, the same large file is
    // opened again and appended to.
    if (g_prepared.maxSize > 0 && info.st_size > g_prepared.maxSize) {
        ::close(fd);
        ::unlink(g_prepared.olderPath);
        ::rename(g_prepared.path, g_prepared.olderPath);
        fd = ::open(g_prepared.path, flags, 0600);
        if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
    }
    // A new empty log first gets the UTF-16 little-endian mark FF FE.
    if (info.st_size == 0 && ::write(fd, "\xFF\xFE", 2) != 2) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void CrashHandler(int signal, siginfo_t *info, void *)
{
    // Zero-filled and one slot longer than kMaxFrames, so an unfilled slot reads as null and ends
    // the frame loop.
    boost::stacktrace::detail::native_frame_ptr_t frames[kMaxFrames + 1] = {};
    const std::size_t count = boost::stacktrace::safe_dump_to(frames, sizeof frames);
    const int fd = OpenFailLog();
    if (fd >= 0) {
        char text[64];
        char number[32];
        // The heading time with seconds, the dash line, then the shorter time that opens the
        // report.
        FormatTime(text, true);
        WriteLine(fd, text);
        WriteLine(fd, "----------------------------------------");
        FormatTime(text, false);
        WriteLine(fd, text);
        WriteLine(fd, "");
        WriteText(fd, "The program ended with signal ");
        WriteText(fd, SignalName(signal));
        WriteText(fd, " (");
        FormatNumber(number, unsigned(signal), 10, 1);
        WriteText(fd, number);
        WriteText(fd, ")");
        // An abort has no faulting address to report.
        if (signal != SIGABRT && info) {
            WriteText(fd, " at address 0x");
            FormatNumber(number, reinterpret_cast<unsigned long long>(info->si_addr), 16, 1);
            WriteText(fd, number);
        }
        WriteLine(fd, "");
        WriteLine(fd, "");
        // Read now rather than at install, so libraries loaded since then are found too.
        const bool haveMaps = ReadMaps();
        // Stops at the first null frame or before the last counted slot.
        for (std::size_t i = 0; i + 1 < count && frames[i]; ++i)
            WriteFrame(fd, reinterpret_cast<unsigned long long>(frames[i]), haveMaps);
        WriteLine(fd, "");
        WriteLine(fd, "---");
        WriteLine(fd, "");
        ::close(fd);
    }
    // Ends the program with the signal, as it would have ended without the report: the
    // signal is blocked while this handler runs and is delivered, with its default
    // action, when it returns (a fault repeats at the same instruction).
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

bool CopyPath(const QString &path, char (&out)[kMaxPath])
{
    QByteArray native;
    if (!systemnative::EncodePath(path, native) || std::size_t(native.size()) >= kMaxPath)
        return false;
    // Copies size + 1 bytes, which includes the NUL that QByteArray keeps after its data; that is
    // why the length check above uses >=.
    std::memcpy(out, native.constData(), std::size_t(native.size()) + 1);
    return true;
}

} // namespace

void InstallCrashReport(const QString &failLogPath, qint64 maxSize)
{
    const qsizetype dot = failLogPath.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = failLogPath.lastIndexOf(QLatin1Char('/'));
    // "/home/u/fail.log" gives "/home/u/fail_2.log". A dot that comes before the last slash, as in
    // "/a.b/fail", is no extension, so the result is "/a.b/fail_2".
    const QString older = dot > slash ? failLogPath.left(dot) + QStringLiteral("_2") + failLogPath.mid(dot)
                                      : failLogPath + QStringLiteral("_2");
    Prepared prepared;
    if (!CopyPath(failLogPath, prepared.path) || !CopyPath(older, prepared.olderPath) ||
        !CopyPath(slash > 0 ? failLogPath.left(slash) : QStringLiteral("/"), prepared.folder))
        return;
    prepared.maxSize = maxSize;
    prepared.utcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    prepared.installed = true;
    // The first stack walk may load the unwinder's library: done now, not in a crash.
    boost::stacktrace::detail::native_frame_ptr_t warmUp[4];
    boost::stacktrace::safe_dump_to(warmUp, sizeof warmUp);

    // Installing again only swaps the prepared paths and size. The handlers and the alternate
    // stack are set up the first time only.
    const bool wasInstalled = g_prepared.installed;
    g_prepared = prepared;
    if (wasInstalled)
        return;
    stack_t alternate{};
    alternate.ss_sp = g_alternateStack;
    alternate.ss_size = sizeof g_alternateStack;
    ::sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_sigaction = &CrashHandler;
    // SA_ONSTACK runs the handler on g_alternateStack, so it still has room after a stack
    // overflow.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Without SA_NODEFER the signal itself stays blocked while the handler runs; nothing else is
    // added to the mask.
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

void UninstallCrashReport()
{
    if (!g_prepared.installed)
        return;
    // The alternate stack stays registered; only the saved actions are restored.
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_prepared.installed = false;
}
