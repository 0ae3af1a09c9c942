#pragma once

#include <QByteArray>
#include <QList>

// One field of a system journal entry: an upper-case name ("MESSAGE", "PRIORITY",
// "QX_HOST_FOLDER") and its value, any bytes (line breaks included).
struct JournalField {
    QByteArray Name;
    QByteArray Value;
};

// Sends one entry to the system journal through its native socket. Values reach it as
// bytes, never as a format string. Without a journal (no socket, as in containers and
// on systems without systemd) nothing happens; false tells that the entry was not sent.
bool SendJournalEntry(const QList<JournalField> &fields);
