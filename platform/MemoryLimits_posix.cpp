// The resource limits of a POSIX system (Linux, macOS and the others).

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

}  // namespace narabio::platform
