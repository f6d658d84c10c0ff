#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "engine/FunctionRef.h"

namespace narabio {

// Entries that a pass after an operation's entry loop (sorting, hashing,
// comparing, compacting) works through between two polls for F1. A pass over
// at most this many entries does not poll at all.
inline constexpr std::size_t kPassBlock = 4096;

// The F1 poll of those passes: true when the user confirmed the question, and
// the pass then stops at once. A default-constructed poll never stops. It
// refers to the callable it was made from, which must outlive it.
using PassPoll = FunctionRef<bool()>;

enum class PassEnd {
    Done,     // every block was worked through
    Left,     // the body ended the pass early
    Stopped,  // the user confirmed F1
};

// Runs body(first, last) over [0, n) in blocks of kPassBlock entries and
// polls between two blocks. The body returns nothing, or false to end the
// pass early.
template <typename Body>
PassEnd InBlocks(std::size_t n, const PassPoll& poll, Body&& body) {
    for (std::size_t first = 0; first < n; first += kPassBlock) {
        if (first > 0 && poll()) return PassEnd::Stopped;
        const std::size_t last = std::min(n, first + kPassBlock);
        if constexpr (std::is_void_v<decltype(body(first, last))>) {
            body(first, last);
        } else {
            if (!body(first, last)) return PassEnd::Left;
        }
    }
    return PassEnd::Done;
}

// The same for a pass that goes in pieces of its own size (bucket by bucket):
// before a piece it polls when at least kPassBlock entries were done since
// the previous poll.
class PassMeter {
  public:
    explicit PassMeter(const PassPoll& poll) : poll_(poll) {}
    // Called before a piece of `entries` entries; true when the poll stopped the pass.
    bool next(std::size_t entries) {
        bool stop = false;
        if (done_ >= kPassBlock) {
            done_ = 0;
            stop = poll_();
        }
        done_ += entries;
        return stop;
    }

  private:
    const PassPoll& poll_;
    std::size_t done_ = 0;
};

}  // namespace narabio
