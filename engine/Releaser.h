#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/PassPoll.h"

namespace narabio {

// Buffers from this size on are freed on the releasing thread.
inline constexpr std::size_t kBackgroundFreeBytes = std::size_t{32} << 20;

// Frees the large buffers of an operation. Giving the pages of a buffer of a
// few hundred megabytes back to the system takes about a tenth of a second
// (ten times that for ten times the size), a stretch in which nothing could
// poll F1. So large buffers are freed one after the other on a thread of the
// releaser's own while the operation goes on, and the operation waits for
// those frees at its end, polling as it waits; or, with the engine's
// releaser of leftovers, the next look at the memory waits for them, since
// nothing else needs them gone. One thread for all of them:
// while the system takes a buffer back, starting a thread or mapping memory
// waits for it.
class Releaser {
  public:
    explicit Releaser(std::size_t backgroundFrom = kBackgroundFreeBytes)
        : backgroundFrom_(backgroundFrom) {}
    Releaser(const Releaser&) = delete;
    Releaser& operator=(const Releaser&) = delete;
    // Waits for every free handed over.
    ~Releaser();

    // Takes the buffer, which holds `bytes` bytes, and frees it: at once when
    // it is small or the thread cannot be started, else on the thread. The
    // buffer is left empty.
    template <typename Buffer>
    void release(Buffer& buffer, std::size_t bytes) noexcept {
        Buffer taken(std::move(buffer));
        buffer = Buffer();
        if (bytes < backgroundFrom_) return;
        try {
            hand(std::make_unique<HeldBuffer<Buffer>>(std::move(taken)));
        } catch (...) {
            // No thread or no room to note the buffer: it has been freed
            // here, wherever it had got to.
        }
    }

    // Waits until every buffer handed over is freed, polling about once a
    // millisecond meanwhile. Once the poll stopped, waits on without polling
    // and returns false.
    bool wait(const PassPoll& poll);

  private:
    struct Held {
        virtual ~Held() = default;
    };
    template <typename Buffer>
    struct HeldBuffer : Held {
        explicit HeldBuffer(Buffer&& b) : buffer(std::move(b)) {}
        Buffer buffer;
    };

    // Queues a buffer for the thread, starting the thread first when needed.
    void hand(std::unique_ptr<Held> held);
    void run();

    std::size_t backgroundFrom_;
    std::mutex mutex_;
    std::condition_variable wake_;   // to the thread: a buffer or the end
    std::condition_variable freed_;  // from the thread: all handed over are freed
    std::deque<std::unique_ptr<Held>> queue_;
    bool freeing_ = false;
    bool closing_ = false;
    std::thread thread_;
};

// A buffer of n elements, left uninitialised, that goes to a releaser when it
// goes out of scope (freed at once without one).
template <typename T>
class LargeBuffer {
  public:
    explicit LargeBuffer(Releaser* releaser) : releaser_(releaser) {}
    LargeBuffer(std::size_t n, Releaser* releaser) : releaser_(releaser) { allocate(n); }
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;
    ~LargeBuffer() {
        if (releaser_ != nullptr) releaser_->release(data_, bytes_);
    }

    void allocate(std::size_t n) {
        data_.reset(new T[n]);
        bytes_ = n * sizeof(T);
    }
    explicit operator bool() const { return data_ != nullptr; }
    T* get() const { return data_.get(); }
    T& operator[](std::size_t i) const { return data_[i]; }

  private:
    Releaser* releaser_;
    std::unique_ptr<T[]> data_;
    std::size_t bytes_ = 0;
};

}  // namespace narabio
