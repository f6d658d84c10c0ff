// The memory figure of macOS: the system's free and inactive pages.

#include <mach/mach.h>

#include "platform/MemoryLimits.h"

namespace narabio::platform {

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
