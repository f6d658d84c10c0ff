// The releaser frees large buffers on a thread of its own, so that the
// operation can poll F1 while the system takes the memory back, and waits for
// them at the end, polling until the user stops.

#include <atomic>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Skips.h"

#include "engine/Releaser.h"

namespace narabio::testing {
namespace {

// What became of a probe: freed or not, and on which thread.
struct Fate {
    std::atomic<bool> freed{false};
    std::thread::id thread;
};

// A buffer that notes when and where it is freed; its destructor first waits
// for the gate, when it has one.
class Probe {
  public:
    Probe() = default;
    Probe(Fate* fate, std::shared_future<void> gate = {}) : fate_(fate), gate_(std::move(gate)) {}
    Probe(Probe&& o) noexcept
        : fate_(std::exchange(o.fate_, nullptr)), gate_(std::exchange(o.gate_, {})) {}
    Probe& operator=(Probe&& o) noexcept {
        std::swap(fate_, o.fate_);
        std::swap(gate_, o.gate_);
        return *this;
    }
    ~Probe() {
        if (fate_ == nullptr) return;
        if (gate_.valid()) gate_.wait();
        fate_->thread = std::this_thread::get_id();
        fate_->freed = true;
    }
    bool holds() const { return fate_ != nullptr; }

  private:
    Fate* fate_ = nullptr;
    std::shared_future<void> gate_;
};

constexpr std::size_t kLarge = 1000;

TEST(Releaser, FreesSmallBuffersAtOnce) {
    Releaser r(kLarge);
    Fate fate;
    Probe p(&fate);
    r.release(p, kLarge - 1);
    EXPECT_FALSE(p.holds());
    EXPECT_TRUE(fate.freed);
    EXPECT_EQ(fate.thread, std::this_thread::get_id());
    int polls = 0;
    auto poll = [&] {
        ++polls;
        return false;
    };
    EXPECT_TRUE(r.wait(PassPoll(poll)));
    EXPECT_EQ(polls, 0) << "nothing to wait for";
}

TEST(Releaser, FreesLargeBuffersOnItsThreadAndPollsWhileWaiting) {
    NARABIO_NEEDS_THREADS("the releaser frees on a thread of its own");
    Releaser r(kLarge);
    std::promise<void> open;
    Fate fate;
    Probe p(&fate, open.get_future().share());
    r.release(p, kLarge);
    EXPECT_FALSE(p.holds()) << "the buffer handed over is left empty";
    EXPECT_FALSE(fate.freed) << "freed before its gate opened";
    int polls = 0;
    auto poll = [&] {
        if (++polls == 3) open.set_value();
        return false;
    };
    EXPECT_TRUE(r.wait(PassPoll(poll)));
    EXPECT_GE(polls, 3);
    EXPECT_TRUE(fate.freed);
    EXPECT_NE(fate.thread, std::this_thread::get_id());
}

TEST(Releaser, AStopWhileWaitingEndsThePollingNotTheWait) {
    NARABIO_NEEDS_THREADS("the releaser frees on a thread of its own");
    Releaser r(kLarge);
    std::promise<void> open;
    Fate first;
    Fate second;
    Probe a(&first, open.get_future().share());
    Probe b(&second);
    r.release(a, kLarge);
    r.release(b, kLarge);
    int polls = 0;
    auto poll = [&] {
        ++polls;
        // OK is answered; the frees go on meanwhile.
        open.set_value();
        return true;
    };
    EXPECT_FALSE(r.wait(PassPoll(poll)));
    EXPECT_EQ(polls, 1);
    EXPECT_TRUE(first.freed);
    EXPECT_TRUE(second.freed);
}

TEST(Releaser, ItsEndWaitsForTheFreesHandedOver) {
    std::vector<Fate> fates(4);
    {
        Releaser r(kLarge);
        for (Fate& f : fates) {
            Probe p(&f);
            r.release(p, kLarge);
        }
    }
    for (const Fate& f : fates) EXPECT_TRUE(f.freed);
}

}  // namespace
}  // namespace narabio::testing
