#include "update/UpdateJournal.h"

#include "platform/system/SystemError.h"

#include <algorithm>

namespace {

constexpr char kHeader[] = "QXUpdateJournal 1";
// A journal is small (one line per staged file); anything far larger is not one of ours.
constexpr qint64 kMaxJournalSize = 64 * 1024 * 1024;

// Paths are written so that a line holds no blank and no line break, whatever a name
// holds (names that are not valid UTF-8 included): printable ASCII stays as it is,
// every other UTF-16 unit and "%" become "%" and four hexadecimal digits.
QByteArray EncodeText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit > 0x20 && unit < 0x7F && unit != u'%')
            out.append(char(unit));
        else
            out.append('%').append(QByteArray::number(unit, 16).rightJustified(4, '0'));
    }
    return out;
}

bool DecodeText(QByteArrayView encoded, QString &text)
{
    text.clear();
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c != '%') {
            if (c <= 0x20 || c >= 0x7F)
                return false;
            text.append(QLatin1Char(c));
            continue;
        }
        if (i + 4 >= encoded.size())
            return false;
        bool ok = false;
        const uint unit = encoded.sliced(i + 1, 4).toByteArray().toUInt(&ok, 16);
        if (!ok)
            return false;
        text.append(QChar(char16_t(unit)));
        i += 4;
    }
    return true;
}

const char *OutcomeWord(UpdateOutcome outcome)
{
    switch (outcome) {
    case UpdateOutcome::Done:
        return "done";
    case UpdateOutcome::FinishedWithErrors:
        return "errors";
    case UpdateOutcome::Cancelled:
        break;
    }
    return "cancelled";
}

bool ParseOutcome(QByteArrayView word, UpdateOutcome &outcome)
{
    for (UpdateOutcome candidate : {UpdateOutcome::Done, UpdateOutcome::FinishedWithErrors, UpdateOutcome::Cancelled}) {
        if (word == OutcomeWord(candidate)) {
            outcome = candidate;
            return true;
        }
    }
    return false;
}

char KindLetter(FileChangeKind kind)
{
    switch (kind) {
    case FileChangeKind::Added:
        return 'A';
    case FileChangeKind::Replaced:
        return 'R';
    case FileChangeKind::NotCopied:
        break;
    }
    return 'N';
}

bool ParseKind(QByteArrayView letter, FileChangeKind &kind)
{
    if (letter == "A")
        kind = FileChangeKind::Added;
    else if (letter == "R")
        kind = FileChangeKind::Replaced;
    else if (letter == "N")
        kind = FileChangeKind::NotCopied;
    else
        return false;
    return true;
}

// A relative path the journal may name: it stays below the folder it is joined to. "/"
// is the only separator; "\" is an ordinary character of a name.
bool IsSafeRelativePath(const QString &relative)
{
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = relative.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString &part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
}

bool ParseNumber(QByteArrayView text, qint64 &number)
{
    bool ok = false;
    number = text.toByteArray().toLongLong(&ok);
    return ok;
}

// "file <kind> <previous size> <previous time> <staged size> <staged time> <path>"
bool ParseEntry(const QList<QByteArrayView> &fields, JournalEntry &entry)
{
    return fields.size() == 7 && ParseKind(fields[1], entry.kind) && ParseNumber(fields[2], entry.previous.size)
        && ParseNumber(fields[3], entry.previous.lastWriteMs) && ParseNumber(fields[4], entry.staged.size)
        && ParseNumber(fields[5], entry.staged.lastWriteMs) && DecodeText(fields[6], entry.relative)
        && IsSafeRelativePath(entry.relative);
}

QList<QByteArrayView> SplitFields(QByteArrayView line)
{
    QList<QByteArrayView> fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            fields.append(line.sliced(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// One record of a journal; false when the line is not one the journal writes.
bool ParseRecord(QByteArrayView line, UpdateJournal::Contents &contents, QList<JournalEntry> &pending)
{
    const QList<QByteArrayView> fields = SplitFields(line);
    const QByteArrayView record = fields.first();
    if (record == "staging" && fields.size() == 2)
        return DecodeText(fields[1], contents.stagingFolder);
    if (record == "program" && fields.size() == 2)
        return DecodeText(fields[1], contents.programName);
    if (record == "file") {
        JournalEntry entry;
        if (!ParseEntry(fields, entry))
            return false;
        pending.append(entry);
        return true;
    }
    if (record == "apply" && fields.size() == 1) {
        contents.entries += pending;
        pending.clear();
        contents.phase = UpdateJournal::Phase::Applying;
        return true;
    }
    if (record == "service" && fields.size() == 2 && (fields[1] == "stopped" || fields[1] == "restarted")) {
        contents.serviceStopped = fields[1] == "stopped";
        return true;
    }
    if (record == "outcome" && fields.size() == 2) {
        if (!ParseOutcome(fields[1], contents.outcome))
            return false;
        contents.entries += pending;
        pending.clear();
        contents.phase = UpdateJournal::Phase::CleaningUp;
        return true;
    }
    return false;
}

enum class ParseResult {
    NotBegun, // not even the header line is complete: the run died as it made the journal
    Read,     // contents filled (a last line cut short by a kill is ignored)
    Damaged,  // another header, or a line the journal never writes before the plan was whole
};

ParseResult ParseJournal(const QByteArray &bytes, UpdateJournal::Contents &contents)
{
    contents = UpdateJournal::Contents();
    QList<JournalEntry> pending;
    qsizetype start = 0;
    int lineNumber = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            break; // a last line without its line break was cut short: ignored
        const QByteArrayView line(bytes.constData() + start, end - start);
        start = end + 1;
        ++lineNumber;
        if (lineNumber == 1) {
            if (line != kHeader)
                return ParseResult::Damaged;
            continue;
        }
        if (ParseRecord(line, contents, pending))
            continue;
        // A kill cuts only the last line short, so a whole line that is none of ours is
        // damage. Before the apply record the plan is not known whole: nothing of it may
        // be acted on. After it, what was read before the damage still counts.
        if (contents.phase == UpdateJournal::Phase::Preparing)
            return ParseResult::Damaged;
        contents.damagedLine = lineNumber;
        break;
    }
    if (lineNumber > 0)
        return ParseResult::Read;
    // No whole line: the header cut short by a kill, or something else altogether.
    return QByteArrayView(kHeader).startsWith(bytes) ? ParseResult::NotBegun : ParseResult::Damaged;
}

} // namespace

FileIdentity IdentityOf(const FolderHandle::EntryStatus &entry)
{
    FileIdentity identity;
    if (entry.type == FolderHandle::EntryType::File) {
        identity.size = entry.size;
        identity.lastWriteMs = entry.lastWrite.toMSecsSinceEpoch();
    }
    return identity;
}

FileIdentity IdentityAt(const FolderHandle &folder, const QString &relative)
{
    FolderHandle::EntryStatus status;
    folder.Query(relative, status);
    return IdentityOf(status);
}

bool UpdateJournal::Create(const FolderHandle &folder, const QString &name, const QString &stagingFolder,
                           const QString &programName)
{
    m_phase = Phase::Preparing;
    m_outcome.reset();
    m_planWritten = false;
    m_serviceStopped = false;
    if (!m_file.OpenIn(folder, name, SystemFile::Mode::CreateNew, nullptr, SystemFile::Locking::ByAccess, 0600))
        return false;
    QByteArray text = QByteArray(kHeader) + '\n';
    text += "staging " + EncodeText(stagingFolder) + '\n';
    text += "program " + EncodeText(programName) + '\n';
    if (Append(text, false))
        return true;
    m_file.Close();
    return false;
}

QByteArray UpdateJournal::PlanText()
{
    QByteArray text;
    if (m_planWritten)
        return text;
    for (const JournalEntry &entry : std::as_const(m_plan)) {
        text += "file ";
        text += KindLetter(entry.kind);
        text += ' ' + QByteArray::number(entry.previous.size) + ' ' + QByteArray::number(entry.previous.lastWriteMs);
        text += ' ' + QByteArray::number(entry.staged.size) + ' ' + QByteArray::number(entry.staged.lastWriteMs);
        text += ' ' + EncodeText(entry.relative) + '\n';
    }
    m_planWritten = true;
    return text;
}

bool UpdateJournal::RecordApply(const QList<const FolderHandle *> &foldersToSync)
{
    const QByteArray text = PlanText() + "apply\n";
    bool durable = Append(text, true);
    m_phase = Phase::Applying;
    // The journal's own name and its folder's name must survive too, or a crash could
    // leave the changes without the journal that undoes them.
    for (const FolderHandle *folder : foldersToSync)
        durable = folder->Sync() && durable;
    return durable;
}

bool UpdateJournal::RecordOutcome(UpdateOutcome outcome)
{
    const QByteArray text = PlanText() + "outcome " + OutcomeWord(outcome) + '\n';
    m_phase = Phase::CleaningUp;
    m_outcome = outcome;
    return Append(text, true);
}

bool UpdateJournal::RecordServiceStopped()
{
    // Durable before the stop: a stopped service must never be left without its note.
    m_serviceStopped = true;
    return Append("service stopped\n", true);
}

bool UpdateJournal::RecordServiceRestarted()
{
    // Durable as well: after a power cut the next run must not start the service twice.
    m_serviceStopped = false;
    return Append("service restarted\n", true);
}

bool UpdateJournal::Append(const QByteArray &text, bool makeDurable)
{
    if (!m_file.IsOpen() || !m_file.SeekToEnd() || !m_file.Write(text))
        return false;
    return !makeDurable || m_file.Sync();
}

UpdateJournal::ReadResult UpdateJournal::Read(const FolderHandle &folder, const QString &name, Contents &contents,
                                              SystemFile &holder)
{
    int error = 0;
    if (!holder.OpenIn(folder, name, SystemFile::Mode::ReadWrite, &error)) {
        if (error == SystemErrorCode::SharingViolation)
            return ReadResult::InUse;
        // A run that died before it made its journal left none; one that is there and
        // cannot be opened (a folder, a link, no permission) is not ours to judge.
        return error == SystemErrorCode::FileNotFound ? ReadResult::NotBegun : ReadResult::Damaged;
    }
    QByteArray bytes;
    if (holder.Size() > kMaxJournalSize || !holder.ReadAll(bytes))
        return ReadResult::Damaged;
    switch (ParseJournal(bytes, contents)) {
    case ParseResult::NotBegun:
        return ReadResult::NotBegun;
    case ParseResult::Read:
        return ReadResult::Read;
    case ParseResult::Damaged:
        break;
    }
    return ReadResult::Damaged;
}
