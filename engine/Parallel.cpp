#include "engine/Parallel.h"

#if defined(_OPENMP)
#include <omp.h>
#else
// Built without OpenMP (the browser's build, which has one thread): the
// parallel region runs once, on the calling thread, as a team of one, which
// then takes every task itself.
namespace {
int omp_get_num_procs() { return 1; }
int omp_get_thread_num() { return 0; }
int omp_get_num_threads() { return 1; }
}  // namespace
#endif

#include <algorithm>
#include <new>
#include <thread>

#include "engine/Engine.h"

namespace narabio::parallel {

namespace {

std::atomic<int> gWorkers{0};
std::atomic<int> gLimit{0};
std::atomic<int> gRunning{0};
std::atomic<std::size_t> gThreshold{std::size_t{1} << 20};
std::atomic<std::int64_t> gIntervalMs{10};
std::atomic<std::size_t> gTaskSize{16384};
std::atomic<std::size_t> gCacheBytes{std::size_t{64} << 20};

}  // namespace

int Workers() {
    const int set = gWorkers.load();
    const int workers = set > 0 ? set : std::max(1, omp_get_num_procs());
    const int limit = gLimit.load();
    return limit > 0 ? std::min(workers, limit) : workers;
}

void SetWorkers(int workers) { gWorkers = std::max(0, workers); }

void LimitWorkers(int workers) { gLimit = std::max(0, workers); }

int RunningWorkers() { return gRunning.load(); }

std::size_t Threshold() { return gThreshold.load(); }

void SetThreshold(std::size_t entries) { gThreshold = std::max<std::size_t>(1, entries); }

std::chrono::milliseconds PollInterval() { return std::chrono::milliseconds(gIntervalMs.load()); }

void SetPollInterval(std::chrono::milliseconds interval) {
    gIntervalMs = std::max<std::int64_t>(0, interval.count());
}

std::size_t CacheBytes() { return gCacheBytes.load(); }

void SetCacheBytes(std::size_t bytes) { gCacheBytes = bytes; }

std::size_t TaskSize() { return gTaskSize.load(); }

void SetTaskSize(std::size_t entries) {
    gTaskSize = std::max<std::size_t>(64, (entries + 63) / 64 * 64);
}

bool Worker::checkpoint(std::uint64_t units) {
    run_.doneUnits_.fetch_add(units, std::memory_order_relaxed);
    if (caller_) {
        if (run_.pollDue()) run_.poll();
    } else if (run_.pause_.load(std::memory_order_acquire)) {
        run_.park();
    }
    return !run_.stop_.load(std::memory_order_acquire);
}

Run::Run(WindowOps& window, std::uint64_t totalUnits, int lastPosition, Releaser* leftovers)
    : window_(window),
      totalUnits_(std::max<std::uint64_t>(1, totalUnits)),
      lastPosition_(std::max(0, lastPosition)),
      workers_(Workers()),
      interval_(PollInterval()),
      leftovers_(leftovers),
      shownPosition_(0) {}

Run::~Run() = default;

bool Run::pollDue() const { return Clock::now() >= nextPoll_; }

void Run::publishProgress() {
    const std::uint64_t done = std::min(doneUnits_.load(std::memory_order_relaxed), totalUnits_);
    const double share = static_cast<double>(done) / static_cast<double>(totalUnits_);
    const int position = std::min(lastPosition_, static_cast<int>(share * lastPosition_));
    if (position > shownPosition_) {
        shownPosition_ = position;
        window_.setProgressPosition(position);
    }
}

void Run::poll() {
    publishProgress();
    if (window_.readF1Latch()) {
        if (team_ == 0) {
            window_.beep();
            if (window_.askWarning(kAbortQuestion)) {
                interrupted_ = true;
                stop_ = true;
            }
        } else {
            askWhilePaused();
        }
    }
    // Counted from the end of the read, so that the window, which handles its
    // events at a read when enough time has passed, does so at every read.
    nextPoll_ = Clock::now() + interval_;
}

// The workers park at their next checkpoint while the question comes up: on
// a busy machine a worker may wait a while for a processor before it sees the
// pause, and the question does not wait for it.
void Run::askWhilePaused() {
    std::unique_lock lock(mutex_);
    pause_ = true;
    lock.unlock();
    bool ok = false;
    try {
        window_.beep();
        ok = window_.askWarning(kAbortQuestion);
    } catch (...) {
        lock.lock();
        pause_ = false;
        stop_ = true;
        lock.unlock();
        resume_.notify_all();
        throw;
    }
    lock.lock();
    if (ok) {
        interrupted_ = true;
        stop_ = true;
    }
    pause_ = false;
    lock.unlock();
    resume_.notify_all();
}

void Run::park() {
    std::unique_lock lock(mutex_);
    resume_.wait(lock, [this] { return !pause_.load(); });
}

void Run::runTask(std::size_t t, FunctionRef<void(std::size_t, Worker&)>& task, Worker& w) {
    try {
        task(t, w);
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        stop_ = true;
    } catch (...) {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        stop_ = true;
    }
}

void Run::pollLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        // A poll that is due comes first, even when the workers are done
        // already: the first phase of a run always reads the latch.
        if (pollDue()) {
            lock.unlock();
            poll();
            lock.lock();
        }
        if (finished_ == team_) break;
        changed_.wait_until(lock, nextPoll_, [this] { return finished_ == team_; });
    }
}

void Run::takeTasks(std::size_t tasks, FunctionRef<void(std::size_t, Worker&)>& task) {
    Worker w(*this, 0, true);
    while (!stop_) {
        if (pollDue()) poll();
        if (stop_) break;
        const std::size_t t = nextTask_.fetch_add(1, std::memory_order_relaxed);
        if (t >= tasks) break;
        runTask(t, task, w);
    }
}

bool Run::forEach(std::size_t tasks, FunctionRef<void(std::size_t, Worker&)> task) {
    if (stop_) return false;
    if (tasks == 0) return true;
    nextTask_ = 0;
    finished_ = 0;
    team_ = 0;
    std::exception_ptr windowFailure;

    // The calling thread only reads the latch, sleeping in between: on a
    // machine whose processors are all busy, a thread that wakes from sleep
    // gets one at once, where one that works waits its turn with the rest. It
    // takes the tasks itself only when the runtime gives it no workers. Every
    // phase has the whole team, even with fewer tasks than workers: a smaller
    // team makes libgomp end the threads it no longer needs, and with
    // winpthreads (the Windows build) a thread that is ending while the
    // program exits can deadlock against libgomp's handler at exit.
#pragma omp parallel num_threads(workers_ + 1)
    {
        const int id = omp_get_thread_num();
        if (id == 0) {
            try {
                // Workers beside the calling thread.
                const int team = omp_get_num_threads() - 1;
                gRunning = team;
                if (team == 0) {
                    takeTasks(tasks, task);
                } else {
                    {
                        std::lock_guard lock(mutex_);
                        team_ = team;
                    }
                    changed_.notify_all();
                    pollLoop();
                }
            } catch (...) {
                // Nothing may leave the parallel region: the workers are told
                // to stop, and the exception is thrown again after it.
                windowFailure = std::current_exception();
                std::unique_lock lock(mutex_);
                stop_ = true;
                pause_ = false;
                resume_.notify_all();
                changed_.wait(lock, [this] { return finished_ == team_; });
            }
        } else {
            Worker w(*this, id - 1, false);
            while (!stop_.load(std::memory_order_acquire)) {
                if (pause_.load(std::memory_order_acquire)) park();
                if (stop_.load(std::memory_order_acquire)) break;
                const std::size_t t = nextTask_.fetch_add(1, std::memory_order_relaxed);
                if (t >= tasks) break;
                runTask(t, task, w);
            }
            std::lock_guard lock(mutex_);
            ++finished_;
            changed_.notify_all();
        }
    }
    team_ = 0;
    if (windowFailure) std::rethrow_exception(windowFailure);
    if (failure_) std::rethrow_exception(failure_);
    return !stop_;
}

void Run::count(std::uint64_t units) { doneUnits_.fetch_add(units, std::memory_order_relaxed); }

void Run::setTotal(std::uint64_t units) { totalUnits_ = std::max<std::uint64_t>(1, units); }

void Run::finish() {
    doneUnits_ = totalUnits_;
    publishProgress();
}

}  // namespace narabio::parallel
