#pragma once

#include <QtGlobal>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Calls onLineEnd(offset) for the end of every line of the 8-bit text from begin to
// end, as an offset from begin: the position of each LF, and the end of a last line
// without LF. Returns false (having reported only some lines) when the text holds a
// byte that a plain ASCII line cannot hold as it stands: NUL, a byte above 0x7F, or
// a CR anywhere but right before an LF or the end.
//
// Sixty-four bytes at a time where the processor allows: this scan touches every
// byte of every section that is read, so it is inline, with the caller's work on
// each line compiled into the loop.
template <class OnLineEnd>
bool ScanPlainLines(const char *begin, const char *end, OnLineEnd &&onLineEnd)
{
    const char *p = begin;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    const auto mask = [](__m128i bytes) { return quint64(unsigned(_mm_movemask_epi8(bytes))); };
    for (; end - p >= 64; p += 64) {
        quint64 lfMask = 0, crMask = 0, otherMask = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
            lfMask |= mask(_mm_cmpeq_epi8(v, lf)) << (16 * k);
            crMask |= mask(_mm_cmpeq_epi8(v, cr)) << (16 * k);
            // The sign bit of each byte is set for NUL and for bytes above 0x7F.
            otherMask |= mask(_mm_or_si128(_mm_cmpeq_epi8(v, zero), v)) << (16 * k);
        }
        if (crMask) {
            const bool lfAfterBlock = p + 64 == end || p[64] == '\n';
            otherMask |= crMask & ~((lfMask >> 1) | (quint64(lfAfterBlock) << 63));
        }
        if (otherMask)
            return false;
        for (; lfMask; lfMask &= lfMask - 1)
            onLineEnd(quint32(p - begin + std::countr_zero(lfMask)));
    }
#endif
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
