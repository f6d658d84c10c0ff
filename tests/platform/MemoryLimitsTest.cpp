// The memory figure read from made-up system trees: each case writes a few
// files under a fresh directory and reads the figure there.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/support/Skips.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/MemoryLimits.h"

namespace narabio::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Both members are set by brace initialisation, so the tables below can write a file as a pair of
// path and text.
struct File {
    // No leading slash may stand here: joining an absolute path to the root replaces the root, and
    // the file would land in the real system.
    std::string path;  // relative to the tree's root
    // Written byte for byte, so it carries its own newlines and may hold NUL bytes, as the garbage
    // case does with its s literals.
    std::string text;
};

// A directory that stands for a system's root, removed afterwards.
class Tree {
  public:
    // The process id keeps test processes that run side by side apart, and the serial number keeps
    // the trees of one process apart. The number goes up with each tree, so two trees alive at
    // once never share a directory.
    Tree() {
        static std::atomic<int> serial{0};
        root_ = fs::temp_directory_path() /
                ("narabio-limits-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
        // An earlier process with the same id may have ended without cleaning up. Its files would
        // show up in cases that count on a file being missing.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    // The overload with an error code is used because an exception leaving a destructor would end
    // the whole test program. A directory that can't be removed is left behind without a word.
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // A copy would name the same directory, and whichever object ended first would delete it under
    // the other.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // Makes the directories on the way first, since opening a stream creates the file but not its
    // parents. Writing the same path again replaces the earlier text.
    void write(const File& f) {
        const fs::path p = root_ / f.path;
        fs::create_directories(p.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the code under test finds the complete file. Binary mode keeps the bytes as given.
        std::ofstream(p, std::ios::binary) << f.text;
    }
    // Comes without a slash at its end; the table test adds one itself to try both spellings.
    std::string root() const { return root_.string(); }

  private:
    fs::path root_;
};

// Stands both for a resource limit that is not set and for the figure expected when nothing in the
// tree limits memory.
constexpr std::uint64_t kNone = kUnlimited;
// With these defaults only the files of the tree decide the figure; an empty tree then gives
// kNone.
const ResourceLimits kNoLimits{};

// 1,000 kB of MemAvailable, more than any group below leaves.
const File kMeminfo{"proc/meminfo",
                    "MemTotal:       16000 kB\nMemFree:          500 kB\n"
                    "MemAvailable:    1000 kB\nBuffers:          10 kB\n"};
// The kB of meminfo are units of 1024 bytes, so this is 1,024,000. The group limits in the table
// are a few thousand bytes and win wherever they are honoured, while this figure shows that a
// group was passed over.
constexpr std::uint64_t kMemAvailable = 1000 * 1024;

// cgroup v2: the process in /user/app, the hierarchy at /sys/fs/cgroup.
const File kCgroupV2{"proc/self/cgroup", "0::/user/app\n"};
// The group's directory is the mount point joined with the group's path, here sys/fs/cgroup plus
// /user/app. The ext4 line comes first so that the reader has to pick the mount by its type.
const File kMountV2{"proc/self/mountinfo",
                    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                    "30 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n"};
// Relative to the tree like every File path, and ending in a slash so that a case only appends the
// file's name.
const std::string kApp2 = "sys/fs/cgroup/user/app/";
// The parent group. Its limits bind the process too, which the ancestor cases check.
const std::string kUser2 = "sys/fs/cgroup/user/";

// cgroup v1: the memory controller's group /user/app at /sys/fs/cgroup/memory.
const File kCgroupV1{"proc/self/cgroup", "5:cpu,cpuacct:/\n4:memory:/user/app\n1:name=systemd:/\n"};
// Two of these mounts have the type cgroup, so the type alone does not settle it: the memory
// hierarchy is the one with memory among its last options.
const File kMountV1{"proc/self/mountinfo",
                    "32 23 0:29 / /sys/fs/cgroup rw - tmpfs tmpfs rw,mode=755\n"
                    "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
                    "36 32 0:33 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"};
const std::string kApp1 = "sys/fs/cgroup/memory/user/app/";
const std::string kUser1 = "sys/fs/cgroup/memory/user/";
// This is 2^63 less 4096, the number a v1 group shows when it has no limit. It has to count as
// none: with nothing else known the figure is kNone, not this large number.
const std::string kV1NoLimit = "9223372036854771712\n";

// 2 kB of address space and 1 kB of data in use.
const File kStatus{"proc/self/status",
                   "Name:\tnarabio\nVmPeak:\t    4 kB\nVmSize:\t    2 kB\n"
                   "VmData:\t    1 kB\nVmStk:\t     1 kB\n"};

// One tree with the process's resource limits and the figure that must come out of them. The name
// goes into the failure message, as all cases run in one test.
struct Case {
    const char* name;
    std::vector<File> files;
    // In braces the address space comes first and the data second: {10000, kNone} limits only the
    // address space.
    ResourceLimits limits;
    // In bytes. Zero is a real answer, given when usage is already above a limit, and differs from
    // kNone.
    std::uint64_t expected;
};

// Each limit counts less what is used under it, never below zero, and the least remainder wins. In
// "v2 ancestor tightest" the group leaves 5000 - 1200 = 3800 and its parent 4000 - 3500 = 500, so
// 500 is expected. Inactive file cache is taken off the usage first: 5000 - (4000 - 1500) = 2500.
// An unreadable limit is passed over, while a limit with unreadable usage counts in full, so 5000
// stays 5000.
TEST(MemoryLimits, TheLeastOfEveryLimitInTheTree) {
    // clang-format off
    const Case cases[] = {
        {"nothing readable", {}, kNoLimits, kNone},
        {"MemAvailable alone", {kMeminfo}, kNoLimits, kMemAvailable},
        {"MemAvailable not a number", {{"proc/meminfo", "MemAvailable:   lots kB\n"}}, kNoLimits, kNone},
        {"MemAvailable missing", {{"proc/meminfo", "MemTotal: 16000 kB\nMemFree: 500 kB\n"}}, kNoLimits, kNone},
        {"MemAvailable too large for bytes", {{"proc/meminfo", "MemAvailable: 99999999999999999 kB\n"}}, kNoLimits, kNone},
        {"MemAvailable in another unit", {{"proc/meminfo", "MemAvailable: 1000 MB\n"}}, kNoLimits, kNone},
        {"binary garbage everywhere", {{"proc/meminfo", "\0\xff\n:\n"s}, {"proc/self/cgroup", "\0::\xfe\n"s}, {"proc/self/mountinfo", "\x01 - \n"s}}, kNoLimits, kNone},

        {"v2 max less current", {kMeminfo, kCgroupV2, kMountV2, {kApp2 + "memory.max", "5000\n"}, {kApp2 + "memory.current", "1200\n"}}, kNoLimits, 3800},
        {"v2 \"max\"", {kMeminfo, kCgroupV2, kMountV2, {kApp2 + "memory.max", "max\n"}, {kApp2 + "memory.current", "1200\n"}}, kNoLimits, kMemAvailable},
        {"v2 high below max", {kMeminfo, kCgroupV2, kMountV2, {kApp2 + "memory.max", "5000\n"}, {kApp2 + "memory.high", "3000\n"}, {kApp2 + "memory.current", "1200\n"}}, kNoLimits, 1800},
        {"v2 high alone", {kMeminfo, kCgroupV2, kMountV2, {kApp2 + "memory.max", "max\n"}, {kApp2 + "memory.high", "3000\n"}, {kApp2 + "memory.current", "1200\n"}}, kNoLimits, 1800},
        {"v2 ancestor tightest", {kMeminfo, kCgroupV2, kMountV2, {kApp2 + "memory.max", "5000\n"}, {kApp2 + "memory.current", "1200\n"}, {kUser2 + "memory.max", "4000\n"}, {kUser2 + "memory.current", "3500\n"}}, kNoLimits, 500},
        {"v2 ancestor's high", {kMeminfo, kCgroupV2, kMountV2, {kUser2 + "memory.high", "4000\n"}, {kUser2 + "memory.current", "3500\n"}}, kNoLimits, 500},
        {"v2 usage above max", {kMeminfo, kCgroupV2, kMountV2, {kApp2 + "memory.max", "5000\n"}, {kApp2 + "memory.current", "6000\n"}}, kNoLimits, 0},
        {"v2 current missing", {kMeminfo, kCgroupV2, kMountV2, {kApp2 + "memory.max", "5000\n"}}, kNoLimits, 5000},
        {"v2 max not a number", {kMeminfo, kCgroupV2, kMountV2, {kApp2 + "memory.max", "5000 bytes\n"}, {kApp2 + "memory.current", "1200\n"}}, kNoLimits, kMemAvailable},
        {"v2 max negative", {kMeminfo, kCgroupV2, kMountV2, {kApp2 + "memory.max", "-1\n"}, {kApp2 + "memory.current", "1200\n"}}, kNoLimits, kMemAvailable},
        {"v2 current not a number", {kMeminfo, kCgroupV2, kMountV2, {kApp2 + "memory.max", "5000\n"}, {kApp2 + "memory.current", "x\n"}}, kNoLimits, 5000},
        {"v2 inactive file cache is not counted", {kMeminfo, kCgroupV2, kMountV2, {kApp2 + "memory.max", "5000\n"}, {kApp2 + "memory.current", "4000\n"}, {kApp2 + "memory.stat", "anon 2000\nfile 2000\nactive_file 500\ninactive_file 1500\n"}}, kNoLimits, 2500},
        {"v2 more inactive cache than usage", {kMeminfo, kCgroupV2, kMountV2, {kApp2 + "memory.max", "5000\n"}, {kApp2 + "memory.current", "4000\n"}, {kApp2 + "memory.stat", "inactive_file 9000\n"}}, kNoLimits, 5000},
        {"v2 stat not a number", {kMeminfo, kCgroupV2, kMountV2, {kApp2 + "memory.max", "5000\n"}, {kApp2 + "memory.current", "4000\n"}, {kApp2 + "memory.stat", "inactive_file many\n"}}, kNoLimits, 1000},
        {"v2 without mountinfo", {kMeminfo, kCgroupV2, {kApp2 + "memory.max", "5000\n"}, {kApp2 + "memory.current", "1200\n"}}, kNoLimits, 3800},
        {"v2 mounted elsewhere, blank escaped", {kMeminfo, kCgroupV2, {"proc/self/mountinfo", "30 23 0:26 / /run/cg\\040two rw - cgroup2 none rw\n"}, {"run/cg two/user/app/memory.max", "5000\n"}, {"run/cg two/user/app/memory.current", "1200\n"}}, kNoLimits, 3800},
        {"v2 mount showing the group's parent", {kMeminfo, kCgroupV2, {"proc/self/mountinfo", "30 23 0:26 /user /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"}, {"sys/fs/cgroup/app/memory.max", "5000\n"}, {"sys/fs/cgroup/app/memory.current", "1200\n"}, {kApp2 + "memory.max", "1\n"}}, kNoLimits, 3800},
        {"v2 mount not showing the group", {kMeminfo, kCgroupV2, {"proc/self/mountinfo", "30 23 0:26 /other /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"}, {kApp2 + "memory.max", "1\n"}, {"sys/fs/cgroup/memory.max", "1\n"}}, kNoLimits, kMemAvailable},
        {"v2 root group", {kMeminfo, {"proc/self/cgroup", "0::/\n"}, kMountV2, {"sys/fs/cgroup/memory.stat", "anon 1\n"}}, kNoLimits, kMemAvailable},
        {"v2 path with \"..\"", {kMeminfo, {"proc/self/cgroup", "0::/user/../app\n"}, kMountV2, {"sys/fs/cgroup/app/memory.max", "1\n"}}, kNoLimits, kMemAvailable},
        {"v2 relative path", {kMeminfo, {"proc/self/cgroup", "0::user/app\n"}, kMountV2, {kApp2 + "memory.max", "1\n"}}, kNoLimits, kMemAvailable},
        {"cgroup lines without fields", {kMeminfo, {"proc/self/cgroup", "garbage\n::\n0:\n:memory:/user/app\nx:memory:/user/app\n"}, kMountV1, {kApp1 + "memory.limit_in_bytes", "1\n"}}, kNoLimits, kMemAvailable},

        {"v1 limit less usage", {kMeminfo, kCgroupV1, kMountV1, {kApp1 + "memory.limit_in_bytes", "5000\n"}, {kApp1 + "memory.usage_in_bytes", "1200\n"}}, kNoLimits, 3800},
        {"v1 no limit", {kMeminfo, kCgroupV1, kMountV1, {kApp1 + "memory.limit_in_bytes", kV1NoLimit}, {kApp1 + "memory.usage_in_bytes", "1200\n"}}, kNoLimits, kMemAvailable},
        {"v1 no limit, nothing else known", {kCgroupV1, kMountV1, {kApp1 + "memory.limit_in_bytes", kV1NoLimit}, {kApp1 + "memory.usage_in_bytes", "1200\n"}}, kNoLimits, kNone},
        {"v1 ancestor tightest", {kMeminfo, kCgroupV1, kMountV1, {kApp1 + "memory.limit_in_bytes", "5000\n"}, {kApp1 + "memory.usage_in_bytes", "1200\n"}, {kUser1 + "memory.limit_in_bytes", "4000\n"}, {kUser1 + "memory.usage_in_bytes", "3500\n"}}, kNoLimits, 500},
        {"v1 hierarchical limit", {kMeminfo, kCgroupV1, kMountV1, {kApp1 + "memory.limit_in_bytes", kV1NoLimit}, {kApp1 + "memory.usage_in_bytes", "1200\n"}, {kApp1 + "memory.stat", "cache 0\nhierarchical_memory_limit 2000\n"}}, kNoLimits, 800},
        {"v1 hierarchical limit none", {kMeminfo, kCgroupV1, kMountV1, {kApp1 + "memory.limit_in_bytes", kV1NoLimit}, {kApp1 + "memory.usage_in_bytes", "1200\n"}, {kApp1 + "memory.stat", "hierarchical_memory_limit " + kV1NoLimit}}, kNoLimits, kMemAvailable},
        {"v1 usage above limit", {kMeminfo, kCgroupV1, kMountV1, {kApp1 + "memory.limit_in_bytes", "5000\n"}, {kApp1 + "memory.usage_in_bytes", "7000\n"}}, kNoLimits, 0},
        {"v1 usage missing", {kMeminfo, kCgroupV1, kMountV1, {kApp1 + "memory.limit_in_bytes", "5000\n"}}, kNoLimits, 5000},
        {"v1 limit not a number", {kMeminfo, kCgroupV1, kMountV1, {kApp1 + "memory.limit_in_bytes", "5k\n"}, {kApp1 + "memory.usage_in_bytes", "1200\n"}}, kNoLimits, kMemAvailable},
        {"v1 inactive cache of the subtree", {kMeminfo, kCgroupV1, kMountV1, {kApp1 + "memory.limit_in_bytes", "5000\n"}, {kApp1 + "memory.usage_in_bytes", "4000\n"}, {kApp1 + "memory.stat", "inactive_file 100\ntotal_inactive_file 1500\n"}}, kNoLimits, 2500},
        {"v1 inactive cache of the group", {kMeminfo, kCgroupV1, kMountV1, {kApp1 + "memory.limit_in_bytes", "5000\n"}, {kApp1 + "memory.usage_in_bytes", "4000\n"}, {kApp1 + "memory.stat", "inactive_file 1500\n"}}, kNoLimits, 2500},
        {"v1 controllers mounted together", {kMeminfo, {"proc/self/cgroup", "4:cpu,memory:/user/app\n"}, {"proc/self/mountinfo", "33 32 0:30 / /sys/fs/cgroup/cpu,memory rw - cgroup cgroup rw,cpu,memory\n"}, {"sys/fs/cgroup/cpu,memory/user/app/memory.limit_in_bytes", "5000\n"}, {"sys/fs/cgroup/cpu,memory/user/app/memory.usage_in_bytes", "1200\n"}}, kNoLimits, 3800},
        {"v1 without mountinfo", {kMeminfo, kCgroupV1, {kApp1 + "memory.limit_in_bytes", "5000\n"}, {kApp1 + "memory.usage_in_bytes", "1200\n"}}, kNoLimits, 3800},
        {"v1 memory mount not listed: the usual place", {kMeminfo, kCgroupV1, {"proc/self/mountinfo", "33 32 0:30 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,cpu\n"}, {kApp1 + "memory.limit_in_bytes", "5000\n"}}, kNoLimits, 5000},
        {"v1 and v2 side by side", {kMeminfo, {"proc/self/cgroup", "4:memory:/user/app\n0::/user/app\n"}, {"proc/self/mountinfo", "36 32 0:33 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"}, {kApp1 + "memory.limit_in_bytes", "5000\n"}, {kApp1 + "memory.usage_in_bytes", "1200\n"}, {"sys/fs/cgroup/unified/user/app/cgroup.procs", "1\n"}}, kNoLimits, 3800},
        {"v1 and v2 both limit", {kMeminfo, {"proc/self/cgroup", "4:memory:/user/app\n0::/user/app\n"}, {"proc/self/mountinfo", "36 32 0:33 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"}, {kApp1 + "memory.limit_in_bytes", "5000\n"}, {"sys/fs/cgroup/unified/user/app/memory.max", "3000\n"}}, kNoLimits, 3000},

        {"address space less VmSize", {kMeminfo, kStatus}, {10000, kNone}, 10000 - 2048},
        {"data less VmData", {kMeminfo, kStatus}, {kNone, 5000}, 5000 - 1024},
        {"both resource limits", {kMeminfo, kStatus}, {10000, 5000}, 5000 - 1024},
        {"VmSize above the limit", {kMeminfo, kStatus}, {1000, kNone}, 0},
        {"status missing: the limit alone", {kMeminfo}, {10000, 9000}, 9000},
        {"VmSize not a number", {kMeminfo, {"proc/self/status", "VmSize:\tbig kB\nVmData:\t1 kB\n"}}, {10000, kNone}, 10000},
        {"resource limits without proc", {}, {10000, kNone}, 10000},

        {"the least of all: the group", {kMeminfo, kStatus, kCgroupV2, kMountV2, {kApp2 + "memory.max", "5000\n"}, {kApp2 + "memory.current", "1200\n"}}, {10000, 6000}, 3800},
        {"the least of all: MemAvailable", {{"proc/meminfo", "MemAvailable: 1 kB\n"}, kStatus, kCgroupV2, kMountV2, {kApp2 + "memory.max", "5000\n"}}, {10000, 6000}, 1024},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Made anew for each case, because files left from the case before would go on limiting
        // this one.
        Tree tree;
        for (const File& f : c.files) tree.write(f);
        // A mismatch is reported with the case's name and the loop goes on, so one run shows every
        // case that fails.
        EXPECT_EQ(AvailableMemoryUnder(tree.root(), c.limits), c.expected) << c.name;
        // The root may be given with a slash at its end.
        EXPECT_EQ(AvailableMemoryUnder(tree.root() + "/", c.limits), c.expected) << c.name;
    }
}

// Checks that the walk up the groups reaches the topmost one and that a mount table of over
// 800,000 bytes does not upset the reading.
TEST(MemoryLimits, DeepGroupsAndLongFiles) {
    // Thirty levels, the tightest at the top; a mount table of many lines.
    Tree tree;
    std::string group;
    // Gives /g0/g1 and so on down to /g29, with g0 at the top and the process in g29.
    for (int i = 0; i < 30; ++i) group += "/g" + std::to_string(i);
    tree.write(kMeminfo);
    tree.write({"proc/self/cgroup", "0::" + group + "\n"});
    std::string mountinfo;
    for (int i = 0; i < 20000; ++i) {
        mountinfo += std::to_string(100 + i) + " 1 0:1 / /mnt/m" + std::to_string(i) +
                     " rw - tmpfs tmpfs rw\n";
    }
    // The one line that matters comes last, behind 20,000 mounts of another type.
    mountinfo += "30 23 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
    tree.write({"proc/self/mountinfo", mountinfo});
    std::string dir = "sys/fs/cgroup" + group;
    // Goes from the process's own group up to g0, and each level's limit is one byte lower than
    // that of the level beneath: 100000 at g29, 99999 at g28, 99971 at g0. A walk that ended one
    // level early would therefore be off by exactly one byte.
    for (int i = 29; i >= 0; --i) {
        tree.write({dir + "/memory.max", std::to_string(100000 - (29 - i)) + "\n"});
        tree.write({dir + "/memory.current", "50000\n"});
        // Cuts off the last component to move to the parent. After g0 only the mount point is
        // left, and no limit is written there.
        dir.erase(dir.rfind('/'));
    }
    // The top group leaves 99971 - 50000 = 49971 bytes, below the 50000 of the lowest group and
    // far below MemAvailable.
    EXPECT_EQ(AvailableMemoryUnder(tree.root(), kNoLimits), 100000u - 29 - 50000);
}

// The first text that is a valid size wins, then the second, then the default. Blanks around the
// number and unit are allowed and the unit letter may be small or capital, but anything more, as
// in 16MB, makes the text no size at all. A size that overflows is likewise passed over, not cut
// down to 64 bits.
TEST(MemoryLimits, WorkerStackSizeAsTheOpenMPRuntimeReadsIt) {
    // 8 MB, a size that no text in the table spells out, so getting it back shows that the
    // fallback was taken.
    constexpr std::uint64_t kDefault = 8 << 20;
    struct Case {
        // A null pointer stands for a variable that is not set, as getenv reports it. An empty
        // text is a separate case with the same result.
        const char* omp;
        const char* gomp;
        std::uint64_t bytes;
    };
    // clang-format off
    const Case cases[] = {
        {nullptr, nullptr, kDefault},
        {"512", nullptr, 512 << 10},        // kilobytes without a unit
        {" 16 M ", nullptr, 16 << 20},
        {"3g", nullptr, std::uint64_t{3} << 30},
        {"4096B", nullptr, 4096},
        {"2k", "64M", 2 << 10},              // OMP_STACKSIZE comes first
        {"lots", "64M", 64 << 20},           // not a size: passed over
        {"16MB", nullptr, kDefault},
        {"", "", kDefault},
        {"99999999999999999999", nullptr, kDefault},
        {"18014398509481984G", nullptr, kDefault},  // 2^54 G does not fit in 64 bits
    };
    // clang-format on
    for (const Case& c : cases) {
        // The texts are passed in as arguments, so the test need not touch its own environment.
        // The message replaces null pointers, which must not be streamed as text.
        EXPECT_EQ(WorkerStackBytes(c.omp, c.gomp, kDefault), c.bytes)
            << (c.omp ? c.omp : "(unset)") << " / " << (c.gomp ? c.gomp : "(unset)");
    }
}

// An address space or data limit counts memory that is merely reserved, so under one a thread
// costs its whole stack. Without such a limit only the memory in use matters.
TEST(MemoryLimits, AWorkerThreadCountsItsStackOnlyUnderAnAddressLimit) {
    constexpr std::uint64_t kStack = 8 << 20;
    const ResourceLimits none;
    ResourceLimits addressSpace;
    // 1 GB, and only this member is set. The data limit below is set alone in the same way, so the
    // loop shows that either of them is enough.
    addressSpace.addressSpace = std::uint64_t{1} << 30;
    ResourceLimits data;
    data.data = std::uint64_t{1} << 30;
    // Only the pages it touches: far less than the stack.
    EXPECT_LT(WorkerThreadBytesUnder(none, kStack, false), kStack / 8);
    for (const ResourceLimits& limits : {addressSpace, data}) {
        // With true as the last argument the heap reservation is left out, which gives the base
        // that the last check adds 64 MB to.
        const std::uint64_t bounded = WorkerThreadBytesUnder(limits, kStack, true);
        EXPECT_GE(bounded, kStack);
        // Some extra beside the stack is allowed, but less than 1 MB: for this stack the figure
        // lies from 8 MB up to just under 9 MB.
        EXPECT_LT(bounded, kStack + (1 << 20));
        // A heap of its own reserves 64 MB more.
        EXPECT_EQ(WorkerThreadBytesUnder(limits, kStack, false), bounded + (64 << 20));
    }
}

// Runs against the real system instead of a made-up tree. The child reports through its exit code,
// because a failed expectation there would be recorded only in its own copy of the test program.
TEST(MemoryLimits, ThisProcessReadsItsOwnResourceLimit) {
    NARABIO_NEEDS_PROCESSES("the lowered limit is set in a child");
    // In a child, so that the lowered limit stays there.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit data{};
        // Read first so that the hard limit is kept: setrlimit sets both values, and only the soft
        // one is to change.
        getrlimit(RLIMIT_DATA, &data);
        // The limit a little above the data in use; its value only bounds new mappings.
        std::ifstream status("/proc/self/status");
        std::string key;
        std::uint64_t vmDataKiB = 0;
        // Reads word by word, so the key and its number come as separate words whatever blanks lie
        // between them. If the line is missing, the usage stays 0.
        while (status >> key) {
            if (key == "VmData:" && status >> vmDataKiB) break;
        }
        // Leaves 256 MB above the present usage. With 1000 kB in use the limit is 1,024,000 +
        // 268,435,456 = 269,459,456 bytes.
        const std::uint64_t limit = vmDataKiB * 1024 + (std::uint64_t{256} << 20);
        data.rlim_cur = static_cast<rlim_t>(limit);
        if (setrlimit(RLIMIT_DATA, &data) != 0) _exit(10);
        if (CurrentResourceLimits().data != limit) _exit(11);
        const std::uint64_t avail = ProcessAvailableMemory();
        // Only an upper bound can be checked, since the machine's free memory or a group may allow
        // less than the 256 MB left under the limit.
        if (avail == 0 || avail > (std::uint64_t{256} << 20)) _exit(12);
        // _exit ends the child at once. Returning instead would let it run on through the rest of
        // the test program as a second copy.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this has to hold before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: setrlimit failed, 11: limit not read, 12: figure "
                                         "not bounded by the limit";
}

}  // namespace
}  // namespace narabio::platform
