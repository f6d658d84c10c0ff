#include "Allocations.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

// Allocations of at least this many bytes fail; 0: none fail.
std::atomic<std::size_t> gFailFrom{0};
// Every allocation off this thread fails, when set.
std::atomic<bool> gFailOffThread{false};
std::thread::id gThread;
std::atomic<std::size_t> gInUse{0};
std::atomic<std::size_t> gPeak{0};

// Each block starts with its size, kept in a header that leaves the rest as
// aligned as malloc made it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace

namespace narabio::testing::allocations {

void FailFrom(std::size_t bytes) { gFailFrom = bytes; }
void FailOnOtherThreads(bool on) {
    if (on) gThread = std::this_thread::get_id();
    gFailOffThread = on;
}
std::size_t InUse() { return gInUse; }
std::size_t Peak() { return gPeak; }
void ResetPeak() { gPeak = gInUse.load(); }

}  // namespace narabio::testing::allocations

// Every form is replaced: a sanitizer's runtime provides the array forms
// itself, which would pass this count by.
void* operator new(std::size_t n) {
    const std::size_t failFrom = gFailFrom;
    if (failFrom != 0 && n >= failFrom) throw std::bad_alloc();
    if (gFailOffThread && std::this_thread::get_id() != gThread) throw std::bad_alloc();
    if (n > SIZE_MAX - kHeader) throw std::bad_alloc();
    auto* block = static_cast<unsigned char*>(std::malloc(n + kHeader));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = n;
    const std::size_t now = gInUse += n;
    std::size_t peak = gPeak;
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
    return block + kHeader;
}
void* operator new[](std::size_t n) { return operator new(n); }

// The replaced operator new takes its memory from malloc, so free is right.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
    if (!p) return;
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    gInUse -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
