// The memory figure of a Linux system (and of other POSIX systems, which
// have none of its files): the files under "/" with the resource limits, and
// the stacks of OpenMP's threads.

#include <pthread.h>

#include <atomic>
#include <cstdlib>

#include "platform/MemoryLimits.h"
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace narabio::platform {

namespace {

std::atomic<bool> gHeapsBounded{false};

std::uint64_t DefaultThreadStack() {
#if defined(__GLIBC__)
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        std::size_t size = 0;
        const bool known = pthread_attr_getstacksize(&attr, &size) == 0;
        pthread_attr_destroy(&attr);
        if (known && size > 0) return size;
    }
#endif
    return std::uint64_t{8} << 20;
}

}  // namespace

std::uint64_t ProcessAvailableMemory() noexcept {
#if defined(__linux__)
    return AvailableMemoryUnder("/", CurrentResourceLimits());
#else
    return kUnlimited;
#endif
}

std::uint64_t WorkerThreadBytes() noexcept {
#if defined(__linux__)
    return WorkerThreadBytesUnder(
        CurrentResourceLimits(),
        WorkerStackBytes(std::getenv("OMP_STACKSIZE"), std::getenv("GOMP_STACKSIZE"),
                         DefaultThreadStack()),
        gHeapsBounded.load());
#else
    return WorkerThreadBytesUnder(ResourceLimits{}, 0, true);
#endif
}

void BoundThreadHeaps() noexcept {
#if defined(__GLIBC__)
    if (mallopt(M_ARENA_MAX, 1) == 1) gHeapsBounded = true;
#endif
}

}  // namespace narabio::platform
