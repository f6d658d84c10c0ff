// The memory figure of Windows: the system's free memory, its commit limit,
// and the limits of the job object the process runs in.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: psapi.h relies on its types.
#include <psapi.h>

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "platform/MemoryLimits.h"

namespace narabio::platform {

namespace {

// Room left under a limit.
std::uint64_t Room(std::uint64_t limit, std::uint64_t used) {
    return used >= limit ? 0 : limit - used;
}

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
        // Free physical memory, what the commit limit (physical memory and
        // page files) still allows, of which every block taken is charged at
        // once, and the process's free address space.
        avail = std::min<std::uint64_t>(
            {status.ullAvailPhys, status.ullAvailPageFile, status.ullAvailVirtual});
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

}  // namespace

// Windows has no resource limits of this kind: its job objects are read by
// ProcessAvailableMemory.
ResourceLimits CurrentResourceLimits() { return {}; }

std::uint64_t ProcessAvailableMemory() noexcept {
    try {
        return WindowsAvailable();
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Windows commits a thread's stack as it is touched; the job and system
// figures see only that.
std::uint64_t WorkerThreadBytes() noexcept {
    return WorkerThreadBytesUnder(ResourceLimits{}, 0, true);
}

// The heaps of Windows threads reserve no address space of their own.
void BoundThreadHeaps() noexcept {}

}  // namespace narabio::platform
