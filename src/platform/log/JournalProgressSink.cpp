#include "platform/log/JournalProgressSink.h"

#include "common/ProgressLevel.h"
#include "platform/log/ProgressLineText.h"
#include "platform/system/FileNameCodec.h"
#include "platform/system/SystemJournal.h"

namespace {

// syslog's priorities, as the journal files them.
constexpr int kPriorityError = 3;
constexpr int kPriorityWarning = 4;
constexpr int kPriorityInfo = 6;

int PriorityOf(int level)
{
    switch (level) {
    case plWarning:
        return kPriorityWarning;
    case plError:
        return kPriorityError;
    default:
        return kPriorityInfo;
    }
}

QList<JournalField> EntryFields(const ProgressRunFacts &facts, const QString &text, int level)
{
    QList<JournalField> fields{
        {"MESSAGE", text.toUtf8()},
        {"PRIORITY", QByteArray::number(PriorityOf(level))},
        {"SYSLOG_IDENTIFIER", "qxupdater"},
    };
    // The folder as the kernel names it, so a name that is not UTF-8 finds the folder.
    QByteArray folder;
    if (!facts.HostFolder.isEmpty() && FileNameToBytes(facts.HostFolder, folder))
        fields.append({"QX_HOST_FOLDER", folder});
    if (!facts.UpdateNumber.isEmpty())
        fields.append({"QX_UPDATE_NUMBER", facts.UpdateNumber.toUtf8()});
    return fields;
}

} // namespace

void JournalProgressSink::WriteLine(const ProgressRunFacts &facts, const QString &text, int level)
{
    // An empty line only separates runs in the run log.
    if (text.isEmpty())
        return;
    SendJournalEntry(EntryFields(facts, text, level));
}

void JournalProgressSink::WriteOutcome(const ProgressRunFacts &facts, const QString &outcome, int exitCode)
{
    QList<JournalField> fields = EntryFields(facts, OutcomeLineText(outcome, exitCode), OutcomeLevel(exitCode));
    fields.append({"QX_OUTCOME", outcome.toUtf8()});
    fields.append({"QX_EXIT_CODE", QByteArray::number(exitCode)});
    SendJournalEntry(fields);
}
