// Memory running out in the middle of an operation: the big buffers of the
// operation fail to allocate, the operation reports it and leaves the list as
// it was, and the window is idle again.

#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "EngineTest.h"

namespace {
// Allocations of at least this many bytes fail; 0: none fail.
std::size_t gFailFrom = 0;
}  // namespace

void* operator new(std::size_t n) {
    if (gFailFrom != 0 && n >= gFailFrom) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The replaced operator new takes its memory from malloc, so free is right.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace narabio::testing {
namespace {

// Large allocations fail while this lives.
struct FailLargeAllocations {
    explicit FailLargeAllocations(std::size_t bytes) { gFailFrom = bytes; }
    ~FailLargeAllocations() { gFailFrom = 0; }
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
