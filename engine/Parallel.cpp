#include "engine/Parallel.h"

#if defined(_OPENMP)
#include <omp.h>
#else
// Built without OpenMP (the browser's build, which has one thread): the
// parallel region runs once, on the calling thread, as a team of one, which
// then takes every task itself.
namespace {
int omp_get_max_threads() { return 1; }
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
    const int workers = set > 0 ? set : std::max(1, omp_get_max_threads());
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

void Run::runTask(std::size_t t, const Task& task, Worker& w) {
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

namespace {

constexpr std::uint64_t kTaskBits = 0xFFFFFFFFULL;

}  // namespace

bool Run::claim(std::uint64_t phase, std::size_t tasks, std::size_t& t) {
    std::uint64_t v = next_.load(std::memory_order_acquire);
    while ((v >> 32) == phase && (v & kTaskBits) < tasks) {
        if (next_.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel)) {
            t = static_cast<std::size_t>(v & kTaskBits);
            return true;
        }
    }
    return false;
}

void Run::serve(Worker& w) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    while (true) {
        resume_.wait(lock, [&] { return closing_ || phase_ != seen; });
        if (closing_) return;
        seen = phase_;
        const std::size_t tasks = tasks_;
        const Task task = task_;
        lock.unlock();
        // A task that was handed out keeps its phase open, and so the work
        // that task refers to alive.
        std::size_t t = 0;
        while (!stop_.load(std::memory_order_acquire)) {
            if (pause_.load(std::memory_order_acquire)) park();
            if (stop_.load(std::memory_order_acquire) || !claim(seen, tasks, t)) break;
            runTask(t, task, w);
            const std::size_t ended = finished_.fetch_add(1, std::memory_order_acq_rel) + 1;
            if (ended == tasks || stop_.load(std::memory_order_acquire)) {
                std::lock_guard wake(mutex_);
                changed_.notify_all();
            }
        }
        lock.lock();
    }
}

void Run::takeTasks(std::size_t tasks, const Task& task) {
    Worker w(*this, 0, true);
    for (std::size_t t = 0; t < tasks && !stop_; ++t) {
        if (pollDue()) poll();
        if (stop_) break;
        runTask(t, task, w);
    }
}

// Until every task of the phase has ended; once the run stops, no task is
// handed out any more and those that were are waited for. The latch is read
// meanwhile.
void Run::pollUntilDone(std::size_t tasks) {
    std::unique_lock lock(mutex_);
    std::size_t claimed = tasks;
    bool closed = false;
    while (true) {
        if (pollDue()) {
            lock.unlock();
            poll();
            lock.lock();
        }
        if (!closed && stop_) {
            const std::uint64_t v = next_.exchange((phase_ << 32) | kTaskBits);
            claimed = std::min<std::size_t>(static_cast<std::size_t>(v & kTaskBits), tasks);
            closed = true;
        }
        if (finished_ >= claimed) break;
        changed_.wait_until(lock, nextPoll_, [&] { return finished_ >= claimed || stop_; });
    }
    next_.store((phase_ << 32) | kTaskBits);
}

bool Run::forEach(std::size_t tasks, Task task) {
    if (stop_) return false;
    if (tasks == 0) return true;
    if (!inTeam_) {
        bool done = false;
        team([&] { done = forEach(tasks, task); });
        return done;
    }
    if (team_ == 0) {
        takeTasks(tasks, task);
    } else {
        {
            std::lock_guard lock(mutex_);
            ++phase_;
            tasks_ = tasks;
            task_ = task;
            finished_ = 0;
            next_.store(phase_ << 32, std::memory_order_release);
        }
        resume_.notify_all();
        try {
            pollUntilDone(tasks);
        } catch (...) {
            // The window failed: the workers are told to stop, and the tasks
            // they took are waited for before the exception goes on.
            {
                std::lock_guard lock(mutex_);
                stop_ = true;
                pause_ = false;
            }
            resume_.notify_all();
            std::unique_lock lock(mutex_);
            const std::uint64_t v = next_.exchange((phase_ << 32) | kTaskBits);
            const std::size_t claimed =
                std::min<std::size_t>(static_cast<std::size_t>(v & kTaskBits), tasks);
            changed_.wait(lock, [&] { return finished_ >= claimed; });
            throw;
        }
    }
    if (failure_) std::rethrow_exception(failure_);
    return !stop_;
}

void Run::team(FunctionRef<void()> body) {
    if (inTeam_) {
        body();
        return;
    }
    std::exception_ptr bodyFailure;
    closing_ = false;
    // The calling thread only reads the latch while a phase runs, sleeping in
    // between: on a machine whose processors are all busy, a thread that
    // wakes from sleep gets one at once, where one that works waits its turn
    // with the rest. It takes the tasks itself only when the runtime gives it
    // no workers.
#pragma omp parallel num_threads(workers_ + 1)
    {
        if (omp_get_thread_num() == 0) {
            team_ = omp_get_num_threads() - 1;
            gRunning = team_;
            inTeam_ = true;
            try {
                body();
            } catch (...) {
                // Nothing may leave the parallel region.
                bodyFailure = std::current_exception();
            }
            inTeam_ = false;
            {
                std::lock_guard lock(mutex_);
                closing_ = true;
            }
            resume_.notify_all();
        } else {
            Worker w(*this, omp_get_thread_num() - 1, false);
            serve(w);
        }
    }
    team_ = 0;
    if (bodyFailure) std::rethrow_exception(bodyFailure);
}

void Run::count(std::uint64_t units) { doneUnits_.fetch_add(units, std::memory_order_relaxed); }

void Run::setTotal(std::uint64_t units) { totalUnits_ = std::max<std::uint64_t>(1, units); }

void Run::finish() {
    doneUnits_ = totalUnits_;
    publishProgress();
}

}  // namespace narabio::parallel
