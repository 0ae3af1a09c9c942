#pragma once

#include <QtGlobal>
#include <algorithm>
#include <bit>

namespace IniLineScanDetail {

// Blocks of 64 bytes looked at in one call: the call costs little beside 1 KB of work,
// and the masks fit on the stack.
constexpr int kChunkBlocks = 16;

// For blocks (1..kChunkBlocks) blocks of 64 bytes from p: sets lf[i] to the positions
// of the LFs in block i, bit j for byte 64i+j. False when the blocks hold a byte that
// a plain ASCII line cannot hold as it stands: NUL, a byte above 0x7F, or a CR that is
// followed neither by an LF nor by end (which may lie right after the blocks).
//
// Uses the widest vectors the processor has.
bool FindLineFeeds(const char *p, int blocks, const char *end, quint64 *lf);
// The same with the vectors every processor of the build's architecture has.
bool FindLineFeedsBaseline(const char *p, int blocks, const char *end, quint64 *lf);

} // namespace IniLineScanDetail

// Calls onLineEnd(offset) for the end of every line of the 8-bit text from begin to
// end, as an offset from begin: the position of each LF, and the end of a last line
// without LF. Returns false (having reported only some lines) when the text holds a
// byte that a plain ASCII line cannot hold as it stands: NUL, a byte above 0x7F, or
// a CR anywhere but right before an LF or the end.
//
// This scan touches every byte of every section that is read: the bytes are searched
// a kilobyte at a time with vectors, and the caller's work on each line is compiled
// into the loop over the results.
template <class OnLineEnd>
bool ScanPlainLines(const char *begin, const char *end, OnLineEnd &&onLineEnd)
{
    using namespace IniLineScanDetail;
    const char *p = begin;
    quint64 lf[kChunkBlocks];
    while (end - p >= 64) {
        const int blocks = int(std::min<qint64>((end - p) / 64, kChunkBlocks));
        if (!FindLineFeeds(p, blocks, end, lf))
            return false;
        for (int b = 0; b < blocks; ++b, p += 64)
            for (quint64 mask = lf[b]; mask; mask &= mask - 1)
                onLineEnd(quint32(p - begin + std::countr_zero(mask)));
    }
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\n')
            onLineEnd(quint32(p - begin));
        else if (c == 0 || c >= 0x80 || (c == '\r' && p + 1 < end && p[1] != '\n'))
            return false;
    }
    if (end > begin && end[-1] != '\n')
        onLineEnd(quint32(end - begin));
    return true;
}
