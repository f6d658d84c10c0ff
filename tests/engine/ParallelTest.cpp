// Large lists on several threads: the frame that runs the workers while the
// calling thread polls, and every operation on the parallel path against the
// same operation on one thread, also when F1 is pressed while the workers run.
// The threshold and the task size are lowered so that small lists take the
// parallel path and are cut into many tasks.

#if defined(_OPENMP)
#include <omp.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Skips.h"

#include "EngineTest.h"

namespace narabio::testing {
namespace {

using namespace std::chrono_literals;
using Words = std::vector<EntryWord>;

Words WordsOf(const EntryList& list) { return Words(list.words().begin(), list.words().end()); }

// Positions the bar took: forward only until the last one, which is 0.
::testing::AssertionResult OnlyForwardThenZero(const std::vector<int>& positions, int highest) {
    if (positions.empty() || positions.back() != 0) {
        return ::testing::AssertionFailure() << "the bar does not end at 0";
    }
    for (std::size_t i = 1; i + 1 < positions.size(); ++i) {
        if (positions[i] < positions[i - 1]) {
            return ::testing::AssertionFailure()
                   << "the bar moves back from " << positions[i - 1] << " to " << positions[i];
        }
    }
    const int top = positions.size() > 1 ? positions[positions.size() - 2] : 0;
    if (top != highest) {
        return ::testing::AssertionFailure() << "the bar stops at " << top << ", not " << highest;
    }
    return ::testing::AssertionSuccess();
}

// ---- the frame ----

class ParallelFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.workers(4);
        settings.pollInterval(0ms);
    }
    ParallelSettings settings;
    ScriptedWindow fw;
};

TEST_F(ParallelFrame, EveryTaskRunsOnceWhateverTheNumberOfWorkers) {
    for (int workers : {1, 2, 3, 8}) {
        settings.workers(workers);
        fw.recordLog = false;
        parallel::Run run(fw, 3000, 100);
        std::vector<std::atomic<int>> runs(3000);
        std::atomic<int> badIndex{0};
        EXPECT_TRUE(run.forEach(3000, [&](std::size_t t, parallel::Worker& w) {
            ++runs[t];
            if (w.index() < 0 || w.index() >= run.workers()) ++badIndex;
            w.checkpoint(1);
        }));
        run.finish();
        EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](auto& r) { return r == 1; }))
            << workers << " workers";
        EXPECT_EQ(badIndex, 0);
        EXPECT_EQ(fw.progressPos, 100);
        EXPECT_FALSE(run.interrupted());
    }
}

TEST_F(ParallelFrame, TheBarOnlyMovesForwardAndEndsAtTheLastPosition) {
    parallel::Run run(fw, 2 * 4000, 50);
    for (int phase = 0; phase < 2; ++phase) {
        ASSERT_TRUE(run.forEach(4000, [](std::size_t, parallel::Worker& w) {
            std::this_thread::yield();
            w.checkpoint(1);
        }));
    }
    run.finish();
    const std::vector<int> p = fw.positions();
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
    EXPECT_EQ(p.back(), 50);
    EXPECT_GT(p.front(), 0) << "the bar starts where it is";
}

// A buffer that takes a while to give back, as a few hundred megabytes do:
// 60 ms, or with `until`, until that flag is set (5 s at most).
struct SlowBuffer {
    using value_type = char;
    bool held = false;
    const std::atomic<bool>* until = nullptr;
    std::atomic<bool>* freed = nullptr;

    SlowBuffer() = default;
    SlowBuffer(SlowBuffer&& other) noexcept { swap(other); }
    SlowBuffer& operator=(SlowBuffer&& other) noexcept {
        swap(other);
        return *this;
    }
    void swap(SlowBuffer& other) noexcept {
        std::swap(held, other.held);
        std::swap(until, other.until);
        std::swap(freed, other.freed);
    }
    std::size_t size() const { return held ? 1 : 0; }
    ~SlowBuffer() {
        if (!held) return;
        if (until == nullptr) {
            std::this_thread::sleep_for(60ms);
        } else {
            const auto end = std::chrono::steady_clock::now() + 5s;
            while (!*until && std::chrono::steady_clock::now() < end) std::this_thread::yield();
        }
        if (freed != nullptr) *freed = true;
    }
};

TEST_F(ParallelFrame, ALargeBufferIsFreedOnAWorkerWhileTheLatchIsRead) {
    NARABIO_NEEDS_THREADS("a worker frees the buffer while the calling thread reads the latch");
    settings.pollInterval(5ms);
    fw.recordLog = false;
    parallel::Run run(fw, 1, 10);
    SlowBuffer buffer;
    buffer.held = true;
    const std::int64_t before = fw.polls;
    parallel::FreeOnWorker(run, buffer);
    EXPECT_FALSE(buffer.held);
    EXPECT_GE(fw.polls - before, 2) << "the latch was read while the buffer was freed";
}

TEST_F(ParallelFrame, WithLeftoversALargeBufferIsGivenBackAfterTheRun) {
    NARABIO_NEEDS_THREADS("the releaser frees on a thread of its own");
    fw.recordLog = false;
    Releaser leftovers(0);
    parallel::Run run(fw, 1, 10, &leftovers);
    std::atomic<bool> mayGo{false};
    std::atomic<bool> freed{false};
    SlowBuffer buffer;
    buffer.held = true;
    buffer.until = &mayGo;
    buffer.freed = &freed;
    const std::int64_t before = fw.polls;
    parallel::FreeOnWorker(run, buffer);
    EXPECT_FALSE(buffer.held);
    EXPECT_FALSE(freed) << "the run waited for the buffer";
    EXPECT_EQ(fw.polls, before) << "no phase ran for it";
    mayGo = true;
    EXPECT_TRUE(leftovers.wait(PassPoll()));
    EXPECT_TRUE(freed);
}

TEST_F(ParallelFrame, AfterOkTheBufferIsFreedAtOnce) {
    settings.pollInterval(0ms);
    fw.recordLog = false;
    fw.pressBeforePoll = {1};
    parallel::Run run(fw, 1, 10);
    EXPECT_FALSE(run.forEach(4, [](std::size_t, parallel::Worker& w) { w.checkpoint(1); }));
    SlowBuffer buffer;
    buffer.held = true;
    parallel::FreeOnWorker(run, buffer);
    EXPECT_FALSE(buffer.held);
}

TEST_F(ParallelFrame, TheWorkersWaitWhileTheQuestionIsOpen) {
    std::atomic<long> steps{0};
    std::atomic<bool> answered{false};
    std::atomic<int> finished{0};
    long before = -1, after = -2;
    fw.recordLog = false;
    fw.pressBeforePoll = {1};
    fw.answers = {false};
    // The question does not wait for the workers: they park at their next
    // checkpoint, a moment after it has come up.
    fw.onAsk = [&] {
        std::this_thread::sleep_for(20ms);
        before = steps.load();
        std::this_thread::sleep_for(30ms);
        after = steps.load();
        answered = true;
    };
    parallel::Run run(fw, 1, 1);
    // The tasks go on until the question has been answered (or a few seconds
    // have passed), so they are surely running when it comes.
    EXPECT_TRUE(run.forEach(50, [&](std::size_t, parallel::Worker& w) {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!answered && std::chrono::steady_clock::now() < until) {
            ++steps;
            if (!w.checkpoint(0)) return;
        }
        ++finished;
    }));
    ASSERT_EQ(fw.questions, Strings{u"中断します"});
    EXPECT_EQ(before, after) << "a worker went on while the question was open";
    EXPECT_EQ(finished.load(), 50) << "Cancel: every task ran to its end";
    EXPECT_FALSE(run.interrupted());
}

// The calling thread only reads the latch: it takes no task, and asks while
// every worker is in the middle of one.
TEST_F(ParallelFrame, TheCallingThreadAsksWhileEveryWorkerIsInATask) {
    NARABIO_NEEDS_THREADS("the workers are held in their tasks");
    std::atomic<bool> answered{false};
    std::atomic<int> ended{0};
    int endedAtQuestion = -1;
    std::thread::id asker;
    fw.recordLog = false;
    // The first read comes before any task; the second while they run.
    fw.pressBeforePoll = {2};
    fw.answers = {false};
    fw.onAsk = [&] {
        endedAtQuestion = ended.load();
        asker = std::this_thread::get_id();
        answered = true;
    };
    parallel::Run run(fw, 1, 1);
    std::mutex mutex;
    std::vector<std::thread::id> ranOn;
    // One task a thread: each goes on until the question has been answered
    // (or a few seconds have passed), so no thread takes a second one.
    EXPECT_TRUE(
        run.forEach(static_cast<std::size_t>(run.workers()), [&](std::size_t, parallel::Worker& w) {
            {
                std::lock_guard lock(mutex);
                ranOn.push_back(std::this_thread::get_id());
            }
            const auto until = std::chrono::steady_clock::now() + 5s;
            while (!answered && std::chrono::steady_clock::now() < until) {
                if (!w.checkpoint(0)) return;
            }
            ++ended;
        }));
    ASSERT_EQ(fw.questions, Strings{u"中断します"});
    EXPECT_EQ(asker, std::this_thread::get_id());
    EXPECT_EQ(endedAtQuestion, 0) << "the question waited for a task to end";
    EXPECT_EQ(std::find(ranOn.begin(), ranOn.end(), std::this_thread::get_id()), ranOn.end())
        << "the calling thread took a task";
    EXPECT_EQ(ended.load(), run.workers());
}

TEST_F(ParallelFrame, OkStopsTheRunAndNoLaterPhaseStarts) {
    fw.pressBeforePoll = {1};
    parallel::Run run(fw, 1, 1);
    std::atomic<int> ran{0};
    // Each task goes on until the run stops (or a few seconds have passed):
    // the workers are surely busy when the question comes.
    EXPECT_FALSE(run.forEach(1000, [&](std::size_t, parallel::Worker& w) {
        ++ran;
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (w.checkpoint(0) && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }));
    EXPECT_TRUE(run.interrupted());
    EXPECT_LE(ran.load(), run.workers()) << "no task starts after the stop";
    EXPECT_EQ(fw.count(Ev::Beep), 1);
    EXPECT_EQ(fw.questions.size(), 1u);
    bool later = false;
    EXPECT_FALSE(run.forEach(10, [&](std::size_t, parallel::Worker&) { later = true; }));
    EXPECT_FALSE(later);
}

TEST_F(ParallelFrame, MemoryRunningOutInATaskStopsTheRunWithoutAQuestion) {
    parallel::Run run(fw, 1, 1);
    EXPECT_FALSE(run.forEach(5000, [](std::size_t t, parallel::Worker& w) {
        if (t == 1234) throw std::bad_alloc();
        w.checkpoint(1);
    }));
    EXPECT_TRUE(run.outOfMemory());
    EXPECT_FALSE(run.interrupted());
    EXPECT_TRUE(fw.questions.empty());
}

TEST_F(ParallelFrame, OtherFailuresComeBackToTheCaller) {
    {
        parallel::Run run(fw, 1, 1);
        EXPECT_THROW(run.forEach(5000,
                                 [](std::size_t t, parallel::Worker&) {
                                     if (t == 77) throw std::runtime_error("task");
                                 }),
                     std::runtime_error);
    }
    {
        NARABIO_NEEDS_THREADS("the workers wait for the answer");
        // The window itself fails while the workers wait for the answer.
        ScriptedWindow failing;
        failing.pressBeforePoll = {1};
        failing.onAsk = [] { throw std::logic_error("window"); };
        parallel::Run run(failing, 1, 1);
        EXPECT_THROW(run.forEach(100000, [](std::size_t, parallel::Worker& w) { w.checkpoint(1); }),
                     std::logic_error);
        EXPECT_TRUE(run.stopped());
    }
}

TEST_F(ParallelFrame, WithoutWorkersTheCallingThreadDoesTheWorkAndStillAsks) {
#if !defined(_OPENMP)
    GTEST_SKIP() << "built without OpenMP: no parallel region to run inside";
#else
    // Inside another parallel region the runtime gives no further threads.
    omp_set_max_active_levels(1);
    fw.recordLog = false;
    fw.pressBeforePoll = {2};
    fw.answers = {true};
    bool done = true;
    bool interrupted = false;
    std::atomic<int> ran{0};
#pragma omp parallel num_threads(2)
    {
        if (omp_get_thread_num() == 0) {
            parallel::Run run(fw, 1, 1);
            done = run.forEach(100000, [&](std::size_t, parallel::Worker& w) {
                ++ran;
                w.checkpoint(1);
            });
            interrupted = run.interrupted();
        }
    }
    EXPECT_FALSE(done);
    EXPECT_TRUE(interrupted);
    EXPECT_LT(ran.load(), 100000);
    EXPECT_EQ(fw.questions.size(), 1u);
#endif
}

// ---- the operations ----

struct Input {
    const char* name;
    std::u16string letter;
    int useno;
    bool masked;
    EntryList list;
    std::vector<Op> ops;
};

EntryList Shuffled(const EntryList& list, unsigned seed) {
    Words w = WordsOf(list);
    std::mt19937 rng(seed);
    // Some repeats, so that single-ising has work besides the order.
    for (std::size_t i = 0; i < w.size() / 5; ++i) w[rng() % w.size()] = w[rng() % w.size()];
    std::shuffle(w.begin(), w.end(), rng);
    return EntryList(list.alphabetPtr(), w);
}

// Half of the entries share their first four code units, the rest are spread:
// one part of the list much larger than the others when sorting by the first
// code units.
EntryList LopSided(const EntryList& spread, unsigned seed) {
    std::mt19937 rng(seed);
    Words w = WordsOf(spread);
    const std::size_t half = w.size() / 2;
    for (std::size_t i = 0; i < half; ++i) w[i] = spread.word(rng() % 36);  // AAAA..
    std::shuffle(w.begin(), w.end(), rng);
    return EntryList(spread.alphabetPtr(), w);
}

// n entries drawn from `kinds` different ones of the generated list.
EntryList FewKinds(const EntryList& from, std::size_t n, std::size_t kinds, unsigned seed) {
    std::mt19937 rng(seed);
    Words w(n);
    for (EntryWord& x : w) x = from.word(rng() % kinds);
    return EntryList(from.alphabetPtr(), w);
}

// A few entries that do not fit the others' pattern: one of digits, lower
// than every letter, and one shorter than the rest, both early in the list.
EntryList OddEntries(const EntryList& list, unsigned seed) {
    Words w = WordsOf(Shuffled(list, seed));
    w[3] = EncodeEntry(list.alphabet(), u"000000");
    w[5] = EncodeEntry(list.alphabet(), u"ABCDE");
    w[w.size() - 2] = w[3];
    return EntryList(list.alphabetPtr(), w);
}

// Blocks of 64 entries that fail the adjacent filter and blocks that pass it,
// one after the other: every block that the filter's sample of blocks looks
// at fails (or with sampledPass, passes), so more (fewer) pass than it expects.
EntryList AlternatingBlocks(bool sampledPass) {
    const auto alphabet = std::make_shared<const Alphabet>(u"ABCDEF");
    const EntryWord fails = EncodeEntry(*alphabet, u"ABACDE");
    const EntryWord passes = EncodeEntry(*alphabet, u"ABCDEF");
    Words w(8192 * 64);
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = ((i / 64) % 2 == 0) == sampledPass ? passes : fails;
    return EntryList(alphabet, w);
}

// Entries of eleven letters from six, with repeats: many more different
// entries could be made than fit two bytes a bucket.
EntryList LongEntries(std::size_t n, std::size_t kinds, unsigned seed) {
    std::mt19937 rng(seed);
    const auto alphabet = std::make_shared<const Alphabet>(u"ABCDEF");
    Words distinct(kinds);
    for (EntryWord& w : distinct) {
        std::u16string text;
        for (int i = 0; i < 11; ++i) text.push_back(static_cast<char16_t>(u'A' + rng() % 6));
        w = EncodeEntry(*alphabet, text);
    }
    Words w(n);
    for (EntryWord& x : w) x = distinct[rng() % kinds];
    return EntryList(alphabet, w);
}

const std::vector<Input>& Inputs() {
    static const std::vector<Input> inputs = [] {
        const std::vector<Op> all(kAllOps.begin(), kAllOps.end());
        const std::vector<Op> noNoMatch = {Op::Combination, Op::Circular,   Op::Necklace,
                                           Op::Mask,        Op::AllLetters, Op::Adjacent,
                                           Op::Apart,       Op::Sort,       Op::Single};
        const std::vector<Op> afterRewrite = {Op::Combination, Op::Necklace, Op::AllLetters,
                                              Op::Adjacent,    Op::Apart,    Op::Sort,
                                              Op::Single};
        const EntryList perm7 = GeneratedList(u"ABCDEFG", 7, false);
        const EntryList rep6 = GeneratedList(u"ABCDEF", 6, true);
        std::vector<Input> v;
        v.push_back({"Permutations", u"ABCDEFG", 7, false, perm7, all});
        v.push_back(
            {"RepeatedLetters", u"AABCDEF", 7, false, GeneratedList(u"AABCDEF", 7, false), all});
        v.push_back({"WithRepetition", u"ABCDEF", 6, false, rep6, all});
        v.push_back({"Unordered", u"DBFACE", 6, false, GeneratedList(u"DBFACE", 6, true), all});
        v.push_back({"ShorterThanLetter", u"ABCDEFGH", 5, false,
                     GeneratedList(u"ABCDEFGH", 5, false), noNoMatch});
        v.push_back({"Shuffled", u"ABCDEF", 6, false, Shuffled(rep6, 7), all});
        v.push_back({"Descending", u"ABCDEFG", 7, false, Reversed(perm7), all});
        v.push_back({"OddEntries", u"ABCDEF", 6, false, OddEntries(rep6, 9), all});
        v.push_back({"Circular", u"ABCDEFG", 7, false,
                     Rewritten(perm7, Op::Circular, u"ABCDEFG", 7), afterRewrite});
        v.push_back(
            {"Masked",
             u"ABCDEF",
             6,
             true,
             Rewritten(rep6, Op::Mask, u"ABCDEF", 6),
             {Op::Combination, Op::AllLetters, Op::Adjacent, Op::Apart, Op::Sort, Op::Single}});
        v.push_back(
            {"FewKinds", u"ABCDEF", 6, false, FewKinds(Shuffled(rep6, 3), 30000, 40, 5), all});
        v.push_back({"LopSided", u"ABCDEF", 6, false, LopSided(rep6, 11), all});
        v.push_back({"LongEntries",
                     u"ABCDEF",
                     11,
                     false,
                     LongEntries(30000, 5000, 4),
                     {Op::Circular, Op::Adjacent, Op::Sort, Op::Single}});
        v.push_back({"AllTheSame", u"ABCDEF", 6, false, FewKinds(rep6, 5000, 1, 1), all});
        v.push_back(
            {"SampledBlocksFail", u"ABCDEF", 6, false, AlternatingBlocks(false), {Op::Adjacent}});
        v.push_back(
            {"SampledBlocksPass", u"ABCDEF", 6, false, AlternatingBlocks(true), {Op::Adjacent}});
        return v;
    }();
    return inputs;
}

struct Result {
    bool done = false;
    EntryList list;
    bool keptStorage = false;
    ScriptedWindow fw;
};

// Runs op on a copy of the input, with `workers` threads (1: the one-thread path).
void RunOn(const Input& in, Op op, int workers, Result& r) {
    ParallelSettings s;
    s.workers(workers);
    Engine e(r.fw);
    SetState(e, in.letter, in.useno, in.masked);
    r.list = in.list;
    r.done = RunOperation(e, r.list, op);
    r.keptStorage = r.list.sharesStorageWith(in.list);
}

// The same outcome as on one thread: the list, whether it kept its storage,
// and the same window calls apart from the polls and the bar's steps in
// between; the bar only moves forward.
void ExpectAsOnOneThread(const Result& many, const Result& one) {
    EXPECT_EQ(many.done, one.done);
    EXPECT_EQ(WordsOf(many.list), WordsOf(one.list));
    EXPECT_EQ(many.keptStorage, one.keptStorage);
    EXPECT_TRUE(SameLog(many.fw.logWithout({Ev::Poll, Ev::ProgressPos}),
                        one.fw.logWithout({Ev::Poll, Ev::ProgressPos})));
    const std::vector<int> p = one.fw.positions();
    EXPECT_TRUE(OnlyForwardThenZero(many.fw.positions(), p.size() > 1 ? p[p.size() - 2] : 0));
}

// Single-ising on two workers with OK pressed before the given read of the
// latch: the list as it was, or (when no question came) the work done.
void ExpectOkLeavesTheList(const Input& in, std::int64_t poll) {
    Result r;
    r.fw.recordLog = false;
    r.fw.pressBeforePoll = {poll};
    RunOn(in, Op::Single, 2, r);
    if (r.fw.questions.empty()) {
        ASSERT_GT(poll, 1);
        EXPECT_TRUE(r.done);
    } else {
        EXPECT_FALSE(r.done);
        EXPECT_TRUE(r.keptStorage) << "the list is the one it was";
    }
    EXPECT_TRUE(r.fw.idle());
    EXPECT_EQ(r.fw.progressPos, 0);
}

class ParallelOperations : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.threshold(1000);
        settings.taskSize(64);
    }
    ParallelSettings settings;
};

TEST_F(ParallelOperations, GiveTheSameListAsOneThread) {
    for (const Input& in : Inputs()) {
        for (Op op : in.ops) {
            SCOPED_TRACE(std::string(in.name) + " " + OpName(op));
            Result one, many;
            RunOn(in, op, 1, one);
            RunOn(in, op, 4, many);
            ExpectAsOnOneThread(many, one);
            EXPECT_TRUE(many.fw.idle());
        }
    }
}

// Single-ising on two workers as well as four: other stretches for the bit
// sets over all numbers (the inputs whose numbers are few), and the same list
// as on one thread; an OK leaves the list as it was.
TEST_F(ParallelOperations, SingleIsingOnTwoWorkersGivesTheSameListAsOneThread) {
    for (const Input& in : Inputs()) {
        SCOPED_TRACE(in.name);
        Result one, two;
        RunOn(in, Op::Single, 1, one);
        RunOn(in, Op::Single, 2, two);
        ExpectAsOnOneThread(two, one);
    }
}

// Circular and necklace lists numbered least-first, as on a machine whose
// cache their plain bit sets would outgrow: the same list as on one thread.
// Entries whose first letter is not their least, where the sample does not
// look, make the numbering fail and the plain one take over (a later letter
// lower than the first among the first letters, among the last four, in every
// other place of those, and in entries of ten letters among the first two and
// in the middle; a letter higher than the sample's, a first one lower than
// the sample's, an entry without the closing "-"); an entry that fits neither
// (digits) leaves it to the buckets.
TEST_F(ParallelOperations, SingleIsingNumberedLeastFirstGivesTheSameListAsOneThread) {
    settings.cacheBytes(0);
    const EntryList rep6 = GeneratedList(u"ABCDEF", 6, true);
    const EntryList circular = Rewritten(rep6, Op::Circular, u"ABCDEF", 6);
    const EntryList long10 = Rewritten(GeneratedList(u"ABC", 10, true), Op::Circular, u"ABC", 10);
    using Changes = std::initializer_list<std::pair<std::size_t, const char16_t*>>;
    auto with = [](const EntryList& list, Changes changes) {
        Words w = WordsOf(list);
        for (const auto& [i, text] : changes) w[i] = EncodeEntry(list.alphabet(), text);
        return EntryList(list.alphabetPtr(), w);
    };
    // The same entries over one more letter, and one entry with that letter.
    const auto seven = std::make_shared<const Alphabet>(u"ABCDEFG");
    Words higher = WordsOf(circular);
    higher[3] = EncodeEntry(*seven, u"AAAAGB-");
    const std::vector<Input> inputs = {
        {"Circular", u"ABCDEF", 6, false, circular, {}},
        {"Necklace", u"ABCDEF", 6, false, Rewritten(rep6, Op::Necklace, u"ABCDEF", 6), {}},
        {"ShuffledCircular", u"ABCDEF", 6, false, Shuffled(circular, 5), {}},
        {"TenLetters", u"ABC", 10, false, long10, {}},
        {"LowerAmongTheFirst",
         u"ABCDEF",
         6,
         false,
         with(circular, {{3, u"BABBBB-"}, {5, u"CBCCCC-"}, {7, u"FEFFFF-"}}),
         {}},
        {"LowerAmongTheLast",
         u"ABCDEF",
         6,
         false,
         with(circular, {{3, u"BBBBBA-"}, {5, u"DDEEFC-"}, {7, u"CCCCCB-"}}),
         {}},
        {"LowerInEveryOtherPlace",
         u"ABCDEF",
         6,
         false,
         with(circular, {{3, u"BBBBAB-"}, {5, u"DDADDD-"}}),
         {}},
        {"LowerAmongTheFirstOfTen",
         u"ABC",
         10,
         false,
         with(long10, {{3, u"BACCCCCCCC-"}, {5, u"CBCCCCCCCC-"}}),
         {}},
        {"LowerInTheMiddleOfTen",
         u"ABC",
         10,
         false,
         with(long10, {{3, u"CCCCBCCCCC-"}, {5, u"CCBCCCCCCC-"}}),
         {}},
        {"HigherThanTheRest", u"ABCDEFG", 6, false, EntryList(seven, higher), {}},
        {"FirstBelowTheRest", u"ABCDEF", 6, false, with(circular, {{3, u"0AAAAA-"}}), {}},
        {"WithoutTheDash", u"ABCDEF", 6, false, with(circular, {{3, u"AAAAAB"}}), {}},
        {"FitsNeither",
         u"ABCDEF",
         6,
         false,
         with(circular, {{3, u"BAAAAA-"}, {5, u"000000-"}}),
         {}},
    };
    // Tasks of 1,024 entries: pieces of several blocks of numbers, some of
    // which hold no number that their stretch keeps.
    for (const Input& in : inputs) {
        for (int workers : {2, 4}) {
            for (std::size_t task : {64, 1024}) {
                SCOPED_TRACE(std::string(in.name) + " on " + std::to_string(workers) +
                             ", tasks of " + std::to_string(task));
                settings.taskSize(task);
                Result one, many;
                RunOn(in, Op::Single, 1, one);
                RunOn(in, Op::Single, workers, many);
                ExpectAsOnOneThread(many, one);
                EXPECT_FALSE(many.keptStorage);
            }
        }
    }
    settings.taskSize(64);
    // OK at one of the first reads of the latch leaves the list as it was.
    settings.pollInterval(0ms);
    for (const Input& in : {inputs[0], inputs[4]}) {
        for (std::int64_t poll : {1, 2, 4, 9}) {
            SCOPED_TRACE(std::string(in.name) + " poll " + std::to_string(poll));
            ExpectOkLeavesTheList(in, poll);
        }
    }
}

TEST_F(ParallelOperations, SingleIsingOnTwoWorkersStopsAtOk) {
    settings.pollInterval(0ms);
    for (const Input& in : Inputs()) {
        for (std::int64_t poll : {1, 2, 4, 9}) {
            SCOPED_TRACE(std::string(in.name) + " poll " + std::to_string(poll));
            ExpectOkLeavesTheList(in, poll);
        }
    }
}

TEST_F(ParallelOperations, OkWhileTheWorkersRunLeavesTheListAsItWas) {
    settings.pollInterval(0ms);
    for (const Input& in : Inputs()) {
        for (Op op : in.ops) {
            Result one;
            RunOn(in, op, 1, one);
            for (std::int64_t poll : {1, 2, 9}) {
                SCOPED_TRACE(std::string(in.name) + " " + OpName(op) + " poll " +
                             std::to_string(poll));
                Result r;
                r.fw.recordLog = false;
                r.fw.pressBeforePoll = {poll};
                RunOn(in, op, 4, r);
                if (r.fw.questions.empty()) {
                    // The workers were done before that poll came.
                    ASSERT_GT(poll, 1);
                    EXPECT_TRUE(r.done);
                    EXPECT_EQ(WordsOf(r.list), WordsOf(one.list));
                } else {
                    EXPECT_FALSE(r.done);
                    EXPECT_TRUE(r.keptStorage) << "the list is the one it was";
                    EXPECT_EQ(r.fw.questions.size(), 1u);
                }
                EXPECT_TRUE(r.fw.idle());
                EXPECT_EQ(r.fw.progressPos, 0);
            }
        }
    }
}

TEST_F(ParallelOperations, CancelGivesTheSameListAsNoPress) {
    settings.pollInterval(0ms);
    for (const Input& in : Inputs()) {
        for (Op op : in.ops) {
            SCOPED_TRACE(std::string(in.name) + " " + OpName(op));
            Result one;
            RunOn(in, op, 1, one);
            Result r;
            r.fw.recordLog = false;
            r.fw.pressBeforePoll = {1, 3};
            r.fw.answers = {false, false};
            RunOn(in, op, 4, r);
            EXPECT_TRUE(r.done);
            EXPECT_EQ(WordsOf(r.list), WordsOf(one.list));
            EXPECT_GE(r.fw.questions.size(), 1u);
            EXPECT_TRUE(r.fw.idle());
        }
    }
}

// ---- generation ----

struct GenInput {
    std::u16string letter;
    int count;
    bool rep;
};

// clang-format off
const GenInput kGenerations[] = {
    {u"ABCDEFG", 7, false},
    {u"ABCDEFG", 6, false},
    {u"ABCDEFGHIJ", 4, false},
    {u"GFEDCBA", 5, false},
    {u"AABCDEF", 7, false},
    {u"ABCDEF", 6, true},
    {u"DBCAE", 5, true},
    {u"AB", 10, true},
    {u"ABCDEFGHIJ", 3, true},
};
// clang-format on

struct GenResult {
    bool done = false;
    Words words;
    ScriptedWindow fw;
};

void Generate(const GenInput& g, int workers, GenResult& r) {
    ParallelSettings s;
    s.workers(workers);
    r.fw.source = g.letter;
    r.fw.downButton = g.count;
    Engine e(r.fw);
    r.done = e.MakePermutations(g.rep);
    r.words = WordsOf(e.PList);
}

std::string Name(const GenInput& g) {
    return Utf8(g.letter) + " " + std::to_string(g.count) + (g.rep ? " rep" : "");
}

TEST_F(ParallelOperations, GenerationGivesTheSameListAsOneThread) {
    for (const GenInput& g : kGenerations) {
        SCOPED_TRACE(Name(g));
        GenResult one, many;
        Generate(g, 1, one);
        Generate(g, 4, many);
        ASSERT_TRUE(one.done);
        EXPECT_TRUE(many.done);
        EXPECT_EQ(many.words, one.words);
        EXPECT_TRUE(SameLog(many.fw.logWithout({Ev::Poll, Ev::ProgressPos}),
                            one.fw.logWithout({Ev::Poll, Ev::ProgressPos})));
        EXPECT_TRUE(OnlyForwardThenZero(many.fw.positions(), static_cast<int>(g.letter.size())));
    }
}

TEST_F(ParallelOperations, InterruptedGenerationLeavesTheListAsItWas) {
    settings.pollInterval(0ms);
    for (const GenInput& g : kGenerations) {
        GenResult one;
        Generate(g, 1, one);
        for (std::int64_t poll : {1, 4}) {
            SCOPED_TRACE(Name(g) + " poll " + std::to_string(poll));
            GenResult r;
            r.fw.recordLog = false;
            r.fw.pressBeforePoll = {poll};
            Generate(g, 4, r);
            if (r.fw.questions.empty()) {
                ASSERT_GT(poll, 1);
                EXPECT_EQ(r.words, one.words);
            } else {
                EXPECT_FALSE(r.done);
                EXPECT_TRUE(r.words.empty());
            }
            EXPECT_TRUE(r.fw.idle());
            EXPECT_EQ(r.fw.progressPos, 0);
        }
        GenResult cancel;
        cancel.fw.recordLog = false;
        cancel.fw.pressBeforePoll = {1};
        cancel.fw.answers = {false};
        Generate(g, 4, cancel);
        EXPECT_TRUE(cancel.done) << Name(g);
        EXPECT_EQ(cancel.words, one.words) << Name(g);
    }
}

}  // namespace
}  // namespace narabio::testing
