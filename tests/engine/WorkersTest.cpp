// How many workers a large step runs on: as many as the OpenMP runtime is set
// to run (OMP_NUM_THREADS, the process's processors), and no more than the
// step's entries are worth; and the team that those workers make for all the
// phases of a run.

#if defined(_OPENMP)
#include <omp.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTest.h"
#include "tests/support/Skips.h"

namespace narabio::testing {
namespace {

#if defined(_OPENMP)
#define NARABIO_NEEDS_OPENMP(why) static_cast<void>(0)
#else
#define NARABIO_NEEDS_OPENMP(why) GTEST_SKIP() << "needs OpenMP (" why "); this build has none"
int omp_get_max_threads() { return 1; }
void omp_set_num_threads(int) {}
#endif

// The runtime's thread count for the life of one object.
class RuntimeThreads {
  public:
    explicit RuntimeThreads(int n) : before_(omp_get_max_threads()) { omp_set_num_threads(n); }
    ~RuntimeThreads() { omp_set_num_threads(before_); }
    RuntimeThreads(const RuntimeThreads&) = delete;
    RuntimeThreads& operator=(const RuntimeThreads&) = delete;

  private:
    int before_;
};

TEST(Workers, TheDefaultIsTheRuntimesThreadCount) {
    NARABIO_NEEDS_OPENMP("the runtime's thread count");
    ParallelSettings settings;
    settings.workers(0);
    for (int n : {1, 2, 5}) {
        const RuntimeThreads threads(n);
        EXPECT_EQ(parallel::Workers(), n);
        EXPECT_EQ(parallel::UseFor(parallel::Threshold()), n > 1) << n;
    }
}

TEST(Workers, ARunOfTheDefaultHasTheRuntimesThreadCount) {
    NARABIO_NEEDS_OPENMP("the runtime's thread count");
    ParallelSettings settings;
    settings.workers(0);
    settings.pollInterval(std::chrono::milliseconds(0));
    const RuntimeThreads threads(2);
    ScriptedWindow fw;
    parallel::Run run(fw, 64, 10);
    EXPECT_EQ(run.workers(), 2);
    std::atomic<int> highest{-1};
    run.forEach(64, [&](std::size_t, parallel::Worker& w) {
        int seen = highest.load();
        while (w.index() > seen && !highest.compare_exchange_weak(seen, w.index())) {
        }
    });
    EXPECT_LE(highest.load(), 1);
    EXPECT_EQ(parallel::RunningWorkers(), 2);
}

TEST(Workers, AStepGetsOneWorkerPerQuarterOfTheThreshold) {
    ParallelSettings settings;
    settings.workers(8);
    settings.threshold(1000);
    struct Case {
        std::uint64_t entries;
        int workers;
    };
    // clang-format off
    const Case cases[] = {
        {0,    1},
        {249,  1},  // below a quarter: one
        {250,  1},
        {500,  2},
        {999,  3},
        {1000, 4},  // the smallest list on the workers
        {1999, 7},
        {2000, 8},
        {5000, 8},  // never more than Workers()
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(parallel::WorkersFor(c.entries), c.workers) << c.entries;
}

TEST(Workers, AListOperationRunsOnTheWorkersItsEntriesAreWorth) {
    NARABIO_NEEDS_THREADS("the workers that run");
    ParallelSettings settings;
    settings.workers(8);
    settings.threshold(1000);
    settings.taskSize(64);
    // 1,680 entries: six workers' worth of 250.
    ScriptedWindow fw;
    Engine e(fw);
    e.PList = GeneratedList(u"ABCDEFGH", 4, false);
    ASSERT_EQ(e.PList.size(), 1680u);
    SetState(e, u"ABCDEFGH", 4);
    EXPECT_TRUE(e.MakeCircular(e.PList));
    EXPECT_EQ(parallel::RunningWorkers(), 6);
}

// ---- one team for the phases of a run ----

class Team : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.workers(4);
        settings.pollInterval(std::chrono::milliseconds(0));
    }
    ParallelSettings settings;
    ScriptedWindow fw;
};

// A phase ends only when its last task has: right after it, every task of it
// has run, once, and none of a later phase has started.
TEST_F(Team, EachPhaseHasRunEveryTaskOnceWhenItEnds) {
    constexpr std::size_t kTasks = 500;
    constexpr int kPhases = 20;
    std::vector<std::atomic<int>> runs(kPhases * kTasks);
    parallel::Run run(fw, 1, 10);
    run.team([&] {
        for (int p = 0; p < kPhases; ++p) {
            // Phases of a few tasks as well as of many.
            const std::size_t tasks = p % 2 == 0 ? kTasks : 3;
            ASSERT_TRUE(run.forEach(tasks, [&](std::size_t t, parallel::Worker& w) {
                EXPECT_LT(w.index(), 4);
                ++runs[p * kTasks + t];
            }));
            for (std::size_t i = 0; i < kPhases * kTasks; ++i) {
                const std::size_t phase = i / kTasks;
                const int wanted = phase <= static_cast<std::size_t>(p) &&
                                           i % kTasks < (phase % 2 == 0 ? kTasks : 3)
                                       ? 1
                                       : 0;
                ASSERT_EQ(runs[i].load(), wanted) << "phase " << phase << " task " << i % kTasks;
            }
        }
    });
}

TEST_F(Team, AStopEndsThePhaseAndNoLaterPhaseRuns) {
    parallel::Run run(fw, 1, 10);
    std::atomic<int> later{0};
    run.team([&] {
        EXPECT_FALSE(run.forEach(5000, [](std::size_t t, parallel::Worker&) {
            if (t == 100) throw std::bad_alloc();
        }));
        EXPECT_FALSE(run.forEach(10, [&](std::size_t, parallel::Worker&) { ++later; }));
    });
    EXPECT_TRUE(run.outOfMemory());
    EXPECT_EQ(later.load(), 0);
}

TEST_F(Team, AFailureOfTheCallingThreadComesBackOnceTheWorkersHaveLeft) {
    parallel::Run run(fw, 1, 10);
    std::atomic<int> ran{0};
    EXPECT_THROW(run.team([&] {
        run.forEach(100, [&](std::size_t, parallel::Worker&) { ++ran; });
        throw std::runtime_error("between phases");
    }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 100);
    // A later run on the same runtime has its workers again.
    parallel::Run next(fw, 1, 10);
    EXPECT_TRUE(next.forEach(100, [&](std::size_t, parallel::Worker&) { ++ran; }));
    EXPECT_EQ(ran.load(), 200);
}

}  // namespace
}  // namespace narabio::testing
