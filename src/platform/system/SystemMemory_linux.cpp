#include "platform/system/SystemMemory.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

// The huge page size of x86-64 and of most arm64 kernels. madvise applies to whole
// pages of this size that lie inside the range, so the range is cut to them.
constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

} // namespace

void AdviseLargeBuffer(char *data, qsizetype size)
{
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (first + std::uintptr_t(size)) & ~(kHugePage - 1);
    if (size <= 0 || end <= begin)
        return;
    // Failure is harmless (no transparent huge pages, an old kernel): the buffer then
    // simply stays in small pages.
    ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}
