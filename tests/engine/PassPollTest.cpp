// F1 in the passes that follow an operation's entry loop: sorting, hashing,
// bucketing, compacting and the final comparison poll as they go. OK at any
// of those polls leaves the list exactly as it was and the operation returns
// false; Cancel lets it finish with the right result.

#include <algorithm>
#include <random>
#include <unordered_set>

#include <gtest/gtest.h>

#include "EngineTest.h"

namespace narabio::testing {
namespace {

std::vector<EntryWord> Words(const EntryList& list) {
    return {list.words().begin(), list.words().end()};
}

// ---- the inputs: each reaches other later passes ----

// ABCDEFGH, count 8: 40,320 different entries in ascending order.
EntryList Ascending() { return GeneratedList(u"ABCDEFGH", 8, false); }

EntryList Descending() { return Reversed(Ascending()); }

EntryList Shuffled() {
    const EntryList list = Ascending();
    std::vector<EntryWord> w = Words(list);
    std::shuffle(w.begin(), w.end(), std::mt19937_64(8));
    return EntryList(list.alphabetPtr(), w);
}

// 5,040 circular classes among 40,320 entries, in generation order.
EntryList Circular() { return Rewritten(Ascending(), Op::Circular, u"ABCDEFGH", 8); }

// Sorted, every entry eight times.
EntryList SortedCircular() { return Rewritten(Circular(), Op::Sort, u"ABCDEFGH", 8); }

// ABCDEFGHI, count 9, backwards: 362,880 different entries, more than the one
// small set takes, so single-ising goes on by buckets.
EntryList ManyDifferent() { return Reversed(GeneratedList(u"ABCDEFGHI", 9, false)); }

// Rewrites that give back what they were given compare all the way through;
// the second list differs only in its last entry.
EntryList Combined() {
    return Rewritten(GeneratedList(u"ABCDEF", 6, true), Op::Combination, u"ABCDEF", 6);
}
EntryList CombinedButTheLast() {
    const EntryList list = Combined();
    std::vector<EntryWord> w = Words(list);
    w.back() = EncodeEntry(list.alphabet(), u"FEDCBA");
    return EntryList(list.alphabetPtr(), w);
}
EntryList Masked() { return Rewritten(GeneratedList(u"ABCDEF", 6, true), Op::Mask, u"ABCDEF", 6); }

struct Case {
    const char* name;
    Op op;
    std::u16string letter;
    int useno;
    EntryList (*input)();
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// What the operation must give, worked out apart from the engine.
std::vector<EntryWord> Expected(const Case& c, const EntryList& input) {
    std::vector<EntryWord> w = Words(input);
    if (c.op == Op::Sort) {
        std::sort(w.begin(), w.end());
    } else if (c.op == Op::Single) {
        std::unordered_set<EntryWord> seen;
        std::vector<EntryWord> kept;
        for (EntryWord x : w) {
            if (seen.insert(x).second) kept.push_back(x);
        }
        w = kept;
    } else if (c.input == &CombinedButTheLast) {
        w.back() = EncodeEntry(input.alphabet(), u"ABCDEF");
    }  // the other rewrites here map their lists onto themselves
    return w;
}

struct Outcome {
    ScriptedWindow fw;
    Engine e{fw};
    EntryList list;
    bool done = false;

    Outcome(const Case& c, const EntryList& input, std::set<std::int64_t> presses,
            std::deque<bool> answers = {}, std::uint32_t quiet = 0) {
        fw.recordLog = false;
        fw.quiet = quiet;
        fw.pressBeforePoll = std::move(presses);
        fw.answers = std::move(answers);
        SetState(e, c.letter, c.useno);
        list = input;
        done = RunOperation(e, list, c.op);
    }
};

// Up to `count` reads spread evenly over first..last, both included.
std::vector<std::int64_t> Picks(std::int64_t first, std::int64_t last, std::int64_t count) {
    std::vector<std::int64_t> v;
    const std::int64_t span = last - first;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t p = first + (count == 1 ? 0 : span * i / (count - 1));
        if (v.empty() || v.back() != p) v.push_back(p);
    }
    return v;
}

class LaterPassPoll : public ::testing::TestWithParam<Case> {};

TEST_P(LaterPassPoll, OkAtALaterPollLeavesTheListAsItWas) {
    const Case& c = GetParam();
    const EntryList input = c.input();
    const auto entryPolls = static_cast<std::int64_t>(input.size());
    const Outcome plain(c, input, {});
    ASSERT_TRUE(plain.done);
    ASSERT_EQ(Words(plain.list), Expected(c, input));
    // One poll per entry first, then the polls of the later passes.
    ASSERT_GT(plain.fw.polls, entryPolls) << "the later passes do not poll";

    for (std::int64_t k : Picks(entryPolls + 1, plain.fw.polls, 40)) {
        SCOPED_TRACE("OK at poll " + std::to_string(k) + " of " + std::to_string(plain.fw.polls));
        const Outcome r(c, input, {k});
        EXPECT_FALSE(r.done);
        EXPECT_TRUE(r.list.sharesStorageWith(input)) << "the list was replaced";
        EXPECT_EQ(Words(r.list), Words(input));
        EXPECT_EQ(r.fw.polls, k) << "no poll after the confirmed one";
        EXPECT_EQ(r.fw.questions, Strings{u"中断します"});
        EXPECT_TRUE(r.fw.idle());
        EXPECT_EQ(r.fw.progressPos, 0);
    }
}

TEST_P(LaterPassPoll, CancelAtLaterPollsFinishesWithTheRightResult) {
    const Case& c = GetParam();
    const EntryList input = c.input();
    const auto entryPolls = static_cast<std::int64_t>(input.size());
    const Outcome plain(c, input, {});
    ASSERT_TRUE(plain.done);
    const std::vector<std::int64_t> picks = Picks(entryPolls + 1, plain.fw.polls, 5);
    const std::set<std::int64_t> presses(picks.begin(), picks.end());
    const Outcome r(c, input, presses, std::deque<bool>(presses.size(), false));
    EXPECT_TRUE(r.done);
    EXPECT_EQ(Words(r.list), Expected(c, input));
    EXPECT_EQ(r.fw.questions.size(), presses.size());
    EXPECT_EQ(r.fw.polls, plain.fw.polls);
    EXPECT_TRUE(r.fw.idle());
}

// The window promises quiet reads for the next 1023 polls, as the program's
// window does. A poll of a later pass stands for a block of entries, so the
// promise does not thin out the reads of the later passes: the latch is read
// as often per entry of work as in the entry loop, and a press there is
// still answered before the operation ends.
TEST_P(LaterPassPoll, QuietPollsDoNotThinOutTheLaterPasses) {
    const Case& c = GetParam();
    const EntryList input = c.input();
    const auto entryPolls = static_cast<std::int64_t>(input.size());
    const std::int64_t loopReads = (entryPolls + 1023) / 1024;
    const Outcome plain(c, input, {});
    const Outcome quiet(c, input, {}, {}, 1023);
    ASSERT_TRUE(quiet.done);
    EXPECT_EQ(quiet.fw.polls - loopReads, plain.fw.polls - entryPolls);

    const Outcome pressed(c, input, {quiet.fw.polls}, {}, 1023);
    EXPECT_FALSE(pressed.done);
    EXPECT_TRUE(pressed.list.sharesStorageWith(input));
    EXPECT_EQ(pressed.fw.questions.size(), 1u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, LaterPassPoll,
    ::testing::Values(
        Case{"SortInOrderCheckAndComparison", Op::Sort, u"ABCDEFGH", 8, &Ascending},
        Case{"SortReversal", Op::Sort, u"ABCDEFGH", 8, &Descending},
        Case{"SortRadixPasses", Op::Sort, u"ABCDEFGH", 8, &Shuffled},
        Case{"SortCircularList", Op::Sort, u"ABCDEFGH", 8, &Circular},
        Case{"SingleRunsOfASortedList", Op::Single, u"ABCDEFGH", 8, &SortedCircular},
        Case{"SingleHashingAndCompacting", Op::Single, u"ABCDEFGH", 8, &Circular},
        Case{"SingleWithoutRepeats", Op::Single, u"ABCDEFGH", 8, &Shuffled},
        Case{"SingleBuckets", Op::Single, u"ABCDEFGHI", 9, &ManyDifferent},
        Case{"CombinationComparison", Op::Combination, u"ABCDEF", 6, &Combined},
        Case{"CombinationLastEntryDiffers", Op::Combination, u"ABCDEF", 6, &CombinedButTheLast},
        Case{"MaskComparison", Op::Mask, u"ABCDEF", 6, &Masked}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace narabio::testing
