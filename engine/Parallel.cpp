#include "engine/Parallel.h"

#include <omp.h>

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
std::atomic<std::int64_t> gIntervalMs{25};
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

void Run::askWhilePaused() {
    std::unique_lock lock(mutex_);
    pause_ = true;
    changed_.wait(lock, [this] { return parked_ + finished_ == team_; });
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
    if (!pause_) return;
    ++parked_;
    changed_.notify_all();
    resume_.wait(lock, [this] { return !pause_.load(); });
    --parked_;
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

// The calling thread's share of a phase: tasks like any worker, with the
// latch read between them and at their checkpoints; then, until the workers
// are done, the latch alone. The end of a phase is usually near by then, and
// a thread woken from sleep takes a while to run again: it first waits
// without sleeping, for a millisecond at most.
void Run::workAndPoll(std::size_t tasks, FunctionRef<void(std::size_t, Worker&)>& task) {
    takeTasks(tasks, task);
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(1);
    while (finished_.load(std::memory_order_acquire) != team_ && Clock::now() < until) {
        if (pollDue()) poll();
        std::this_thread::yield();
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
    parked_ = 0;
    finished_ = 0;
    team_ = 0;
    std::exception_ptr windowFailure;

    // The calling thread is one of the workers; with a single worker it only
    // reads the latch. Every phase has the whole team, even with fewer tasks
    // than workers: a smaller team makes libgomp end the threads it no longer
    // needs, and with winpthreads (the Windows build) a thread that is ending
    // while the program exits can deadlock against libgomp's handler at exit.
    const bool callerWorks = workers_ > 1;
#pragma omp parallel num_threads(callerWorks ? workers_ : 2)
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
                    if (callerWorks && tasks > 1) workAndPoll(tasks, task);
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
            Worker w(*this, callerWorks ? id : id - 1, false);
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
