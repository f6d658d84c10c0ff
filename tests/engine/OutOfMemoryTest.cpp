// Memory running out in the middle of an operation: the big buffers of the
// operation fail to allocate, the operation reports it and leaves the list as
// it was, and the window is idle again.

#include <random>

#include <gtest/gtest.h>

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

TEST(OutOfMemory, EveryOperationKeepsTheList) {
    ScriptedWindow gen(u"ABCDEFGHIJ", 6);
    gen.recordLog = false;
    Engine g(gen);
    ASSERT_TRUE(g.MakePermutations(false));
    const EntryList original = g.PList;
    const std::vector<EntryWord> words(original.words().begin(), original.words().end());

    for (Op op : kAllOps) {
        ScriptedWindow fw;
        fw.recordLog = false;
        Engine e(fw);
        // The no-match filter needs as many letters as the count.
        SetState(e, op == Op::NoMatch ? u"ABCDEF" : u"ABCDEFGHIJ", 6);
        EntryList list = original;
        bool done = true;
        {
            FailLargeAllocations fail(kLarge);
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
    ScriptedWindow gen;
    gen.recordLog = false;
    gen.source = u"ABCDEFGHIJ";
    gen.downButton = 6;
    Engine g(gen);
    ASSERT_TRUE(g.MakePermutations(false));
    // Out of order, so that sorting has work too.
    std::vector<EntryWord> words(g.PList.words().begin(), g.PList.words().end());
    std::shuffle(words.begin(), words.end(), std::mt19937(5));
    const EntryList input(g.PList.alphabetPtr(), words);
    for (Op op : kAllOps) {
        ScriptedWindow fw;
        fw.recordLog = false;
        Engine e(fw);
        SetState(e, op == Op::NoMatch ? u"ABCDEF" : u"ABCDEFGHIJ", 6);
        EntryList list = input;
        bool done = true;
        {
            FailLargeAllocations fail(kSmall);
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

// Sorting and single-ising make room in the workers as well: memory running
// out there ends the step in the same order. (One entry is shorter than the
// rest: single-ising of lists of one length makes all its room beforehand.)
TEST(OutOfMemory, AWorkerThatRunsOutEndsTheStepInOrder) {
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
