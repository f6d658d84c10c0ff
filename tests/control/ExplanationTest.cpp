// The explanation of the history: each paragraph checked against counts
// worked out here by other means (formulas, Burnside's lemma over the
// arrangements of the source), and the entries behind an entry.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlTest.h"
#include "control/Explanation.h"

namespace narabio::testing {
namespace {

// Exact up to 20!, the largest factorial that 64 bits hold; the largest needed here is 10! =
// 3,628,800. An argument of 0 ends the recursion with 1, which Choose relies on when k is 0 or
// equals n.
std::uint64_t Factorial(int n) { return n <= 1 ? 1 : n * Factorial(n - 1); }
// Needs 0 <= k <= n: a negative n - k would go through Factorial as 1 and give a wrong count
// without any error. Choose(4, 2) is 24 / (2 * 2) = 6.
std::uint64_t Choose(int n, int k) { return Factorial(n) / (Factorial(k) * Factorial(n - k)); }

// Different arrangements of all the source's letters up to rotation (and
// turning over): Burnside's lemma, the average number of arrangements that
// each symmetry of the circle leaves as they are.
std::uint64_t Burnside(std::u16string letters, bool turnOver) {
    // next_permutation stops after the largest order, so the loop must start from the smallest or
    // it would miss arrangements. It also visits equal letters' arrangements once only: 12 for
    // AABC, not 24. The string is taken by value, so sorting leaves the caller's source alone.
    std::sort(letters.begin(), letters.end());
    const int n = static_cast<int>(letters.size());
    std::uint64_t fixed = 0;
    do {
        // One t stands for two symmetries: the rotation by t places and the reflection that sends
        // position i to t - i. The n values of t therefore cover n rotations and n reflections.
        for (int t = 0; t < n; ++t) {
            bool rotation = true;
            bool mirror = true;
            for (int i = 0; i < n; ++i) {
                rotation = rotation && letters[i] == letters[(i + t) % n];
                // t - i can be negative, and % keeps the sign in C++, so n is added before the
                // second %. With n = 4, t = 0 and i = 1 the index is -1 + 4 = 3.
                mirror = mirror && letters[i] == letters[((t - i) % n + n) % n];
            }
            // The bools add as 0 or 1, so one t can contribute 2 when the arrangement survives
            // both the rotation and the reflection.
            fixed += rotation + (turnOver && mirror);
        }
    } while (std::next_permutation(letters.begin(), letters.end()));
    // The division is by the number of symmetries and leaves no remainder. For ABCD only the
    // rotation by 0 fixes anything, so fixed is 24, giving 24 / 4 = 6 circles or 24 / 8 = 3
    // necklaces. The letters must not be empty, as n is a divisor.
    return fixed / static_cast<std::uint64_t>(turnOver ? 2 * n : n);
}

// Permutations of five pairs of equal letters (each position told apart) in
// which no pair stands together: inclusion and exclusion over the pairs.
std::uint64_t PairsApart() {
    std::int64_t sum = 0;
    for (int k = 0; k <= 5; ++k) {
        // Choose k of the five pairs and glue each into a block: two inner orders per block and 10
        // - k things to arrange. The signed sum runs 3,628,800 - 3,628,800 + 1,612,800 - 403,200 +
        // 57,600 - 3,840 = 1,263,360.
        const auto term = static_cast<std::int64_t>(Choose(5, k) * (1u << k) * Factorial(10 - k));
        sum += k % 2 ? -term : term;
    }
    return static_cast<std::uint64_t>(sum);
}

// Derangements of ten different letters.
std::uint64_t Derangements(int n) {
    // Uses D(n) = n * D(n - 1) + (-1)^n, starting from D(0) = 1: 0, 1, 2, 9 for n = 1 to 4. The -1
    // is converted to unsigned, and the wrapped addition still gives the right result.
    return n == 0 ? 1 : n * Derangements(n - 1) + (n % 2 ? -1 : 1);
}

// A session whose history is explained.
struct Explained {
    Session s;

    Explained(std::u16string_view letter, int count, bool repetition,
              const std::vector<Control>& then) {
        s.generate(letter, count, repetition);
        for (Control c : then) s.click(c);
        // The generation is entry 0 of the history and each recorded step adds one, so the index
        // must equal the number of steps. A click that did nothing would shift the paragraphs that
        // the tests look up by number.
        EXPECT_EQ(s.listPt(), static_cast<int>(then.size())) << "a step did not run";
    }
    // Reads the history at the moment of the call, so a test can click further, as FollowUndo
    // does, and then ask again.
    ExplainedHistory history() const { return ReadHistory(s.commands, s.engine); }
};

// One history and what is expected of a single paragraph in it. The steps run in order after the
// generation.
struct Case {
    const char* name;
    std::u16string letter;
    int count;
    bool repetition;
    std::vector<Control> steps;
    // 0 is the generation and k is the k-th step, for the history and for the texts alike.
    int line;                             // the paragraph looked at
    // The length of the list, not the number of different entries: a circular step on ABCD still
    // has 24 here, though only 6 differ.
    std::uint64_t entries;                // the count of that line, worked out independently
    std::vector<std::u16string> says;     // what the paragraph says
    std::vector<std::u16string> saysNot;  // and does not
};

// googletest finds this overload by argument type and prints the name in a failure instead of the
// raw bytes of the case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Paragraphs : public ::testing::TestWithParam<Case> {};

TEST_P(Paragraphs, SayWhatTheCountsAre) {
    const Case& c = GetParam();
    Explained e(c.letter, c.count, c.repetition, c.steps);
    const std::vector<std::u16string> text = Explain(e.history());
    // One paragraph per step and one for the generation. This is an ASSERT because c.line indexes
    // the texts below.
    ASSERT_EQ(text.size(), c.steps.size() + 1);
    // Ties the real list to the independent count, so a paragraph cannot pass by agreeing with a
    // list that is itself wrong.
    EXPECT_EQ(e.s.commands.history()[c.line].entries.size(), c.entries);
    const std::u16string& p = text[static_cast<std::size_t>(c.line)];
    for (const std::u16string& part : c.says) {
        EXPECT_NE(p.find(part), std::u16string::npos) << Utf8(part) << "\n in: " << Utf8(p);
    }
    // Mostly used to show that no formula is claimed where none applies, as after a filter between
    // the circular step and the removal of duplicates.
    for (const std::u16string& part : c.saysNot) {
        EXPECT_EQ(p.find(part), std::u16string::npos) << Utf8(part) << "\n in: " << Utf8(p);
    }
}

using C = Control;
const std::u16string kAABBCC = u"AABBCC";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Paragraphs, ::testing::Values(
    Case{"ABCD_Permutations", u"ABCD", 4, false, {}, 0, 24,
         {u"順列（24 件）：₄P₄ = 4 × 3 × 2 × 1 = 24。"}, {u"同じ文字"}},
    Case{"ABCD_WithRepetition", u"ABCD", 4, true, {}, 0, 256, {u"4⁴ = 256。"}, {}},
    Case{"ABC_Count2", u"ABC", 2, false, {}, 0, 6, {u"₃P₂ = 3 × 2 = 6。"}, {}},
    Case{"ABCD_Combination", u"ABCD", 4, false, {C::sbcom}, 1, 24,
         {u"件数は 24 のまま", u"異なる表記は 24 → 1 通り"}, {}},
    Case{"ABCD_CombinationSingle", u"ABCD", 4, false, {C::sbcom, C::sbOne}, 2, Choose(4, 4),
         {u"24 → 1: 24 個ずつ同じ (24 ÷ 24 = 1)", u"組合せの式 ₄C₄ = ₄P₄ ÷ 4! = 1 と一致します。"}, {}},
    Case{"ABCD_Count2_CombinationSingle", u"ABCD", 2, false, {C::sbcom, C::sbOne}, 2, Choose(4, 2),
         {u"12 → 6: 2 個ずつ同じ (12 ÷ 2 = 6)", u"₄C₂ = ₄P₂ ÷ 2! = 6 と一致"}, {}},
    Case{"ABCD_Circular", u"ABCD", 4, false, {C::sbCir}, 1, 24,
         {u"円に並べて回すと重なる", u"異なる表記は 24 → 6 通り"}, {}},
    Case{"ABCD_CircularSingle", u"ABCD", 4, false, {C::sbCir, C::sbOne}, 2, Burnside(u"ABCD", false),
         {u"24 → 6: 4 個ずつ同じ (24 ÷ 4 = 6)", u"円順列の式 (4−1)! = 6 と一致します。"}, {}},
    Case{"ABCD_SortedCircularSingle", u"ABCD", 4, false, {C::sbDIC, C::sbCir, C::sbDIC, C::sbOne}, 4, 6,
         {u"24 → 6: 4 個ずつ同じ", u"(4−1)! = 6 と一致"}, {}},
    Case{"ABCD_NecklaceSingle", u"ABCD", 4, false, {C::sbJuz, C::sbOne}, 2, Burnside(u"ABCD", true),
         {u"24 → 3: 8 個ずつ同じ (24 ÷ 8 = 3)", u"数珠順列の式 (4−1)!/2 = 3 と一致します。"}, {}},
    Case{"ABCD_MaskSingle", u"ABCD", 4, false, {C::sbFuk, C::sbOne}, 2, 1,
         {u"24 → 1: 24 個ずつ同じ (24 ÷ 24 = 1)"}, {u"の式"}},
    Case{"AABC_MaskedCombination", u"AABC", 4, false, {C::sbFuk, C::sbcom}, 2, 24,
         {u"数字の個数だけの模様", u"異なる表記は " + GroupedNumber(Choose(4, 2)) + u" → 1 通り"},
         {u"小さい順に並べ替えた"}},
    Case{"ABCD_Mask", u"ABCD", 4, false, {C::sbFuk}, 1, 24, {u"模様", u"異なる表記は 24 → 1 通り"}, {}},
    Case{"ABCD_Sort", u"ABCD", 4, false, {C::sbDIC}, 1, 24, {u"並び順だけを辞書順に変えました。"}, {}},
    Case{"ABCD_SingleOfDifferent", u"ABCD", 4, false, {C::sbOne}, 1, 24,
         {u"24 → 24: 同じデータはなし"}, {u"の式"}},
    Case{"ABCD_CircularFilterSingle", u"ABCD", 4, false, {C::sbCir, C::sbAdj, C::sbOne}, 3, 6,
         {u"24 → 6: 4 個ずつ同じ"}, {u"の式"}},
    Case{"AABC_Generation", u"AABC", 4, false, {}, 0, 24,
         {u"A が 2 個", u"異なる並びは 24 → 12: 2 個ずつ同じ (24 ÷ 2 = 12)",
          u"同じものを含む順列の式 4!/2! = 12 と一致します。"}, {}},
    Case{"AABC_Count2_Generation", u"AABC", 2, false, {}, 0, 12,
         {u"12 → 7: 2 個の組が 5, 1 個の組が 2"}, {u"の式"}},
    Case{"AABC_CircularSingle", u"AABC", 4, false, {C::sbCir, C::sbOne}, 2, Burnside(u"AABC", false),
         {u"24 → 3: 8 個ずつ同じ (24 ÷ 8 = 3)", u"円順列の式では (4−1)! = 6 ですが、実際は 3 通りです。",
          u"（A が 2 個）", u"4 個ずつにならない組: AABC- (8 個), AACB- (8 個), ABAC- (8 個)。"}, {}},
    Case{"ABCDEF_NecklaceSingle", u"ABCDEF", 6, false, {C::sbJuz, C::sbOne}, 2, Burnside(u"ABCDEF", true),
         {u"720 → 60: 12 個ずつ同じ (720 ÷ 12 = 60)", u"数珠順列の式 (6−1)!/2 = 60 と一致します。"}, {}},
    Case{"AABBCC_NecklaceSingle", kAABBCC, 6, false, {C::sbJuz, C::sbOne}, 2, Burnside(kAABBCC, true),
         {u"720 → 11: ", u"数珠順列の式では (6−1)!/2 = 60 ですが、実際は 11 通りです。",
          u"12 個ずつにならない組: AABBCC- ("}, {}},
    Case{"AABBCC_CircularSingle", kAABBCC, 6, false, {C::sbCir, C::sbOne}, 2, Burnside(kAABBCC, false),
         {u"720 → 16: ", u"実際は 16 通り"}, {}},
    Case{"AAB_Combination", u"AAB", 3, false, {C::sbcom, C::sbOne}, 2, 1,
         {u"6 → 1: 6 個ずつ同じ (6 ÷ 6 = 1)", u"組合せの式 ₃C₃ = ₃P₃ ÷ 3! = 1 と一致します。"}, {}},
    Case{"AAB_Count2_Combination", u"AAB", 2, false, {C::sbcom, C::sbOne}, 2, 2,
         {u"6 → 2: 4 個の組が 1, 2 個の組が 1", u"組合せの式では ₃C₂ = ₃P₂ ÷ 2! = 3 ですが、実際は 2 通りです。",
          u"2 個ずつにならない組: AB (4 個)。"}, {}},
    Case{"ABC_Count2_RepeatedCombination", u"ABC", 2, true, {C::sbcom, C::sbOne}, 2, Choose(4, 2),
         {u"9 → 6: 2 個の組が 3, 1 個の組が 3", u"重複組合せの式 ₃H₂ = ₄C₂ = 6 と一致します。"}, {}},
    Case{"ABCDEFGHIJ_NoMatch", u"ABCDEFGHIJ", 10, false, {C::sbNon}, 1, Derangements(10),
         {u"条件「どの位置でも元の文字列と同じ文字にならない」", u"残り 1,334,961, 除いた 2,293,839 (3,628,800 件のうち)"}, {}},
    Case{"ABCDEFGHIJ_AllLetters", u"ABCDEFGHIJ", 10, false, {C::sbAll}, 1, Factorial(10),
         {u"残り 3,628,800, 除いた 0 (3,628,800 件のうち)"}, {}},
    Case{"AABBCCDDEE_Adjacent", u"AABBCCDDEE", 10, false, {C::sbAdj}, 1, Factorial(5) * 32,
         {u"同じ文字がすべて隣り合っている", u"残り 3,840, 除いた 3,624,960"}, {}},
    Case{"AABBCCDDEE_Apart", u"AABBCCDDEE", 10, false, {C::sbawy}, 1, PairsApart(),
         {u"同じ文字が隣り合っていない", u"除いた " + GroupedNumber(Factorial(10) - PairsApart())}, {}},
    Case{"AABBCCDDEE_Generation", u"AABBCCDDEE", 10, false, {}, 0, Factorial(10),
         {u"3,628,800 → 113,400: 32 個ずつ同じ", u"10!/(2!2!2!2!2!) = 113,400 と一致します。"}, {}}
), CaseName());
// clang-format on

TEST(Explanation, GiveTheGroupsAsNotCountedForLongLists) {
    Explained e(u"ABCD", 4, false, {C::sbCir, C::sbOne});
    // The limit of 10 is below the 24 entries, so the branch for long lists is reached without
    // building one.
    const std::vector<std::u16string> text = Explain(e.history(), 10);
    const std::u16string notCounted = u"は数えていません（10,000,000 件を超えるため）。";
    EXPECT_NE(text[1].find(u"異なる表記の数" + notCounted), std::u16string::npos) << Utf8(text[1]);
    EXPECT_NE(text[2].find(u"24 → 6: 同じデータの組の大きさ" + notCounted), std::u16string::npos)
        << Utf8(text[2]);
    // The formula is still measured against the true count.
    EXPECT_NE(text[2].find(u"(4−1)! = 6 と一致"), std::u16string::npos) << Utf8(text[2]);
}

TEST(Explanation, StopWhenCancelled) {
    Explained e(u"AABC", 4, false, {C::sbCir, C::sbOne});
    // Set before the call, so the outcome does not depend on the timing of a second thread. The
    // same step is then explained with a null flag, which leaves the flag as the only difference.
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(ExplainStep(e.history(), 2, &cancel).has_value());
    EXPECT_TRUE(ExplainStep(e.history(), 2, nullptr).has_value());
}

TEST(Explanation, FollowUndo) {
    Explained e(u"ABCD", 4, false, {C::sbCir, C::sbOne});
    e.s.click(C::sbUndo);
    // The generation and the circular step remain; the paragraph of the undone third entry must be
    // gone.
    EXPECT_EQ(Explain(e.history()).size(), 2u);
}

// The entries behind an entry.
TEST(Origins, OfACircularEntryAreItsRotations) {
    Explained e(u"ABCD", 4, false, {C::sbCir, C::sbOne});
    // Step 2 only drops duplicates and leaves the texts as they are, so the search goes back past
    // it to step 1, which rewrote them, and looks in the list before that.
    const EntryOrigins o = OriginsOf(e.history(), 2, u"ABCD-");
    EXPECT_EQ(o.rewrite, 1);
    EXPECT_EQ(o.total, 4u);
    EXPECT_EQ(o.texts, (std::vector<std::u16string>{u"ABCD", u"BCDA", u"CDAB", u"DABC"}));
    const std::u16string text = DescribeOrigins(e.history(), 2, u"ABCD-", o);
    EXPECT_NE(text.find(u"円順列化の前の一覧で、これになったデータは 4 件"), std::u16string::npos)
        << Utf8(text);
    EXPECT_NE(text.find(u"ABCD (1 行目), BCDA (10 行目)"), std::u16string::npos) << Utf8(text);
}

TEST(Origins, ComeFromTheLastRewrite) {
    // After masking, the list before it is the circular one.
    Explained e(u"AABC", 4, false, {C::sbCir, C::sbOne, C::sbFuk, C::sbOne});
    // The hyphen is masked like any other character, hence five digits for four letters. AABC- and
    // AACB- both become 00123, while ABAC- becomes 01023 and must not appear.
    const EntryOrigins o = OriginsOf(e.history(), 4, u"00123");
    EXPECT_EQ(o.rewrite, 3);
    EXPECT_EQ(o.texts, (std::vector<std::u16string>{u"AABC-", u"AACB-"}));
}

TEST(Origins, WithoutARewriteAreTheEqualGeneratedEntries) {
    Explained e(u"AAB", 3, false, {C::sbOne});
    const EntryOrigins o = OriginsOf(e.history(), 1, u"AAB");
    EXPECT_EQ(o.rewrite, -1);
    // Positions count from 0, whereas the rows in the described text count from 1. The generated
    // list is AAB, ABA, AAB, ABA, BAA, BAA.
    EXPECT_EQ(o.at, (std::vector<std::size_t>{0, 2}));
    EXPECT_NE(DescribeOrigins(e.history(), 1, u"AAB", o).find(u"生成した一覧の同じデータは 2 件"),
              std::u16string::npos);
}

TEST(Origins, ShowAtMostTheLimitWithTheTotal) {
    Explained e(u"ABCDEFG", 7, false, {C::sbcom, C::sbOne});
    const EntryOrigins o = OriginsOf(e.history(), 2, u"ABCDEFG");
    // Every one of the 5,040 permutations sorts to ABCDEFG, so the total has to keep counting
    // after the texts have reached their limit.
    EXPECT_EQ(o.total, Factorial(7));
    EXPECT_EQ(o.texts.size(), kMaxOriginsShown);
    EXPECT_NE(
        DescribeOrigins(e.history(), 2, u"ABCDEFG", o).find(u"5,040 件（はじめの 200 件を表示）"),
        std::u16string::npos);
}

TEST(Origins, AreRefusedForLongListsAndMissingForStrangers) {
    Explained e(u"ABCD", 4, false, {C::sbCir, C::sbOne});
    // The last two arguments are the number of texts to show and the longest list to search; 24
    // entries exceed 10.
    const EntryOrigins refused = OriginsOf(e.history(), 2, u"ABCD-", 200, 10);
    EXPECT_TRUE(refused.refused);
    EXPECT_NE(DescribeOrigins(e.history(), 2, u"ABCD-", refused).find(u"探しません"),
              std::u16string::npos);
    EXPECT_EQ(OriginsOf(e.history(), 2, u"XYZ").total, 0u);
    // A rotation of a real entry is still a stranger: the circular step writes that circle as
    // ABCD-, so BCDA- is never in the list.
    EXPECT_EQ(OriginsOf(e.history(), 2, u"BCDA-").total, 0u);
}

}  // namespace
}  // namespace narabio::testing
