// Memory running out in the middle of an operation: the big buffers of the
// operation fail to allocate, the operation reports it and leaves the list as
// it was, and the window is idle again.

#include <random>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/Skips.h"

#include "Allocations.h"
#include "EngineTest.h"
#include "engine/EntryKernels.h"

namespace narabio::testing {
namespace {

// Large allocations fail while this lives.
struct FailLargeAllocations {
    explicit FailLargeAllocations(std::size_t bytes) { allocations::FailFrom(bytes); }
    ~FailLargeAllocations() { allocations::FailFrom(0); }
};

// Every allocation of the workers fails while this lives.
struct FailOnWorkers {
    FailOnWorkers() { allocations::FailOnOtherThreads(true); }
    ~FailOnWorkers() { allocations::FailOnOtherThreads(false); }
};

constexpr std::size_t kLarge = 1 << 20;

TEST(OutOfMemory, GenerationStopsCleanly) {
    ScriptedWindow fw;
    fw.recordLog = false;
    fw.source = u"ABCDEFGHIJ";
    fw.downButton = 6;  // 151,200 entries, 1.2 MB of words
    Engine e(fw);
    bool done = true;
    {
        FailLargeAllocations fail(kLarge);
        done = e.MakePermutations(false);
    }
    EXPECT_FALSE(done);
    EXPECT_EQ(fw.warnings.size(), 1u);
    EXPECT_TRUE(fw.idle());
    EXPECT_EQ(fw.progressPos, 0);
}

// Runs every operation on the 6 of 10 letters in `input` with allocations
// from `failFrom` bytes failing: each one reports the lack of memory, leaves
// the list as it was and the window idle.
void EveryOperationRefused(const EntryList& input, std::size_t failFrom) {
    const std::vector<EntryWord> words(input.words().begin(), input.words().end());
    for (Op op : kAllOps) {
        ScriptedWindow fw;
        fw.recordLog = false;
        Engine e(fw);
        // The no-match filter needs as many letters as the count.
        SetState(e, op == Op::NoMatch ? u"ABCDEF" : u"ABCDEFGHIJ", 6);
        EntryList list = input;
        bool done = true;
        {
            FailLargeAllocations fail(failFrom);
            done = RunOperation(e, list, op);
        }
        EXPECT_FALSE(done) << OpName(op);
        EXPECT_TRUE(
            std::equal(list.words().begin(), list.words().end(), words.begin(), words.end()))
            << OpName(op);
        EXPECT_EQ(fw.warnings.size(), 1u) << OpName(op);
        EXPECT_TRUE(fw.idle()) << OpName(op);
        EXPECT_EQ(fw.progressPos, 0) << OpName(op);
    }
}

TEST(OutOfMemory, EveryOperationKeepsTheList) {
    EveryOperationRefused(GeneratedList(u"ABCDEFGHIJ", 6, false), kLarge);
}

// The window repaints as an operation starts; when that runs out of memory,
// the operation ends with the out-of-memory message before it touches the
// list, on one thread and on the workers.
TEST(OutOfMemory, AWindowThatCannotRepaintEndsTheOperationCleanly) {
    const EntryList input = GeneratedList(u"ABCDEFGHIJ", 6, false);
    for (const int workers : {1, 4}) {
        ParallelSettings settings;
        settings.workers(workers);
        settings.threshold(1000);
        auto check = [&](const char* name, auto&& run) {
            ScriptedWindow fw;
            fw.recordLog = false;
            fw.source = u"ABCDEFGHIJ";
            fw.downButton = 6;
            bool pumped = false;
            fw.onPump = [&] {
                if (!std::exchange(pumped, true)) throw std::bad_alloc();
            };
            Engine e(fw);
            SetState(e, name == std::string_view(OpName(Op::NoMatch)) ? u"ABCDEF" : u"ABCDEFGHIJ",
                     6);
            EXPECT_FALSE(run(e)) << name << " on " << workers;
            EXPECT_EQ(fw.warnings.size(), 1u) << name << " on " << workers;
            EXPECT_TRUE(fw.idle()) << name << " on " << workers;
            EXPECT_EQ(fw.progressPos, 0) << name << " on " << workers;
        };
        check("generation",
              [](Engine& e) { return e.MakePermutations(false) || !e.PList.empty(); });
        for (Op op : kAllOps) {
            EntryList list = input;
            check(OpName(op), [&](Engine& e) { return RunOperation(e, list, op); });
            EXPECT_TRUE(list.sharesStorageWith(input)) << OpName(op) << " on " << workers;
        }
    }
}

// The same on the parallel path, where the buffers are made by the calling
// thread before the workers start. Its buffers can be small (a filter's mark
// per entry, a result of few entries), so allocations fail from 16 KB on.
TEST(OutOfMemory, TheParallelPathStopsCleanlyToo) {
    constexpr std::size_t kSmall = 16 << 10;
    ParallelSettings settings;
    settings.workers(4);
    settings.threshold(1000);
    settings.taskSize(256);
    {
        ScriptedWindow fw;
        fw.recordLog = false;
        fw.source = u"ABCDEFGHIJ";
        fw.downButton = 6;
        Engine e(fw);
        FailLargeAllocations fail(kSmall);
        EXPECT_FALSE(e.MakePermutations(false));
        EXPECT_EQ(fw.warnings.size(), 1u);
        EXPECT_TRUE(fw.idle());
        EXPECT_TRUE(e.PList.empty());
    }
    const EntryList generated = GeneratedList(u"ABCDEFGHIJ", 6, false);
    // Out of order, so that sorting has work too.
    std::vector<EntryWord> words(generated.words().begin(), generated.words().end());
    std::shuffle(words.begin(), words.end(), std::mt19937(5));
    EveryOperationRefused(EntryList(generated.alphabetPtr(), words), kSmall);
}

// Sorting and single-ising make room in the workers as well: memory running
// out there ends the step in the same order. (One entry is shorter than the
// rest: single-ising of lists of one length makes all its room beforehand.)
TEST(OutOfMemory, AWorkerThatRunsOutEndsTheStepInOrder) {
    NARABIO_NEEDS_THREADS("a worker thread runs out");
    ParallelSettings settings;
    settings.workers(4);
    settings.threshold(1000);
    settings.taskSize(256);
    ScriptedWindow gen;
    gen.recordLog = false;
    gen.source = u"ABCDEFGH";
    gen.downButton = 6;
    Engine g(gen);
    ASSERT_TRUE(g.MakePermutations(false));
    std::vector<EntryWord> shuffled(g.PList.words().begin(), g.PList.words().end());
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    shuffled[0] = kernels::Truncate(shuffled[0], 5);
    const EntryList input(g.PList.alphabetPtr(), shuffled);
    for (Op op : {Op::Sort, Op::Single}) {
        ScriptedWindow fw;
        fw.recordLog = false;
        Engine e(fw);
        SetState(e, u"ABCDEFGH", 6);
        EntryList list = input;
        bool done = true;
        {
            FailOnWorkers fail;
            done = RunOperation(e, list, op);
        }
        EXPECT_FALSE(done) << OpName(op);
        EXPECT_TRUE(list.sharesStorageWith(input)) << OpName(op);
        EXPECT_EQ(fw.warnings.size(), 1u) << OpName(op);
        EXPECT_TRUE(fw.questions.empty()) << OpName(op);
        EXPECT_TRUE(fw.idle()) << OpName(op);
        EXPECT_EQ(fw.progressPos, 0) << OpName(op);
    }
}

}  // namespace
}  // namespace narabio::testing
