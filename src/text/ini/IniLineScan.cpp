#include "text/ini/IniLineScan.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Byte by byte, for the last bytes and where no vector instructions are known.
bool FindPlainLineEndsScalar(const char *begin, const char *p, const char *end, std::vector<quint32> &lineEnds)
{
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\n')
            lineEnds.push_back(quint32(p - begin));
        else if (c == 0 || c >= 0x80 || (c == '\r' && p + 1 < end && p[1] != '\n'))
            return false;
    }
    return true;
}

} // namespace

bool FindPlainLineEnds(const char *begin, const char *end, std::vector<quint32> &lineEnds)
{
    const char *p = begin;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    for (; end - p >= 64; p += 64) {
        quint64 lfMask = 0, crMask = 0, otherMask = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
            lfMask |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))) << (16 * k);
            crMask |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))) << (16 * k);
            // The sign bit of each byte is set for NUL and for bytes above 0x7F.
            otherMask |= quint64(unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, zero), v)))) << (16 * k);
        }
        if (crMask) {
            const bool lfAfterBlock = p + 64 == end || p[64] == '\n';
            const quint64 lfAfter = (lfMask >> 1) | (quint64(lfAfterBlock) << 63);
            otherMask |= crMask & ~lfAfter;
        }
        if (otherMask)
            return false;
        for (; lfMask; lfMask &= lfMask - 1)
            lineEnds.push_back(quint32(p - begin + std::countr_zero(lfMask)));
    }
#endif
    if (!FindPlainLineEndsScalar(begin, p, end, lineEnds))
        return false;
    if (end > begin && end[-1] != '\n')
        lineEnds.push_back(quint32(end - begin));
    return true;
}
