#include "ui/MemoryLimits.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: psapi.h relies on its types.
#include <psapi.h>
#else
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace narabio::platform {

namespace {

// Limits this large mean none: cgroup v1 reports "no limit" as the largest
// multiple of the page size below 2^63.
constexpr std::uint64_t kNoLimitFrom = std::uint64_t{1} << 62;

// The files read here are a few kilobytes; a mount table can be longer.
constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

// Room left under a limit.
std::uint64_t Room(std::uint64_t limit, std::uint64_t used) {
    return used >= limit ? 0 : limit - used;
}

std::string_view Trim(std::string_view s) {
    constexpr std::string_view kBlank = " \t\r\n";
    const std::size_t first = s.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlank) - first + 1);
}

// A decimal number and nothing else (blanks around it allowed).
std::optional<std::uint64_t> ParseNumber(std::string_view s) {
    s = Trim(s);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (v > (UINT64_MAX - digit) / 10) return std::nullopt;
        v = v * 10 + digit;
    }
    return v;
}

// A limit file: a number of bytes, or "max" for none.
std::optional<std::uint64_t> ParseLimit(std::string_view s) {
    if (Trim(s) == "max") return kUnlimited;
    const std::optional<std::uint64_t> v = ParseNumber(s);
    if (v && *v >= kNoLimitFrom) return kUnlimited;
    return v;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[4096];
    while (text.size() < kMaxFileBytes) {
        in.read(buffer, sizeof buffer);
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    if (in.bad()) return std::nullopt;
    return text;
}

std::optional<std::uint64_t> ReadNumber(const std::string& path) {
    const std::optional<std::string> text = ReadFile(path);
    return text ? ParseNumber(*text) : std::nullopt;
}

std::optional<std::uint64_t> ReadLimit(const std::string& path) {
    const std::optional<std::string> text = ReadFile(path);
    return text ? ParseLimit(*text) : std::nullopt;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        const std::size_t end = line.find_first_of(" \t", start);
        fields.push_back(line.substr(start, end - start));
        if (end == std::string_view::npos) break;
        at = end;
    }
    return fields;
}

// The value of a "key value [kB]" line (proc/meminfo, proc/self/status,
// memory.stat), the key written with its colon where the file has one; in
// bytes, the "kB" unit converted.
std::optional<std::uint64_t> KeyedValue(std::string_view text, std::string_view key) {
    for (std::string_view line : Lines(text)) {
        const std::vector<std::string_view> f = Fields(line);
        if (f.size() < 2 || f[0] != key) continue;
        const std::optional<std::uint64_t> v = ParseNumber(f[1]);
        if (!v) return std::nullopt;
        if (f.size() == 2) return v;
        if (f.size() == 3 && f[2] == "kB" && *v <= UINT64_MAX / 1024) return *v * 1024;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ReadKeyedValue(const std::string& path, std::string_view key) {
    const std::optional<std::string> text = ReadFile(path);
    return text ? KeyedValue(*text, key) : std::nullopt;
}

// A group path as the kernel writes it: absolute, without "." or ".." steps.
bool IsGroupPath(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    for (std::string_view rest = path; !rest.empty();) {
        const std::size_t end = rest.find('/');
        const std::string_view step = rest.substr(0, end);
        if (step == "." || step == "..") return false;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return true;
}

// Mount table fields escape blanks and backslashes as "\ooo".
std::string Unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string_view digits = s.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                out.push_back(static_cast<char>(((digits[0] - '0') << 6) |
                                                ((digits[1] - '0') << 3) | (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// A mounted cgroup hierarchy: where it is mounted, and which of its groups
// the mount shows as its top directory.
struct Mount {
    std::string point;
    std::string root;
};

bool HasOption(std::string_view options, std::string_view wanted) {
    for (std::string_view rest = options; !rest.empty();) {
        const std::size_t end = rest.find(',');
        if (rest.substr(0, end) == wanted) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

// The cgroup mounts listed in proc/self/mountinfo: the version 2 ones, or
// the version 1 ones that carry the memory controller.
std::vector<Mount> CgroupMounts(const std::string& root, std::string_view mountinfo, bool v2) {
    std::vector<Mount> mounts;
    for (std::string_view line : Lines(mountinfo)) {
        // id parent major:minor root point options [optional...] - type source super-options
        const std::vector<std::string_view> f = Fields(line);
        const auto dash = std::find(f.begin(), f.end(), "-");
        if (dash - f.begin() < 6 || f.end() - dash < 4) continue;
        const std::string_view type = dash[1];
        if (v2 ? type != "cgroup2" : (type != "cgroup" || !HasOption(dash[3], "memory"))) continue;
        std::string mountRoot = Unescape(f[3]);
        const std::string point = Unescape(f[4]);
        if (!IsGroupPath(mountRoot) || !IsGroupPath(point)) continue;
        if (mountRoot.size() > 1 && mountRoot.back() == '/') mountRoot.pop_back();
        mounts.push_back({root + point, std::move(mountRoot)});
    }
    return mounts;
}

// Where a group lies under a mount, as a path below the mount point ("" for
// the mount point itself); nothing when the mount does not show the group.
std::optional<std::string> PathUnder(const Mount& mount, const std::string& group) {
    std::string relative;
    if (mount.root == "/") {
        relative = group;
    } else if (group == mount.root) {
        relative.clear();
    } else if (group.size() > mount.root.size() &&
               group.compare(0, mount.root.size(), mount.root) == 0 &&
               group[mount.root.size()] == '/') {
        relative = group.substr(mount.root.size());
    } else {
        return std::nullopt;
    }
    while (!relative.empty() && relative.back() == '/') relative.pop_back();
    return relative;
}

// Calls visit(directory) for the group and each ancestor shown by the mount,
// the group first.
template <typename Visit>
void ForGroupAndAncestors(const std::vector<Mount>& mounts, const std::string& group,
                          Visit&& visit) {
    for (const Mount& mount : mounts) {
        std::optional<std::string> relative = PathUnder(mount, group);
        if (!relative) continue;
        while (true) {
            visit(mount.point + *relative);
            if (relative->empty()) break;
            relative->erase(relative->rfind('/'));
        }
        return;  // one mount of a hierarchy is enough
    }
}

// A group's usage less the file cache it can drop without running out
// (inactive, the figure in its memory.stat, when there is one).
std::uint64_t Used(std::uint64_t usage, std::optional<std::uint64_t> inactive) {
    return inactive ? usage - std::min(usage, *inactive) : usage;
}

struct CgroupPaths {
    std::optional<std::string> v2;      // "0::/path"
    std::optional<std::string> memory;  // "N:...memory...:/path" (version 1)
};

CgroupPaths ProcessGroups(std::string_view text) {
    CgroupPaths paths;
    for (std::string_view line : Lines(text)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // hierarchy-id:controllers:path; the path itself may hold colons.
        const std::size_t first = line.find(':');
        if (first == std::string_view::npos) continue;
        const std::size_t second = line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view id = line.substr(0, first);
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string path(line.substr(second + 1));
        if (!IsGroupPath(path)) continue;
        if (id == "0" && controllers.empty()) {
            paths.v2 = path;
        } else if (ParseNumber(id) && HasOption(controllers, "memory")) {
            paths.memory = path;
        }
    }
    return paths;
}

std::uint64_t CgroupRoom(const std::string& root) {
    std::uint64_t avail = kUnlimited;
    const std::optional<std::string> cgroup = ReadFile(root + "/proc/self/cgroup");
    if (!cgroup) return avail;
    const CgroupPaths groups = ProcessGroups(*cgroup);
    const std::string mountinfo = ReadFile(root + "/proc/self/mountinfo").value_or(std::string());

    if (groups.v2) {
        std::vector<Mount> mounts = CgroupMounts(root, mountinfo, true);
        if (mounts.empty()) mounts.push_back({root + "/sys/fs/cgroup", "/"});
        ForGroupAndAncestors(mounts, *groups.v2, [&](const std::string& dir) {
            const std::uint64_t max = ReadLimit(dir + "/memory.max").value_or(kUnlimited);
            const std::uint64_t high = ReadLimit(dir + "/memory.high").value_or(kUnlimited);
            const std::uint64_t limit = std::min(max, high);
            if (limit == kUnlimited) return;
            const std::uint64_t usage = ReadNumber(dir + "/memory.current").value_or(0);
            const std::string stat = ReadFile(dir + "/memory.stat").value_or(std::string());
            avail = std::min(avail, Room(limit, Used(usage, KeyedValue(stat, "inactive_file"))));
        });
    }
    if (groups.memory) {
        std::vector<Mount> mounts = CgroupMounts(root, mountinfo, false);
        if (mounts.empty()) mounts.push_back({root + "/sys/fs/cgroup/memory", "/"});
        bool own = true;
        ForGroupAndAncestors(mounts, *groups.memory, [&](const std::string& dir) {
            const std::string stat = ReadFile(dir + "/memory.stat").value_or(std::string());
            std::uint64_t limit = ReadLimit(dir + "/memory.limit_in_bytes").value_or(kUnlimited);
            // The least limit of the group and its ancestors, also those the
            // mount does not show.
            if (own) {
                const std::optional<std::uint64_t> hierarchical =
                    KeyedValue(stat, "hierarchical_memory_limit");
                if (hierarchical && *hierarchical < kNoLimitFrom) {
                    limit = std::min(limit, *hierarchical);
                }
                own = false;
            }
            if (limit == kUnlimited) return;
            const std::uint64_t usage = ReadNumber(dir + "/memory.usage_in_bytes").value_or(0);
            // Usage includes the subgroups, so the cache is counted likewise.
            std::optional<std::uint64_t> inactive = KeyedValue(stat, "total_inactive_file");
            if (!inactive) inactive = KeyedValue(stat, "inactive_file");
            avail = std::min(avail, Room(limit, Used(usage, inactive)));
        });
    }
    return avail;
}

std::uint64_t AvailableUnder(const std::string& rootDir, const ResourceLimits& limits) {
    std::string root = rootDir;
    while (!root.empty() && root.back() == '/') root.pop_back();

    std::uint64_t avail =
        ReadKeyedValue(root + "/proc/meminfo", "MemAvailable:").value_or(kUnlimited);
    avail = std::min(avail, CgroupRoom(root));
    if (limits.addressSpace != kUnlimited || limits.data != kUnlimited) {
        const std::string status = ReadFile(root + "/proc/self/status").value_or(std::string());
        // Without the current size, the limit itself still bounds what is left.
        if (limits.addressSpace != kUnlimited) {
            avail = std::min(avail,
                             Room(limits.addressSpace, KeyedValue(status, "VmSize:").value_or(0)));
        }
        if (limits.data != kUnlimited) {
            avail = std::min(avail, Room(limits.data, KeyedValue(status, "VmData:").value_or(0)));
        }
    }
    return avail;
}

#if defined(_WIN32)
// Committed bytes of the processes in the job, or nothing when they cannot
// all be read.
std::optional<std::uint64_t> JobCommit() {
    constexpr DWORD kMaxProcesses = 1024;
    std::vector<unsigned char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) +
                                      kMaxProcesses * sizeof(ULONG_PTR));
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
    if (!QueryInformationJobObject(nullptr, JobObjectBasicProcessIdList, list,
                                   static_cast<DWORD>(buffer.size()), nullptr) ||
        list->NumberOfProcessIdsInList < list->NumberOfAssignedProcesses) {
        return std::nullopt;
    }
    std::uint64_t total = 0;
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                     static_cast<DWORD>(list->ProcessIdList[i]));
        if (!process) return std::nullopt;
        PROCESS_MEMORY_COUNTERS_EX counters{};
        const BOOL ok = GetProcessMemoryInfo(
            process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
        CloseHandle(process);
        if (!ok) return std::nullopt;
        total += counters.PrivateUsage;
    }
    return total;
}

std::uint64_t WindowsAvailable() {
    std::uint64_t avail = kUnlimited;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        avail = std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
    }
    // The job object the process runs in, if any (a null handle names it).
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
    if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                   nullptr)) {
        return avail;
    }
    const DWORD flags = job.BasicLimitInformation.LimitFlags;
    if (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) {
        PROCESS_MEMORY_COUNTERS_EX counters{};
        const std::uint64_t used =
            GetProcessMemoryInfo(GetCurrentProcess(),
                                 reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                 sizeof counters)
                ? counters.PrivateUsage
                : 0;
        avail = std::min(avail, Room(job.ProcessMemoryLimit, used));
    }
    if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY) {
        // The peak is never below the current commit, so it stands in for it.
        const std::uint64_t used = JobCommit().value_or(job.PeakJobMemoryUsed);
        avail = std::min(avail, Room(job.JobMemoryLimit, used));
    }
    return avail;
}
#endif

// What a thread touches of its stack and of the system's own bookkeeping,
// where only touched pages count.
constexpr std::uint64_t kThreadTouchedBytes = std::uint64_t{256} << 10;
// The address space glibc reserves for each heap beyond the main one.
constexpr std::uint64_t kThreadHeapBytes = std::uint64_t{64} << 20;

[[maybe_unused]] std::atomic<bool> gHeapsBounded{false};

// "number[B|K|M|G]", blanks around either part allowed; kilobytes without a unit.
std::optional<std::uint64_t> ParseStackSize(const char* text) {
    if (!text) return std::nullopt;
    std::string_view s = Trim(text);
    std::size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
    const std::optional<std::uint64_t> number = ParseNumber(s.substr(0, digits));
    if (!number) return std::nullopt;
    const std::string_view unit = Trim(s.substr(digits));
    int shift = 10;
    if (!unit.empty()) {
        constexpr std::string_view kUnits = "bkmgBKMG";  // 2^0, 2^10, 2^20, 2^30
        const std::size_t at = kUnits.find(unit[0]);
        if (unit.size() > 1 || at == std::string_view::npos) return std::nullopt;
        shift = static_cast<int>(at % 4) * 10;
    }
    if (*number > (UINT64_MAX >> shift)) return std::nullopt;
    return *number << shift;
}

#if defined(__linux__)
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
#endif

}  // namespace

std::uint64_t WorkerThreadBytesUnder(const ResourceLimits& limits, std::uint64_t stackBytes,
                                     bool heapsBounded) noexcept {
    if (limits.addressSpace == kUnlimited && limits.data == kUnlimited) return kThreadTouchedBytes;
    constexpr std::uint64_t kGuardPage = 4096;
    return stackBytes + kGuardPage + (heapsBounded ? 0 : kThreadHeapBytes);
}

std::uint64_t WorkerStackBytes(const char* ompStackSize, const char* gompStackSize,
                               std::uint64_t threadDefault) noexcept {
    if (const auto size = ParseStackSize(ompStackSize)) return *size;
    if (const auto size = ParseStackSize(gompStackSize)) return *size;
    return threadDefault;
}

std::uint64_t WorkerThreadBytes() noexcept {
#if defined(__linux__)
    return WorkerThreadBytesUnder(
        CurrentResourceLimits(),
        WorkerStackBytes(std::getenv("OMP_STACKSIZE"), std::getenv("GOMP_STACKSIZE"),
                         DefaultThreadStack()),
        gHeapsBounded.load());
#else
    // Windows commits a thread's stack as it is touched; the job and system
    // figures see only that.
    return kThreadTouchedBytes;
#endif
}

void BoundThreadHeaps() noexcept {
#if defined(__GLIBC__)
    if (mallopt(M_ARENA_MAX, 1) == 1) gHeapsBounded = true;
#endif
}

ResourceLimits CurrentResourceLimits() {
    ResourceLimits limits;
#if !defined(_WIN32)
    auto soft = [](decltype(RLIMIT_AS) resource) {
        rlimit r{};
        if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return kUnlimited;
        return static_cast<std::uint64_t>(r.rlim_cur);
    };
    limits.addressSpace = soft(RLIMIT_AS);
    limits.data = soft(RLIMIT_DATA);
#endif
    return limits;
}

std::uint64_t AvailableMemoryUnder(const std::string& root, const ResourceLimits& limits) noexcept {
    try {
        return AvailableUnder(root, limits);
    } catch (const std::bad_alloc&) {
        // Not even the few kilobytes to read the figures are left.
        return 0;
    }
}

std::uint64_t ProcessAvailableMemory() noexcept {
#if defined(_WIN32)
    try {
        return WindowsAvailable();
    } catch (const std::bad_alloc&) {
        return 0;
    }
#elif defined(__linux__)
    return AvailableMemoryUnder("/", CurrentResourceLimits());
#elif defined(__EMSCRIPTEN__)
    return WebHeapAvailable();
#else
    return kUnlimited;
#endif
}

}  // namespace narabio::platform
