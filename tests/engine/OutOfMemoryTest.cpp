// Memory running out in the middle of an operation: the big buffers of the
// operation fail to allocate, the operation reports it and leaves the list as
// it was, and the window is idle again.

#include <gtest/gtest.h>

#include "Allocations.h"
#include "EngineTest.h"

namespace narabio::testing {
namespace {

// Large allocations fail while this lives.
struct FailLargeAllocations {
    explicit FailLargeAllocations(std::size_t bytes) { allocations::FailFrom(bytes); }
    ~FailLargeAllocations() { allocations::FailFrom(0); }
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

}  // namespace
}  // namespace narabio::testing
