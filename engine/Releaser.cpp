#include "engine/Releaser.h"

#include <chrono>

namespace narabio {

Releaser::~Releaser() {
    wait(PassPoll());
    if (!thread_.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void Releaser::hand(std::unique_ptr<Held> held) {
    // Started before the first buffer is queued: no buffer is being given
    // back yet, which would hold up the new thread's stack.
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(held));
    }
    wake_.notify_one();
}

void Releaser::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return !queue_.empty() || closing_; });
        if (queue_.empty()) return;
        std::unique_ptr<Held> next = std::move(queue_.front());
        queue_.pop_front();
        freeing_ = true;
        lock.unlock();
        next.reset();
        lock.lock();
        freeing_ = false;
        if (queue_.empty()) freed_.notify_all();
    }
}

bool Releaser::wait(const PassPoll& poll) {
    bool stopped = false;
    std::unique_lock<std::mutex> lock(mutex_);
    auto busy = [this] { return freeing_ || !queue_.empty(); };
    while (busy()) {
        freed_.wait_for(lock, std::chrono::milliseconds(1));
        if (stopped || !busy()) continue;
        // The poll may show the question: the thread goes on meanwhile.
        lock.unlock();
        stopped = poll();
        lock.lock();
    }
    return !stopped;
}

}  // namespace narabio
