#pragma once

// Work on large lists spread over the cores. The calling thread (the window's
// thread) keeps the window alive while the workers run: every poll interval it
// moves the progress bar and reads the F1 latch, and on a press it pauses the
// workers, asks the question and either lets them go on or stops them. Only the
// calling thread ever touches the window; the workers see two flags. It does
// no work of its own, so that it wakes on time however busy the machine is.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "engine/FunctionRef.h"
#include "engine/Releaser.h"
#include "engine/WindowOps.h"

namespace narabio {

namespace parallel {

// Threads that work on a large list beside the calling thread, which reads
// the latch. Default: the OpenMP runtime's number of threads
// (OMP_NUM_THREADS, else one per processor the process may run on). 1 means
// that every list takes the one-thread path.
int Workers();
// 0 goes back to the default.
void SetWorkers(int workers);
// Caps Workers() for the step about to start, at what the memory has room
// for; 0 lifts the cap. The engine sets it before a step goes to the workers
// and lifts it when the step ends.
void LimitWorkers(int workers);
// Workers beside the calling thread that are running already: the OpenMP
// runtime keeps the threads of the last phase for the next one.
int RunningWorkers();

// Lists of at least this many entries (and generations that make at least this
// many) are worked on by several threads. Default: 1,048,576.
std::size_t Threshold();
void SetThreshold(std::size_t entries);

// How often the calling thread reads the F1 latch and moves the bar while the
// workers run. Default: 10 ms.
std::chrono::milliseconds PollInterval();
void SetPollInterval(std::chrono::milliseconds interval);

// Entries that a task works on between two looks at the flags, about (a
// multiple of 64). Default: 16,384. Tests make it small, so that small lists
// are cut into many tasks.
std::size_t TaskSize();
void SetTaskSize(std::size_t entries);

// Bytes that the workers' lookup tables may take together and still mostly
// stay in the processor's shared cache. Default: 64 MB. Beyond it, work that
// would look up entries at random in such tables makes them smaller at some
// cost of its own.
std::size_t CacheBytes();
void SetCacheBytes(std::size_t bytes);

// Entries of a task that writes memory just allocated, for work over this
// many entries. Threads that bring in pages next to each other wait on each
// other, so such a task writes a long stretch of its own (up to 16 tasks'
// worth, 2 MB of entries by default) and looks at the flags every TaskSize()
// entries as it goes (InPieces); shorter lists keep four tasks a worker.
inline std::size_t StretchSize(std::uint64_t entries) {
    const std::size_t step = TaskSize();
    const std::uint64_t wanted = entries / (4 * static_cast<std::uint64_t>(Workers())) / step;
    return step * static_cast<std::size_t>(std::clamp<std::uint64_t>(wanted, 1, 16));
}

// Workers that work over this many entries is worth: each gets at least a
// quarter of Threshold() entries (262,144 by default), so that a step is not
// cut into more pieces than a busy machine can run at once. At most Workers().
inline int WorkersFor(std::uint64_t entries) {
    const std::uint64_t each = std::max<std::uint64_t>(1, Threshold() / 4);
    return static_cast<int>(
        std::clamp<std::uint64_t>(entries / each, 1, static_cast<std::uint64_t>(Workers())));
}

// Whether work over this many entries takes the parallel path.
inline bool UseFor(std::uint64_t entries) { return Workers() > 1 && entries >= Threshold(); }

class Run;

// What a task sees of the run it belongs to.
class Worker {
  public:
    // The worker's number, from 0 to Run::workers() - 1: an index for scratch
    // buffers of its own.
    int index() const { return index_; }
    // Counts units of finished work for the progress bar and waits while the
    // run is paused. False when the run is to stop: the task then returns at once.
    bool checkpoint(std::uint64_t units);

  private:
    friend class Run;
    Worker(Run& run, int index, bool caller) : run_(run), index_(index), caller_(caller) {}
    Run& run_;
    int index_;
    bool caller_;  // the calling thread, which reads the latch at each checkpoint
};

// One operation's work on the workers, in one or more phases. The bar runs
// from its current position up to lastPosition as units of work are counted
// (totalUnits in all), and never back.
//
// The workers of a run are one team for all its phases (team()): a phase is
// done when its tasks are, whichever workers took them, so that no phase
// waits for a worker that the system has not yet given a processor; only the
// end of the team does.
class Run {
  public:
    // With leftovers, the run's large buffers that are no longer needed at its
    // end are given back there while the program goes on.
    Run(WindowOps& window, std::uint64_t totalUnits, int lastPosition,
        Releaser* leftovers = nullptr);
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run();

    // Workers of every phase of this run (scratch buffers are made for this many).
    int workers() const { return workers_; }
    Releaser* leftovers() const { return leftovers_; }

    // Runs body on the calling thread while the workers stand by for the
    // phases that body starts with forEach. An exception from body is thrown
    // again here once every worker has left.
    void team(FunctionRef<void()> body);

    // One phase: task(t, worker) for every t from 0 to tasks - 1, each task
    // once, in any order and on any worker. Workers check the flags between
    // tasks, so a task should take well under a millisecond or call
    // checkpoint() now and then. Tasks run on the workers, so that a task that
    // blocks (freeing memory) does so while the calling thread reads the
    // latch. True when every task ran to its end; false when
    // the user stopped the run or memory ran out (then no later phase should
    // start). An exception other than std::bad_alloc from a task or from the
    // window is thrown again here once no task is running any more. Outside
    // team(), the phase has a team of its own.
    bool forEach(std::size_t tasks, FunctionRef<void(std::size_t, Worker&)> task);

    // Units done outside forEach (such as work that turned out not to be needed).
    void count(std::uint64_t units);
    // Sets the units of the whole run anew, between phases, once the work
    // ahead is known. The bar still never moves back.
    void setTotal(std::uint64_t units);
    // Moves the bar to lastPosition when the run was not stopped by the user.
    void finish();

    bool interrupted() const { return interrupted_; }
    bool outOfMemory() const { return outOfMemory_.load(); }
    bool stopped() const { return stop_.load(); }

  private:
    friend class Worker;
    using Task = FunctionRef<void(std::size_t, Worker&)>;

    void pollUntilDone(std::size_t tasks);
    void poll();
    void askWhilePaused();
    void park();
    void serve(Worker& w);
    // Hands out the next task of the phase that the worker took part in
    // (phase): false when that phase has no task left.
    bool claim(std::uint64_t phase, std::size_t tasks, std::size_t& t);
    // The calling thread takes tasks, reading the latch between them and at
    // their checkpoints, until none is left: when the runtime gives it no
    // workers.
    void takeTasks(std::size_t tasks, const Task& task);
    void runTask(std::size_t t, const Task& task, Worker& w);
    void publishProgress();
    bool pollDue() const;

    using Clock = std::chrono::steady_clock;

    WindowOps& window_;
    std::uint64_t totalUnits_;
    const int lastPosition_;
    const int workers_;
    const std::chrono::milliseconds interval_;
    Releaser* const leftovers_;
    int shownPosition_ = -1;
    Clock::time_point nextPoll_{};  // the first poll comes at once
    bool interrupted_ = false;

    std::atomic<std::uint64_t> doneUnits_{0};
    std::atomic<bool> pause_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> outOfMemory_{false};

    // The phase (upper 32 bits) and its next task (lower 32 bits): a worker
    // takes a task only of the phase it read the task from.
    std::atomic<std::uint64_t> next_{0};
    std::atomic<std::size_t> finished_{0};  // tasks of the phase that ended
    bool inTeam_ = false;
    int team_ = 0;  // workers beside the calling thread in the team

    std::mutex mutex_;
    std::condition_variable changed_;  // a phase's last task ended
    std::condition_variable resume_;   // the pause is over, or a phase starts
    // Under mutex_: the current phase's number, its tasks and its work.
    std::uint64_t phase_ = 0;
    std::size_t tasks_ = 0;
    Task task_;  // a copy: the phase's own may be gone by the time a late worker reads it
    bool closing_ = false;
    std::exception_ptr failure_;
};

// Runs piece(first, count) over [first, first + count) in pieces of
// TaskSize() entries, with a checkpoint after each (counting the piece's
// entries for the bar unless not counted); false when the run is to stop (the
// rest is then left undone).
template <typename Piece>
bool InPieces(Worker& w, std::size_t first, std::size_t count, Piece&& piece, bool counted = true) {
    const std::size_t size = TaskSize();
    for (std::size_t done = 0; done < count;) {
        const std::size_t m = std::min(size, count - done);
        piece(first + done, m);
        done += m;
        if (!w.checkpoint(counted ? m : 0)) return false;
    }
    return true;
}

// Frees a large buffer before going on: giving a few hundred megabytes back
// to the system takes a tenth of a second or more, so it is done on a worker
// while the calling thread polls as in any phase (here, once the run has
// stopped).
template <typename Buffer>
void FreeNow(Run& run, Buffer& buffer) {
    run.forEach(1, [&](std::size_t, Worker&) { Buffer().swap(buffer); });
    Buffer().swap(buffer);
}

// Frees a large buffer that the run no longer needs: handed to the run's
// leftovers when it has them, otherwise at once (FreeNow).
template <typename Buffer>
void FreeOnWorker(Run& run, Buffer& buffer) {
    if (Releaser* leftovers = run.leftovers()) {
        leftovers->release(buffer, buffer.size() * sizeof(typename Buffer::value_type));
        return;
    }
    FreeNow(run, buffer);
}

}  // namespace parallel
}  // namespace narabio
