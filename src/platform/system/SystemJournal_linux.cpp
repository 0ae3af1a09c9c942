#include "platform/system/SystemJournal.h"

#include <sys/uio.h>
#include <systemd/sd-journal.h>
#include <vector>

bool SendJournalEntry(const QList<JournalField> &fields)
{
    // Each field as "NAME=value" in one buffer; sd_journal_sendv sends them as they are
    // (sd_journal_send would read the message as a printf format).
    std::vector<QByteArray> texts;
    texts.reserve(size_t(fields.size()));
    std::vector<iovec> parts;
    parts.reserve(size_t(fields.size()));
    for (const JournalField &field : fields) {
        texts.push_back(field.Name + '=' + field.Value);
        parts.push_back({const_cast<char *>(texts.back().constData()), size_t(texts.back().size())});
    }
    if (parts.empty())
        return false;
    return sd_journal_sendv(parts.data(), int(parts.size())) >= 0;
}
