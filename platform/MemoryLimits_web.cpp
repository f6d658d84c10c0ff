// The memory figure in a browser: the WebAssembly heap grows on demand up to
// a ceiling set at link time, and nothing else limits it.

#include <emscripten/heap.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>

#include "platform/MemoryLimits.h"

namespace narabio::platform {

std::uint64_t ProcessAvailableMemory() noexcept {
    const std::uint64_t ceiling = emscripten_get_heap_max();
    // Everything below the break is taken, except the blocks the allocator
    // holds free for reuse.
    const std::uint64_t top = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uint64_t reusable = static_cast<std::uint64_t>(mallinfo().fordblks);
    const std::uint64_t used = top > reusable ? top - reusable : 0;
    return ceiling > used ? ceiling - used : 0;
}

// The page runs on one thread: no worker starts.
std::uint64_t WorkerThreadBytes() noexcept {
    return WorkerThreadBytesUnder(ResourceLimits{}, 0, true);
}

void BoundThreadHeaps() noexcept {}

}  // namespace narabio::platform
