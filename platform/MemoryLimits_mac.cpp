// The memory figure of macOS: the system's free and inactive pages, and the
// resource limits.

#include <mach/mach.h>
#include <sys/resource.h>

#include "platform/MemoryLimits.h"

namespace narabio::platform {

ResourceLimits CurrentResourceLimits() {
    ResourceLimits limits;
    auto soft = [](decltype(RLIMIT_AS) resource) {
        rlimit r{};
        if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return kUnlimited;
        return static_cast<std::uint64_t>(r.rlim_cur);
    };
    limits.addressSpace = soft(RLIMIT_AS);
    limits.data = soft(RLIMIT_DATA);
    return limits;
}

std::uint64_t ProcessAvailableMemory() noexcept {
    vm_statistics64_data_t stats{};
    mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
    vm_size_t page = 0;
    if (host_page_size(mach_host_self(), &page) != KERN_SUCCESS ||
        host_statistics64(mach_host_self(), HOST_VM_INFO64, reinterpret_cast<host_info64_t>(&stats),
                          &count) != KERN_SUCCESS) {
        return kUnlimited;
    }
    return (static_cast<std::uint64_t>(stats.free_count) + stats.inactive_count) * page;
}

// The system counts only the pages a thread touches.
std::uint64_t WorkerThreadBytes() noexcept {
    return WorkerThreadBytesUnder(ResourceLimits{}, 0, true);
}

void BoundThreadHeaps() noexcept {}

}  // namespace narabio::platform
