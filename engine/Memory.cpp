/*
 * Asks Linux to back the 2 MiB-aligned interior of buffers of at least 8 MiB with huge pages;
 * elsewhere it does nothing.
 */
#include "engine/Memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace narabio {

void AdviseLargeBuffer(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
    if (data == nullptr || bytes < 4 * kLarge) return;
    // Only whole large pages inside the buffer can be advised.
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Start rounds up, end down: 8 MiB at 0x500000 gives 0x600000 to 0xC00000, three pages.
    const std::uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kLarge - 1);
    // The result is ignored because a refused hint leaves the buffer usable.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace narabio
