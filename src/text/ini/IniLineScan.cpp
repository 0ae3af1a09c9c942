/*
 * Marks the line feeds of whole 64-byte blocks, one bit per byte, and rejects bytes that a plain
 * ASCII line cannot hold. FindLineFeeds uses the AVX2 variant when the build has it and the
 * processor reports it. Otherwise it uses FindLineFeedsBaseline, which is SSE2 when the build
 * targets it and a byte loop when it does not. Each variant fills lf for every block and only ORs
 * its rejections together, deciding once after the last block.
 */
#include "text/ini/IniLineScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QX_INI_SCAN_AVX2 1 // built beside the baseline, chosen when the processor has it
#endif

namespace {

// The mask of the CRs of a block that stand neither before an LF nor at the end.
// next is the byte after the block.
inline quint64 StrayCarriageReturns(quint64 crMask, quint64 lfMask, const char *next, const char *end)
{
    if (!crMask)
        return 0;
    // next is compared with end first, so a block that ends the text never reads past it.
    const bool lfAfterBlock = next == end || *next == '\n';
    // Shifting lfMask right puts each LF's bit on the byte before it, and bit 63 takes its
    // follower from next. A CR at bit 5 with an LF at bit 6 is cleared; a CR at bit 5 before a
    // letter stays.
    return crMask & ~((lfMask >> 1) | (quint64(lfAfterBlock) << 63));
}

#if defined(__SSE2__)

bool FindLineFeedsSse2(const char *p, int blocks, const char *end, quint64 *lf)
{
    const __m128i lfByte = _mm_set1_epi8('\n');
    const __m128i crByte = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    const auto bits = [](__m128i bytes) { return quint64(unsigned(_mm_movemask_epi8(bytes))); };
    __m128i other = zero;
    quint64 stray = 0;
    for (int b = 0; b < blocks; ++b, p += 64) {
        quint64 lfMask = 0, crMask = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
            lfMask |= bits(_mm_cmpeq_epi8(v, lfByte)) << (16 * k);
            crMask |= bits(_mm_cmpeq_epi8(v, crByte)) << (16 * k);
            // The sign bit of each byte is set for NUL and for bytes above 0x7F.
            other = _mm_or_si128(other, _mm_or_si128(_mm_cmpeq_epi8(v, zero), v));
        }
        lf[b] = lfMask;
        stray |= StrayCarriageReturns(crMask, lfMask, p + 64, end);
    }
    // other gathered every block's bytes and zero tests, so this single movemask reports a NUL or
    // high byte anywhere; lf is filled even when false is returned.
    return !stray && !_mm_movemask_epi8(other);
}

#else

bool FindLineFeedsPortable(const char *p, int blocks, const char *end, quint64 *lf)
{
    bool other = false;
    quint64 stray = 0;
    for (int b = 0; b < blocks; ++b, p += 64) {
        quint64 lfMask = 0, crMask = 0;
        for (int i = 0; i < 64; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            lfMask |= quint64(c == '\n') << i;
            crMask |= quint64(c == '\r') << i;
            other |= c == 0 || c >= 0x80;
        }
        lf[b] = lfMask;
        stray |= StrayCarriageReturns(crMask, lfMask, p + 64, end);
    }
    return !stray && !other;
}

#endif

#if defined(QX_INI_SCAN_AVX2)

__attribute__((target("avx2"))) bool FindLineFeedsAvx2(const char *p, int blocks, const char *end, quint64 *lf)
{
    const __m256i lfByte = _mm256_set1_epi8('\n');
    const __m256i crByte = _mm256_set1_epi8('\r');
    const __m256i zero = _mm256_setzero_si256();
    // The lambda is a function of its own and needs the AVX2 target as well to use these
    // intrinsics.
    const auto bits = [](__m256i bytes) __attribute__((target("avx2"))) {
        return quint64(unsigned(_mm256_movemask_epi8(bytes)));
    };
    __m256i other = zero;
    quint64 stray = 0;
    for (int b = 0; b < blocks; ++b, p += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
        // The high half's mask moves to bits 32 to 63, so bit j is byte j of the block.
        const quint64 lfMask = bits(_mm256_cmpeq_epi8(low, lfByte)) | bits(_mm256_cmpeq_epi8(high, lfByte)) << 32;
        const quint64 crMask = bits(_mm256_cmpeq_epi8(low, crByte)) | bits(_mm256_cmpeq_epi8(high, crByte)) << 32;
        // The sign bit of each byte is set for NUL and for bytes above 0x7F.
        other = _mm256_or_si256(other, _mm256_or_si256(_mm256_cmpeq_epi8(low, zero), low));
        other = _mm256_or_si256(other, _mm256_or_si256(_mm256_cmpeq_epi8(high, zero), high));
        lf[b] = lfMask;
        stray |= StrayCarriageReturns(crMask, lfMask, p + 64, end);
    }
    return !stray && !_mm256_movemask_epi8(other);
}

#endif

} // namespace

namespace IniLineScanDetail {

bool FindLineFeeds(const char *p, int blocks, const char *end, quint64 *lf)
{
#if defined(QX_INI_SCAN_AVX2)
    // A static local, so the processor is queried once, on the first call.
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2)
        return FindLineFeedsAvx2(p, blocks, end, lf);
#endif
    return FindLineFeedsBaseline(p, blocks, end, lf);
}

bool FindLineFeedsBaseline(const char *p, int blocks, const char *end, quint64 *lf)
{
#if defined(__SSE2__)
    return FindLineFeedsSse2(p, blocks, end, lf);
#else
    return FindLineFeedsPortable(p, blocks, end, lf);
#endif
}

} // namespace IniLineScanDetail
