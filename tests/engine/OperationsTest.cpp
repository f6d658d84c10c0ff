// The list operations on worked examples and edge cases, each checked against
// the expected list and against the reference, plus the shape of the frame
// (step word, progress maximum and positions, one poll per entry).

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "EngineTest.h"

namespace narabio::testing {
namespace {

// Entries of a generation, made by the reference.
Strings Generated(std::u16string_view letter, int count, bool rep) {
    // ReferenceEngine takes its letters and count from the scripted window, so both are handed
    // over before MakePermutations runs. The generated lists therefore do not depend on the Engine
    // under test.
    ScriptedWindow fw(std::u16string(letter), count);
    fw.recordLog = false;
    reference::ReferenceEngine r(fw);
    r.MakePermutations(rep);
    return r.PList;
}

// One row drives two runs, the Engine's and the reference's, and both must arrive at the same
// expected texts. A failure in only one of them shows which side departs from the row.
struct OpCase {
    const char* name;
    Op op;
    std::u16string letter;
    // The NoMatch rows give a count equal to the number of letters, since FilterNoMatch returns
    // false for a list whose count differs from it.
    int useno;
    // This decides how digits are read. Combination over AB with false drops them as foreign
    // units, so "B0A-" becomes "AB", while with true it sorts them, so "0120" becomes "0012". The
    // Adjacent and Apart rows on digit entries leave it false and still compare the digits with
    // each other.
    bool masked;
    Strings input;
    // A rewrite gives one text per input in the same order, even an empty one: over AB, "9-"
    // becomes "" and stays in the list. A filter may leave nothing: for AAB two places must not
    // hold A and there is one B to fill them, so NoMatch keeps no entry.
    Strings expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OpCase. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }

// The fixture holds no state. Every row builds its own windows and engines, so rows can run alone
// or in any order.
class OperationTest : public ::testing::TestWithParam<OpCase> {};

TEST_P(OperationTest, GivesTheExpectedList) {
    const OpCase& c = GetParam();
    ScriptedWindow fw;
    Engine e(fw);
    SetState(e, c.letter, c.useno, c.masked);
    EntryList list = MakeList(c.letter, c.input);
    // True means the operation ran to its end. No F1 press is scripted here, so false could not
    // come from an answered question.
    EXPECT_TRUE(RunOperation(e, list, c.op));
    EXPECT_EQ(list.entries(), c.expected) << Show(list.entries());
    EXPECT_TRUE(fw.idle());

    // The reference gets a window of its own, so nothing the first run left behind can reach it.
    ScriptedWindow rw;
    reference::ReferenceEngine r(rw);
    SetState(r, c.letter, c.useno, c.masked);
    // The parameter is const and shared by the whole test, while the operation changes its list in
    // place, so it works on a copy.
    reference::List rl = c.input;
    EXPECT_TRUE(RunOperation(r, rl, c.op));
    EXPECT_EQ(rl, c.expected) << "reference: " << Show(rl);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rewrites, OperationTest, ::testing::Values(
    OpCase{"CombinationSorts",             Op::Combination, u"ABCD",       4,  false, {u"BADC", u"ABCD-"},                  {u"ABCD", u"ABCD"}},
    OpCase{"CombinationRepeatedLetter",    Op::Combination, u"ABA",        3,  false, {u"ABA", u"BAA", u"AAB"},             {u"AAB", u"AAB", u"AAB"}},
    OpCase{"CombinationWithRepetition",    Op::Combination, u"AB",         3,  false, {u"BBA"},                             {u"ABB"}},
    OpCase{"CombinationUnsortedLetter",    Op::Combination, u"DCBA",       4,  false, {u"CADB", u"DDAA"},                   {u"ABCD", u"AADD"}},
    OpCase{"CombinationKeepsDashOfLetter", Op::Combination, u"B-A",        3,  false, {u"AB--", u"A-B"},                    {u"--AB", u"-AB"}},
    OpCase{"CombinationDropsForeignUnits", Op::Combination, u"AB",         2,  false, {u"B0A-", u"9-"},                     {u"AB", u""}},
    OpCase{"CombinationMasked",            Op::Combination, u"ABCD",       4,  true,  {u"0120", u"0111", u"0123", u"0000"}, {u"0012", u"0001", u"0123", u"0000"}},
    OpCase{"CombinationMaskedFive",        Op::Combination, u"AB",         5,  true,  {u"01011", u"00000"},                 {u"00011", u"00000"}},
    OpCase{"CombinationTwiceNoChange",     Op::Combination, u"CAB",        3,  false, {u"ABC", u"AAB"},                     {u"ABC", u"AAB"}},
    OpCase{"CircularLeastRotation",        Op::Circular,    u"ABCD",       4,  false, {u"BCDA", u"DCBA"},                   {u"ABCD-", u"ADCB-"}},
    OpCase{"CircularCountOne",             Op::Circular,    u"ABCD",       1,  false, {u"A", u"D"},                         {u"A-", u"D-"}},
    OpCase{"CircularRepetition",           Op::Circular,    u"AB",         3,  false, {u"BAA", u"BAB"},                     {u"AAB-", u"ABB-"}},
    OpCase{"NecklaceMirror",               Op::Necklace,    u"ABCD",       4,  false, {u"DCBA", u"ADCB", u"ADBC"},          {u"ABCD-", u"ABCD-", u"ACBD-"}},
    OpCase{"NecklaceAfterCircular",        Op::Necklace,    u"ABCD",       4,  false, {u"ADCB-", u"ACBD-"},                 {u"ABCD-", u"ACBD-"}},
    OpCase{"NecklaceCountOne",             Op::Necklace,    u"AB",         1,  false, {u"A", u"B-"},                        {u"A-", u"B-"}},
    OpCase{"MaskFirstOccurrence",          Op::Mask,        u"ABCD",       4,  false, {u"ABCA", u"BAAB", u"CDAB"},          {u"0120", u"0110", u"0123"}},
    OpCase{"MaskRepeatedLetter",           Op::Mask,        u"AAB",        3,  false, {u"AAB", u"ABA", u"BAA"},             {u"001", u"010", u"011"}},
    OpCase{"MaskDigitLetters",             Op::Mask,        u"10",         2,  false, {u"10", u"01", u"11"},                {u"01", u"01", u"00"}},
    OpCase{"MaskTenDifferent",             Op::Mask,        u"JIHGFEDCBA", 10, false, {u"JIHGFEDCBA"},                      {u"0123456789"}}
), CaseName());
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Filters, OperationTest, ::testing::Values(
    OpCase{"AllLettersPlain",          Op::AllLetters, u"ABC",  4, false, {u"AABC", u"CBAC", u"AAAB", u"BBBB"}, {u"AABC", u"CBAC"}},
    OpCase{"AllLettersMasked",         Op::AllLetters, u"ABC",  4, true,  {u"0012", u"0120", u"0001", u"0101"}, {u"0012", u"0120"}},
    OpCase{"AllLettersRepeatedLetter", Op::AllLetters, u"ABCA", 4, false, {u"ABCA", u"CBAA", u"AABC"},          {u"ABCA", u"CBAA", u"AABC"}},
    OpCase{"AllLettersWithDash",       Op::AllLetters, u"ABCD", 4, false, {u"ABCD-", u"ABBD-"},                 {u"ABCD-"}},
    OpCase{"AllLettersRemovesAll",     Op::AllLetters, u"AB",   2, false, {u"AA", u"BB"},                       {}},
    OpCase{"NoMatchGenerated",         Op::NoMatch,    u"ABCD", 4, false, Generated(u"ABCD", 4, false),         {u"BADC", u"BCDA", u"BDAC", u"CADB", u"CDAB", u"CDBA", u"DABC", u"DCAB", u"DCBA"}},
    OpCase{"NoMatchNonePass",          Op::NoMatch,    u"AAB",  3, false, Generated(u"AAB", 3, false),          {}},
    OpCase{"AdjacentPlain",            Op::Adjacent,   u"AABC", 4, false, {u"AABC", u"BAAC", u"ABAC", u"ABCA"}, {u"AABC", u"BAAC"}},
    OpCase{"ApartPlain",               Op::Apart,      u"AABC", 4, false, {u"AABC", u"BAAC", u"ABAC", u"ABCA"}, {u"ABAC", u"ABCA"}},
    OpCase{"AdjacentWithDash",         Op::Adjacent,   u"ABCD", 4, false, {u"ABCD-", u"ABAD-", u"AABD-"},       {u"ABCD-", u"AABD-"}},
    OpCase{"ApartWithDash",            Op::Apart,      u"ABCD", 4, false, {u"ABCD-", u"ABAD-", u"AABD-"},       {u"ABCD-", u"ABAD-"}},
    OpCase{"AdjacentMasked",           Op::Adjacent,   u"AABC", 4, false, {u"0012", u"1002", u"0102", u"0120"}, {u"0012", u"1002"}},
    OpCase{"ApartMasked",              Op::Apart,      u"AABC", 4, false, {u"0012", u"1002", u"0102", u"0120"}, {u"0102", u"0120"}},
    OpCase{"AdjacentCountOne",         Op::Adjacent,   u"AB",   1, false, {u"A", u"B"},                         {u"A", u"B"}},
    OpCase{"ApartCountOne",            Op::Apart,      u"AB",   1, false, {u"A", u"B"},                         {u"A", u"B"}},
    OpCase{"AdjacentThreeRuns",        Op::Adjacent,   u"AB",   5, false, {u"AABBA", u"AABBB", u"BBBBB"},       {u"AABBB", u"BBBBB"}}
), CaseName());
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(SortAndSingle, OperationTest, ::testing::Values(
    OpCase{"SortSix",                    Op::Sort,   u"ABC",                2, false, {u"BA", u"BC", u"AB", u"AC", u"CB", u"CA"},                      {u"AB", u"AC", u"BA", u"BC", u"CA", u"CB"}},
    OpCase{"SortKeepsDuplicates",        Op::Sort,   u"AAB",                2, false, {u"AA", u"AB", u"AA", u"AB", u"BA", u"BA"},                      {u"AA", u"AA", u"AB", u"AB", u"BA", u"BA"}},
    OpCase{"SingleFirstOccurrences",     Op::Single, u"AAB",                2, false, {u"AA", u"AB", u"AA", u"AB", u"BA", u"BA"},                      {u"AA", u"AB", u"BA"}},
    OpCase{"SortOrdinal",                Op::Sort,   u"ABCDa",              4, false, {u"AB", u"A", u"a", u"B", u"ABCDA", u"ABCD-", u"0120", u"0012"}, {u"0012", u"0120", u"A", u"AB", u"ABCD-", u"ABCDA", u"B", u"a"}},
    OpCase{"SortPlaceholderTexts",       Op::Sort,   u" ~",                 5, false, {u"~~~~~", u"   ", u"~", u"  ", u"~~~~~~", u"   ", u" "},        {u" ", u"  ", u"   ", u"   ", u"~", u"~~~~~", u"~~~~~~"}},
    OpCase{"SinglePlaceholderTexts",     Op::Single, u" ~",                 5, false, {u"~~~~~", u"   ", u"~~~~~", u"   ", u"~"},                      {u"~~~~~", u"   ", u"~"}},
    OpCase{"SortOne",                    Op::Sort,   u"AB",                 2, false, {u"BA"},                                                         {u"BA"}},
    OpCase{"SingleOne",                  Op::Single, u"AB",                 2, false, {u"BA"},                                                         {u"BA"}},
    OpCase{"SortAllEqual",               Op::Sort,   u"AB",                 2, false, {u"AB", u"AB", u"AB"},                                           {u"AB", u"AB", u"AB"}},
    OpCase{"SingleAllEqual",             Op::Single, u"AB",                 2, false, {u"AB", u"AB", u"AB"},                                           {u"AB"}},
    OpCase{"SingleSortedRemovesRepeats", Op::Single, u"AB",                 2, false, {u"AA", u"AA", u"AB", u"BB", u"BB"},                             {u"AA", u"AB", u"BB"}},
    OpCase{"SortEmpty",                  Op::Sort,   u"AB",                 2, false, {},                                                              {}},
    OpCase{"SingleEmpty",                Op::Single, u"AB",                 2, false, {},                                                              {}},
    OpCase{"SortHighUnits",              Op::Sort,   u"\xFFFF\xD800\xE000", 1, false, {u"\xFFFF", u"\xE000", u"\xD800"},                               {u"\xD800", u"\xE000", u"\xFFFF"}}
), CaseName());
// clang-format on

// Counts over whole generated lists.
struct CountOnList {
    Op op;
    std::u16string letter;
    // Used twice: as the count the list is generated with and as the count in the engine's state,
    // so the two agree.
    int useno;
    bool rep;
    // Turns the generated letters into digits before the operation. Adjacent and Apart must give
    // the same counts either way, because masking keeps which places of an entry are equal.
    bool maskFirst;
    // The numbers can be worked out by hand. Of the 81 entries of four from ABC with repetition,
    // 81 - 3*16 + 3 = 36 hold all three letters. ABCD has 9 arrangements with no letter in its own
    // place. In AABC the two As are neighbours in 3*2*2 = 12 of 24 arrangements, which leaves 12
    // apart. AABB masked gives just 0011, 0101 and 0110.
    std::size_t passing;
};

TEST(OperationCounts, OnGeneratedLists) {
    // clang-format off
    const CountOnList cases[] = {
        {Op::AllLetters, u"ABC",  4, true,  false, 36},
        {Op::AllLetters, u"ABC",  4, true,  true,  36},
        {Op::AllLetters, u"ABCA", 4, false, false, 24},
        {Op::NoMatch,    u"ABCD", 4, false, false, 9},
        {Op::Adjacent,   u"AABC", 4, false, false, 12},
        {Op::Apart,      u"AABC", 4, false, false, 12},
        {Op::Adjacent,   u"AABC", 4, false, true,  12},
        {Op::Apart,      u"AABC", 4, false, true,  12},
        {Op::Single,     u"AAB",  3, false, false, 3},
        {Op::Single,     u"AABB", 4, false, true,  3},
    };
    // clang-format on
    for (const CountOnList& c : cases) {
        ScriptedWindow fw;
        fw.recordLog = false;
        Engine e(fw);
        SetState(e, c.letter, c.useno);
        EntryList list = MakeList(c.letter, Generated(c.letter, c.useno, c.rep));
        if (c.maskFirst) {
            // ASSERT leaves the whole test, not just this pass of the loop, so the later cases do
            // not run if masking fails.
            ASSERT_TRUE(e.MaskLetters(list));
            // MaskLetters does not set this flag itself, so the test does what the command would
            // do. It has to be set before the next operation, which otherwise would take the
            // digits for unmasked entries.
            e.InFukumen = true;
        }
        EXPECT_TRUE(RunOperation(e, list, c.op));
        EXPECT_EQ(list.size(), c.passing) << OpName(c.op) << " " << Utf8(c.letter);
    }
}

// Counts equal texts without regard to their order. A text seen for the first time starts at 0,
// because operator[] creates the missing count.
std::map<std::u16string, int> Histogram(const Strings& v) {
    std::map<std::u16string, int> h;
    for (const auto& s : v) ++h[s];
    return h;
}

TEST(OperationCounts, CircularAndNecklaceClassesOfABCD) {
    ScriptedWindow fw;
    Engine e(fw);
    SetState(e, u"ABCD", 4);
    const Strings perms = Generated(u"ABCD", 4, false);

    EntryList circ = MakeList(u"ABCD", perms);
    ASSERT_TRUE(e.MakeCircular(circ));
    // A text of four different letters has four rotations, so the 24 permutations fall into 6
    // classes of 4. The counts add up to 24, which also shows that no entry was lost.
    const std::map<std::u16string, int> circular{{u"ABCD-", 4}, {u"ABDC-", 4}, {u"ACBD-", 4},
                                                 {u"ACDB-", 4}, {u"ADBC-", 4}, {u"ADCB-", 4}};
    EXPECT_EQ(Histogram(circ.entries()), circular);
    // The histogram cannot see order, so one position is checked as well. Index 23 held DCBA, the
    // last permutation, whose rotations are DCBA, CBAD, BADC and ADCB; the least is ADCB.
    EXPECT_EQ(circ.entry(23), u"ADCB-") << "DCBA stays at its index";

    EntryList neck = MakeList(u"ABCD", perms);
    ASSERT_TRUE(e.MakeNecklace(neck));
    // Reading backwards joins the rotation classes in pairs, so 6 classes of 4 become 3 of 8. ADCB
    // read backwards is BCDA, a rotation of ABCD, so both end as ABCD-.
    const std::map<std::u16string, int> necklace{{u"ABCD-", 8}, {u"ABDC-", 8}, {u"ACBD-", 8}};
    EXPECT_EQ(Histogram(neck.entries()), necklace);

    // Necklace after circular gives the same texts as necklace alone.
    ASSERT_TRUE(e.MakeNecklace(circ));
    // Here circ already holds closing dashes, so this also covers input that has been rewritten
    // once. The lists are compared place by place, not as histograms.
    EXPECT_EQ(circ.entries(), neck.entries());
}

TEST(OperationCounts, SortThenSingleAndSingleThenSort) {
    ScriptedWindow fw;
    fw.recordLog = false;
    Engine e(fw);
    SetState(e, u"ABAB", 3);
    // Three of four places in order give 4*3*2 = 24 entries. Two letters could form 8 texts of
    // three, but AAA and BBB would need a third copy of a letter, which leaves 6, each made 4
    // times.
    const Strings perms = Generated(u"ABAB", 3, false);  // 24 entries, 6 different
    EntryList a = MakeList(u"ABAB", perms);
    // The list a takes the two steps in one order and b in the other. Both must end with the same
    // six entries in ascending order, since dropping repeats from a sorted list leaves it sorted.
    ASSERT_TRUE(e.SortOrSingle(a, false));
    ASSERT_TRUE(e.SortOrSingle(a, true));
    EntryList b = MakeList(u"ABAB", perms);
    ASSERT_TRUE(e.SortOrSingle(b, true));
    ASSERT_TRUE(e.SortOrSingle(b, false));
    EXPECT_EQ(a.entries(), b.entries());
    EXPECT_EQ(a.size(), 6u);
    // A named copy makes sure that begin and end below belong to the same container, whatever
    // entries() returns.
    const Strings sorted = a.entries();
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
}

// The calls an uninterrupted run of an operation makes on a list of n entries.
std::vector<Event> FrameLog(Op op, int n) {
    // Operations that pick entries out show 抽出 (extraction). Sort shows 処理 (processing) like the
    // rewrites, although its bar otherwise follows the pattern of Single.
    const bool extract = !IsRewrite(op) && op != Op::Sort;
    // The opening calls are the same for every operation up to the maximum. That is n - 1 for a
    // rewrite, whose last position then fills the bar, and n for the others, which stop one short
    // of it.
    std::vector<Event> v{{Ev::F1Hint, 1},
                         {Ev::StepLabel, 0, extract ? u"抽出" : u"処理"},
                         {Ev::Cursor, 1},
                         {Ev::ProcessPending},
                         {Ev::ProgressMax, IsRewrite(op) ? n - 1 : n}};
    // Sort and Single set the bar to 0 before the first entry and again as the very last call. The
    // other operations set it to 0 once, while the hint and the step word are still showing.
    const bool sortForm = op == Op::Sort || op == Op::Single;
    if (sortForm) v.push_back({Ev::ProgressPos, 0});
    // The latch is read before the bar moves to the entry, and positions count from 0. For Sort
    // with n = 1 the middle of the log is maximum 1, position 0, poll, position 0. With n = 0 the
    // loop adds nothing.
    for (int i = 0; i < n; ++i) {
        v.push_back({Ev::Poll, 0});
        v.push_back({Ev::ProgressPos, i});
    }
    // The order of the closing calls matters to SameLog. Here the bar goes back before the window
    // becomes idle; in the sort form it goes back afterwards.
    if (!sortForm) v.push_back({Ev::ProgressPos, 0});
    v.push_back({Ev::F1Hint, 0});
    v.push_back({Ev::StepLabel, 0, u""});
    v.push_back({Ev::Cursor, 0});
    if (sortForm) v.push_back({Ev::ProgressPos, 0});
    return v;
}

TEST(Frame, StepWordProgressAndOnePollPerEntry) {
    for (Op op : kAllOps) {
        // A single entry is the edge case for the rewrites, whose progress maximum is then 0.
        for (int n : {1, 3}) {
            // A new window for each run keeps the calls of earlier runs out of the log, which is
            // compared as a whole.
            ScriptedWindow fw;
            Engine e(fw);
            SetState(e, u"ABC", 3);
            // The number of polls follows the input, not the result. NoMatch drops ABC from this
            // list, because it equals the letters in every place, and still polls three times.
            EntryList list = MakeList(u"ABC", Strings{u"CAB", u"BCA", u"ABC"});
            if (n == 1) list = MakeList(u"ABC", Strings{u"CBA"});
            EXPECT_TRUE(RunOperation(e, list, op));
            EXPECT_TRUE(SameLog(fw.log, FrameLog(op, n))) << OpName(op) << " n=" << n;
        }
    }
}

TEST(Frame, EmptyListToNewListOperationsPollsNothing) {
    for (Op op : {Op::AllLetters, Op::NoMatch, Op::Adjacent, Op::Apart, Op::Sort, Op::Single}) {
        ScriptedWindow fw;
        // The press is latched before the operation starts. If the latch were read even once, a
        // question would come up and the checks on polls and questions below would fail.
        fw.pressF1();  // even a latched press is not read
        Engine e(fw);
        SetState(e, u"AB", 2);
        EntryList list = MakeList(u"AB", {});
        EXPECT_TRUE(RunOperation(e, list, op)) << OpName(op);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(fw.polls, 0);
        EXPECT_TRUE(fw.questions.empty());
        // An empty list still opens and closes the frame: the step word, the cursor and a maximum
        // of 0 are set and undone, with no poll in between.
        EXPECT_TRUE(SameLog(fw.log, FrameLog(op, 0))) << OpName(op);
    }
}

// The log is not compared here as it is for the other operations; FrameLog's maximum of n - 1
// would be -1 for an empty rewrite. What must hold is that the list stays empty, nothing is
// polled, and the window ends idle with the bar at 0.
TEST(Frame, EmptyListToRewritesIsHarmless) {
    for (Op op : {Op::Combination, Op::Circular, Op::Necklace, Op::Mask}) {
        ScriptedWindow fw;
        Engine e(fw);
        SetState(e, u"AB", 2);
        EntryList list = MakeList(u"AB", {});
        EXPECT_TRUE(RunOperation(e, list, op)) << OpName(op);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(fw.polls, 0);
        EXPECT_TRUE(fw.idle());
        EXPECT_EQ(fw.progressPos, 0);
    }
}

TEST(Frame, OperationsDoNotTouchTheWorkState) {
    for (Op op : kAllOps) {
        ScriptedWindow fw;
        Engine e(fw);
        // Masking is switched off explicitly, so that the check of InFukumen after Op::Mask shows
        // that the operation did not turn it on.
        SetState(e, u"ABC", 3, false);
        EntryList list = MakeList(u"ABC", Strings{u"CAB", u"BCA"});
        // The result is not checked, since this test is about the engine's fields and the window's
        // controls and not about the list.
        RunOperation(e, list, op);
        EXPECT_EQ(e.letter, u"ABC");
        EXPECT_EQ(e.letterno, 3);
        EXPECT_EQ(e.useno, 3);
        EXPECT_FALSE(e.InFukumen) << OpName(op) << ": masking leaves the flag to its command";
        EXPECT_EQ(fw.sourceWrites, 0);
        // Counts cannot be negative, so a sum of 0 means that neither event occurred.
        EXPECT_EQ(fw.count(Ev::PMEnabled) + fw.count(Ev::PM2Enabled), 0);
    }
}

// A copy of a list taken before an operation (a history snapshot) keeps its
// entries whatever the operation does to the original.
TEST(Frame, SnapshotsAreNotChangedThroughSharedStorage) {
    for (Op op : kAllOps) {
        ScriptedWindow fw;
        Engine e(fw);
        SetState(e, u"ABC", 3);
        EntryList list = MakeList(u"ABC", Generated(u"ABC", 3, false));
        const EntryList snapshot = list;
        // The texts are taken out before the run. Afterwards the snapshot could only be compared
        // with storage that the operation might have written to.
        const Strings before = list.entries();
        ASSERT_TRUE(RunOperation(e, list, op)) << OpName(op);
        EXPECT_EQ(snapshot.entries(), before) << OpName(op);
    }
}

// An operation whose outcome equals its input keeps the list's storage, so the
// history holds one copy; any change gives the list storage of its own.
TEST(Frame, UnchangedOutcomeKeepsTheStorage) {
    // Most operations appear with an input they leave alone and with one they change, so a version
    // that always shares or always copies fails here.
    struct Case {
        Op op;
        std::u16string_view letter;
        int useno;
        Strings entries;
        // Says whether the outcome differs from the entries. For Necklace, ABC- is already the
        // least form, while ACB- read backwards is BCA, whose least rotation ABC gives ABC-. Sort
        // leaves AB, AB, BA alone because equal neighbours are in order.
        bool changes;
    };
    // clang-format off
    const Case cases[] = {
        {Op::Combination, u"ABC", 3, {u"ABC", u"AAB"},      false},
        {Op::Combination, u"ABC", 3, {u"ABC", u"BAC"},      true},
        {Op::Circular,    u"ABC", 3, {u"ABC"},              true},  // the "-" is always added
        {Op::Necklace,    u"ABC", 3, {u"ABC-"},             false},
        {Op::Necklace,    u"ABC", 3, {u"ACB-"},             true},
        {Op::Mask,        u"ABC", 3, {u"ABC"},              true},
        {Op::Sort,        u"ABC", 2, {u"AB", u"AB", u"BA"}, false},
        {Op::Sort,        u"ABC", 2, {u"BA", u"AB"},        true},
        {Op::Single,      u"ABC", 2, {u"BA", u"AB"},        false},
        {Op::Single,      u"ABC", 2, {u"AB", u"AB"},        true},
        {Op::Apart,       u"ABC", 3, {u"ABC", u"BCA"},      false},
        {Op::Apart,       u"AAB", 3, {u"ABA", u"AAB"},      true},
        {Op::Adjacent,    u"AAB", 3, {u"AAB", u"BAA"},      false},
        {Op::AllLetters,  u"ABC", 3, {u"ABC", u"ABB"},      true},
        {Op::NoMatch,     u"ABC", 3, {u"BCA", u"CAB"},      false},
    };
    // clang-format on
    for (const Case& c : cases) {
        ScriptedWindow fw;
        Engine e(fw);
        SetState(e, c.letter, c.useno);
        EntryList list = MakeList(c.letter, c.entries);
        // The copy shares its storage with the list at this point. That is what gives the check
        // after the run its meaning: any separation was caused by the operation.
        const EntryList before = list;
        ASSERT_TRUE(RunOperation(e, list, c.op)) << OpName(c.op);
        // Checked in both directions: an unchanged list must still share, and a changed one must
        // not.
        EXPECT_EQ(list.sharesStorageWith(before), !c.changes)
            << OpName(c.op) << " " << Show(c.entries);
        // The storage check alone would miss an operation that wrote into the shared entries first
        // and separated the lists later.
        EXPECT_EQ(before.entries(), c.entries) << OpName(c.op);
    }
}

TEST(FilterNoMatch, CountDifferentFromLetterLeavesTheListAlone) {
    // Guard for a state the commands never reach; it must not destroy the list.
    ScriptedWindow fw;
    Engine e(fw);
    // Four letters with a count of three: an entry has no fourth place to hold against the fourth
    // letter.
    SetState(e, u"ABCD", 3);
    EntryList list = MakeList(u"ABCD", Strings{u"ABC", u"BCD"});
    EXPECT_FALSE(e.FilterNoMatch(list));
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(list.entries(), (Strings{u"ABC", u"BCD"}));
    // Not even the busy state or the progress bar is touched.
    EXPECT_TRUE(SameLog(fw.log, {}));
    // The refusal also comes before the engine asks the window about memory, so the guard has to
    // stay ahead of every other step of the filter.
    EXPECT_EQ(fw.memoryReads, 0);
}

}  // namespace
}  // namespace narabio::testing
