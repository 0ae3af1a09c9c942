#pragma once

#include <QList>
#include <QString>

class IZavConfigNat;

// Numbered lists of a configuration document: a key whose children "<prefix>N" (N in
// decimal without leading zeros, as the writers put it) are the list's entries, and
// whose "Count" says how many numbers belong to the list.
//
// Count and the numbers are the document's word, not a measure of work: a list is read
// by asking which numbered children exist (one pass over the key's children) and then
// reading only those, so a Count of 2147483647 or an element "Plug2147483647" costs no
// more than any other element.

// The numbers N from first to last (both included) for which key has a child element
// named exactly prefix + N, ascending, each once (the document's lookup by name finds
// the first of several elements of one name). Empty when last < first.
QList<int> ReadNumberedSubKeys(IZavConfigNat &config, const QString &key, const QString &prefix, int first, int last);
