// How many workers a large step runs on: as many as the OpenMP runtime is set
// to run (OMP_NUM_THREADS, the process's processors), and no more than the
// step's entries are worth.

#include <omp.h>

#include <cstdint>

#include <gtest/gtest.h>

#include "EngineTest.h"

namespace narabio::testing {
namespace {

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
    ParallelSettings settings;
    settings.workers(0);
    for (int n : {1, 2, 5}) {
        const RuntimeThreads threads(n);
        EXPECT_EQ(parallel::Workers(), n);
        EXPECT_EQ(parallel::UseFor(parallel::Threshold()), n > 1) << n;
    }
}

TEST(Workers, ARunOfTheDefaultHasTheRuntimesThreadCount) {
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

}  // namespace
}  // namespace narabio::testing
