#pragma once

#include <QtGlobal>
#include <vector>

// The ends of the lines of 8-bit text from begin to end, as offsets from begin: the
// position of each LF, and the end of a last line without LF. Returns false (with
// lineEnds incomplete) when the text holds a byte that a plain ASCII line cannot hold
// as it stands: NUL, a byte above 0x7F, or a CR anywhere but right before an LF or
// the end. Sixty-four bytes at a time where the processor allows: this scan touches
// every byte of every section that is read.
bool FindPlainLineEnds(const char *begin, const char *end, std::vector<quint32> &lineEnds);
