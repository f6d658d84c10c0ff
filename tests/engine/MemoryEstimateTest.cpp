// Every operation asks for at least the memory it then takes. Its buffers are
// counted while it runs; with the memory figure just below what that peak
// calls for, the same operation is refused before it starts. Where the input
// makes the operation use all its buffers, the figure asked for is also close
// to the peak, so that work which fits is not refused.

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Skips.h"

#include "Allocations.h"
#include "EngineTest.h"

namespace narabio::testing {
namespace {

// Small fixed-size buffers (hash tables of a bucket, histograms) are left to
// the room MemoryWithRoom adds; anything that grows with the list is not.
constexpr std::uint64_t kFixedBuffers = 1 << 20;

// 3,628,800 entries: the permutations of ten letters.
const EntryList& InOrder() {
    static const EntryList list = [] {
        ScriptedWindow fw;
        fw.recordLog = false;
        fw.source = u"ABCDEFGHIJ";
        fw.downButton = 10;
        Engine e(fw);
        e.MakePermutations(false);
        return e.PList;
    }();
    return list;
}

const EntryList& Shuffled() {
    static const EntryList list = [] {
        WordVector words(InOrder().words().begin(), InOrder().words().end());
        std::shuffle(words.begin(), words.end(), std::mt19937_64(8));
        return EntryList(InOrder().alphabetPtr(), std::move(words));
    }();
    return list;
}

// As many entries, 100 different ones.
const EntryList& FewDifferent() {
    static const EntryList list = [] {
        const auto in = Shuffled().words();
        WordVector words(in.size());
        for (std::size_t i = 0; i < words.size(); ++i) words[i] = in[i % 100];
        return EntryList(Shuffled().alphabetPtr(), std::move(words));
    }();
    return list;
}

// As many entries, all passing the adjacent filter except every second one of
// the blocks of 64 that a filter on the workers samples to size its new list:
// it makes room for about half of them, and nearly all pass.
const EntryList& SampleMisleads() {
    static const EntryList list = [] {
        const auto alphabet = std::make_shared<const Alphabet>(u"ABCDEF");
        const EntryWord passes = EncodeEntry(*alphabet, u"ABCDEF");
        const EntryWord fails = EncodeEntry(*alphabet, u"ABACDE");
        WordVector words(InOrder().size(), passes);
        const std::size_t blocks = words.size() / 64;
        constexpr std::size_t kSampled = 4096;
        for (std::size_t s = 0; s < kSampled; s += 2) {
            const std::size_t b = s * blocks / kSampled;
            std::fill_n(words.begin() + static_cast<std::ptrdiff_t>(b * 64), 64, fails);
        }
        return EntryList(alphabet, std::move(words));
    }();
    return list;
}

// The lists here are large enough for the workers: each case runs on one
// thread and on several, whose buffers differ.
struct Path {
    const char* name;
    int workers;
};
constexpr Path kPaths[] = {{"one thread", 1}, {"4 workers", 4}};

struct Outcome {
    bool done = false;
    std::size_t warnings = 0;
    std::uint64_t peak = 0;  // bytes taken during the call above those in use before
    bool keptAll = false;    // the list came out with every entry
};

Outcome RunWithMemory(Op op, const EntryList& input, std::uint64_t memory) {
    ScriptedWindow fw;
    fw.recordLog = false;
    fw.memory = memory;
    Engine e(fw);
    SetState(e, u"ABCDEFGHIJ", 10);
    // A copy, as the history keeps one: the input stays in memory throughout.
    EntryList list = input;
    allocations::ResetPeak();
    const std::size_t before = allocations::InUse();
    Outcome r;
    r.done = RunOperation(e, list, op);
    r.keptAll = list.size() == input.size();
    r.peak = allocations::Peak() - before;
    r.warnings = fw.warnings.size();
    return r;
}

TEST(MemoryEstimate, NoOperationTakesMoreThanItAskedFor) {
    struct Case {
        Op op;
        const EntryList& (*input)();
        const char* inputName;
        bool allBuffers;  // the input makes the operation use every buffer it counts
    };
    // clang-format off
    const Case cases[] = {
        {Op::Combination, Shuffled, "shuffled", true},
        {Op::Circular, Shuffled, "shuffled", true},
        {Op::Necklace, Shuffled, "shuffled", true},
        {Op::Mask, Shuffled, "shuffled", true},
        {Op::AllLetters, Shuffled, "shuffled", true},
        {Op::NoMatch, Shuffled, "shuffled", true},
        {Op::Adjacent, Shuffled, "shuffled", true},
        {Op::Apart, Shuffled, "shuffled", true},
        {Op::Adjacent, SampleMisleads, "a misleading sample", true},
        {Op::Sort, Shuffled, "shuffled", true},
        {Op::Sort, InOrder, "in order", false},
        {Op::Single, Shuffled, "shuffled", true},
        {Op::Single, InOrder, "in order", false},
        {Op::Single, FewDifferent, "100 different", false},
    };
    // clang-format on
    for (const Path& path : kPaths) {
        ParallelSettings settings;
        settings.workers(path.workers);
        for (const Case& c : cases) {
            const std::string name =
                std::string(OpName(c.op)) + " of " + c.inputName + " on " + path.name;
            const Outcome unlimited =
                RunWithMemory(c.op, c.input(), std::numeric_limits<std::uint64_t>::max());
            ASSERT_TRUE(unlimited.done) << name;
            // On the workers a filter or a single-ising marks the entries it
            // keeps first, and a sort looks at the order first: when every
            // entry is kept or the list is in order, they make no result, and
            // the marks (one bit an entry) are all they take.
            if (path.workers > 1 && unlimited.peak <= kFixedBuffers) {
                EXPECT_TRUE(unlimited.keptAll) << name;
                continue;
            }
            ASSERT_GT(unlimited.peak, kFixedBuffers) << name;

            const Outcome tight =
                RunWithMemory(c.op, c.input(), MemoryWithRoom(unlimited.peak - kFixedBuffers) - 1);
            EXPECT_FALSE(tight.done) << name << ": took " << unlimited.peak << " bytes";
            EXPECT_EQ(tight.warnings, 1u) << name;
            EXPECT_LE(tight.peak, kFixedBuffers) << name << ": refused after spending memory";

            // On the workers the result of a filter or a single-ising holds
            // only the entries kept, and a sort's room depends on how the
            // entries fall into buckets: each asks for the most that any
            // input could take.
            const bool worstCase = path.workers > 1 && !IsRewrite(c.op);
            if (c.allBuffers && !worstCase) {
                const Outcome roomy = RunWithMemory(
                    c.op, c.input(), MemoryWithRoom(unlimited.peak + unlimited.peak / 8));
                EXPECT_TRUE(roomy.done)
                    << name << ": asked for more than 9/8 of " << unlimited.peak;
                EXPECT_EQ(roomy.warnings, 0u) << name;
            }
        }
    }
}

TEST(MemoryEstimate, GenerationTakesNoMoreThanItAskedFor) {
    struct Case {
        int count;
        bool rep;
        bool listHeld;  // the work list already holds entries, shared with a copy
    };
    // clang-format off
    const Case cases[] = {
        {10, false, false},
        {6, true, false},
        {10, false, true},
    };
    // clang-format on
    for (const Path& path : kPaths) {
        ParallelSettings settings;
        settings.workers(path.workers);
        for (const Case& c : cases) {
            const std::string name = std::to_string(c.count) + (c.rep ? " with repetition" : "") +
                                     (c.listHeld ? " onto a held list" : "") + " on " + path.name;
            auto run = [&](std::uint64_t memory) {
                ScriptedWindow fw;
                fw.recordLog = false;
                fw.source = u"ABCDEFGHIJ";
                fw.downButton = c.count;
                fw.memory = memory;
                Engine e(fw);
                const EntryList held = c.listHeld ? InOrder() : EntryList();
                e.PList = held;
                allocations::ResetPeak();
                const std::size_t before = allocations::InUse();
                Outcome r;
                r.done = e.MakePermutations(c.rep);
                r.peak = allocations::Peak() - before;
                r.warnings = fw.warnings.size();
                return r;
            };
            const Outcome unlimited = run(std::numeric_limits<std::uint64_t>::max());
            ASSERT_TRUE(unlimited.done) << name;
            const Outcome tight = run(MemoryWithRoom(unlimited.peak - kFixedBuffers) - 1);
            EXPECT_FALSE(tight.done) << name << ": took " << unlimited.peak << " bytes";
            EXPECT_EQ(tight.warnings, 1u) << name;
            EXPECT_LE(tight.peak, kFixedBuffers) << name << ": refused after spending memory";
            const Outcome roomy = run(MemoryWithRoom(unlimited.peak + unlimited.peak / 8));
            EXPECT_TRUE(roomy.done) << name << ": asked for more than 9/8 of " << unlimited.peak;
        }
    }
}

// Each worker thread that is not yet running takes memory once it starts (its
// stack, where an address-space limit counts it). A large step runs on as many
// workers as the memory left beside its buffers has room for, threads that run
// already counting nothing, and gives the same list as with room for all.
TEST(MemoryEstimate, ALargeStepRunsOnTheWorkersThatFit) {
    NARABIO_NEEDS_THREADS("the running workers are counted");
    constexpr std::uint64_t kCost = std::uint64_t{1} << 40;   // one worker thread
    constexpr std::uint64_t kRoom = std::uint64_t{64} << 30;  // more than any step here needs
    ParallelSettings settings;
    settings.threshold(1024);
    settings.taskSize(64);
    const EntryList input = GeneratedList(u"ABCDEFG", 7, false);
    struct Case {
        std::uint64_t newThreads;  // room for this many threads beside the step's buffers
        int running;               // workers beside the calling thread afterwards
    };
    // Two run already (the step before had two); at most four in all.
    // clang-format off
    const Case cases[] = {{0, 2}, {1, 3}, {2, 4}, {9, 4}};
    // clang-format on
    auto step = [&](std::uint64_t memory, std::uint64_t cost, auto&& run) {
        ScriptedWindow fw;
        fw.recordLog = false;
        fw.source = u"ABCDEFG";
        fw.downButton = 7;
        fw.memory = memory;
        fw.threadCost = cost;
        Engine e(fw);
        SetState(e, u"ABCDEFG", 7);
        const bool done = run(e);
        EXPECT_TRUE(fw.warnings.empty());
        return done;
    };
    auto generation = [](Engine& e) { return e.MakePermutations(false) && e.PList.size() == 5040; };
    for (const Case& c : cases) {
        for (const std::optional<Op> op : [] {
                 std::vector<std::optional<Op>> ops{std::nullopt};
                 ops.insert(ops.end(), kAllOps.begin(), kAllOps.end());
                 return ops;
             }()) {
            const std::string name = (op ? std::string(OpName(*op)) : std::string("generation")) +
                                     " with room for " + std::to_string(c.newThreads);
            settings.workers(2);
            ASSERT_TRUE(step(kRoom, 0, generation)) << name;
            ASSERT_EQ(parallel::RunningWorkers(), 2) << name;
            settings.workers(4);
            const std::uint64_t memory = kRoom + c.newThreads * kCost;
            if (!op) {
                EXPECT_TRUE(step(memory, kCost, generation)) << name;
            } else {
                EntryList list = input;
                EXPECT_TRUE(step(memory, kCost, [&](Engine& e) {
                    return RunOperation(e, list, *op);
                })) << name;
                const EntryList expected = Rewritten(input, *op, u"ABCDEFG", 7);
                EXPECT_TRUE(std::equal(list.words().begin(), list.words().end(),
                                       expected.words().begin(), expected.words().end()))
                    << name;
            }
            EXPECT_EQ(parallel::RunningWorkers(), c.running) << name;
            // The cap lasts for the step only.
            EXPECT_EQ(parallel::Workers(), 4) << name;
        }
    }
}

}  // namespace
}  // namespace narabio::testing
