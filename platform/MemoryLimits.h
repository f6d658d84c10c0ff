#pragma once

// How much memory the process may still take: the least of what the system
// has free and of every limit set on the process (its control groups and its
// resource limits). Plain C++ without Qt: the platform library asks it for
// the memory figure, and the tests hand it made-up /proc and /sys trees.

#include <cstdint>
#include <string>

namespace narabio::platform {

// No limit, or nothing known.
inline constexpr std::uint64_t kUnlimited = UINT64_MAX;

// The soft resource limits of the process in bytes; kUnlimited where none is set.
struct ResourceLimits {
    std::uint64_t addressSpace = kUnlimited;  // RLIMIT_AS
    std::uint64_t data = kUnlimited;          // RLIMIT_DATA
};

// The resource limits of this process (none where the system has no such limits).
ResourceLimits CurrentResourceLimits();

// Bytes the process may still take, read from the files of a Linux system
// whose root directory is root ("/" for this system). The least of:
//   - MemAvailable in proc/meminfo;
//   - for the process's cgroup v2 group (proc/self/cgroup "0::/path") and each
//     ancestor up to the root: memory.max and memory.high, each less the
//     group's memory.current;
//   - for the group of the cgroup v1 memory controller ("N:memory:/path") and
//     each ancestor: memory.limit_in_bytes less memory.usage_in_bytes, and the
//     group's hierarchical_memory_limit in memory.stat;
//   - limits.addressSpace less VmSize, limits.data less VmData (proc/self/status).
// A group's usage does not count the file cache its memory.stat reports as
// inactive: the system drops that cache before it runs out. The hierarchies
// are found through proc/self/mountinfo, else at sys/fs/cgroup (v2) and
// sys/fs/cgroup/memory (v1). Files that are missing or do not hold what they
// should are passed over; usage above a limit gives 0. kUnlimited when no
// figure is known.
std::uint64_t AvailableMemoryUnder(const std::string& root, const ResourceLimits& limits) noexcept;

// The same for this process: on Linux the files under "/" with the process's
// resource limits; on Windows the least of the system's free physical memory,
// what its commit limit still allows (ullAvailPageFile), the free address
// space and the limits of the job object the process runs in; on macOS the
// free and inactive pages; in a browser what the WebAssembly heap can still
// give; kUnlimited elsewhere. One file per system (MemoryLimits_linux.cpp,
// _win.cpp, _mac.cpp, _web.cpp) holds these calls.
std::uint64_t ProcessAvailableMemory() noexcept;

// What each worker thread that is not yet running takes from the memory
// figure once it starts. Under an address-space or data limit its whole stack
// counts (stackBytes, with a guard page), and, unless the heaps are bounded, the
// 64 MB of address space that glibc reserves for a thread's own heap; the
// system's memory and the control groups count only the pages a thread
// touches, a small fixed figure.
std::uint64_t WorkerThreadBytesUnder(const ResourceLimits& limits, std::uint64_t stackBytes,
                                     bool heapsBounded) noexcept;

// The stack size OpenMP gives its worker threads: OMP_STACKSIZE, else
// GOMP_STACKSIZE ("number[B|K|M|G]", kilobytes without a unit), else the
// threads' default (threadDefault). A setting that does not read as a size
// is passed over, as the OpenMP runtime does.
std::uint64_t WorkerStackBytes(const char* ompStackSize, const char* gompStackSize,
                               std::uint64_t threadDefault) noexcept;

// The same for this process.
std::uint64_t WorkerThreadBytes() noexcept;

// Keeps the threads of the process on the main heap, so that a thread does
// not reserve a heap of its own (64 MB of address space each with glibc).
// Call at start, before any thread is started; does nothing elsewhere.
void BoundThreadHeaps() noexcept;

}  // namespace narabio::platform
