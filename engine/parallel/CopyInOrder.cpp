#include "engine/parallel/CopyInOrder.h"

#include <algorithm>

#include "engine/parallel/ParallelPasses.h"

namespace narabio::parallel_passes {

namespace {

constexpr std::size_t kNone = ~std::size_t{0};

}  // namespace

CopyInOrder::CopyInOrder(const EntryWord* in, std::size_t n, std::uint64_t* marks, EntryWord* out,
                         std::size_t room, int workers, Test test)
    : in_(in),
      n_(n),
      marks_(marks),
      out_(out),
      room_(room),
      test_(test),
      piece_(parallel::TaskSize()),
      region_(16 * piece_),
      told_((n + piece_ - 1) / piece_),
      counts_(told_.size(), 0),
      copied_(told_.size(), 0),
      helped_(told_.size()),
      waiting_(static_cast<std::size_t>(workers)),
      helpMarks_(static_cast<std::size_t>(workers), std::vector<std::uint64_t>(piece_ / 64 + 1)),
      ready_((room + region_ - 1) / region_) {
    for (std::size_t q = 0; q < told_.size(); ++q) {
        told_[q].store(0, std::memory_order_relaxed);
        helped_[q].store(0, std::memory_order_relaxed);
    }
    // The first regions' pages come in as they are copied into.
    const std::size_t first = std::min(ready_.size(), kRegionsAhead + 1);
    for (std::size_t r = 0; r < ready_.size(); ++r)
        ready_[r].store(r < first ? 1 : 0, std::memory_order_relaxed);
    nextRegion_.store(first);
}

void CopyInOrder::piece(std::size_t q, parallel::Worker& w) {
    const std::size_t from = q * piece_;
    const std::size_t m = std::min(piece_, n_ - from);
    std::uint64_t* kept = marks_ + from / 64;
    const std::size_t count = test_(in_ + from, m, kept);
    w.checkpoint(m);
    tell(q, count, kept, false, w);
    Waiting& mine = waiting_[static_cast<std::size_t>(w.index())];
    if (mine.count == kMostWaiting) help(w);
    // This worker's waiting pieces that have been settled meanwhile.
    std::size_t still = 0;
    for (std::size_t i = 0; i < mine.count; ++i) {
        const std::size_t j = mine.pieces[i];
        const std::uint64_t p = told_[j].load();
        if ((p & kWithEarlier) != 0) {
            copy(j, (p & kCountBits) - counts_[j], marks_ + j * piece_ / 64, w);
        } else {
            mine.pieces[still++] = j;
        }
    }
    mine.count = still;
    bringInAhead();
}

bool CopyInOrder::tell(std::size_t q, std::size_t count, const std::uint64_t* kept,
                       bool onlySettled, parallel::Worker& w) {
    const std::size_t pieces = told_.size();
    // The pieces before: one that has told the count of every piece before
    // it ends the sum; one still at work leaves this piece waiting.
    auto earlier = [this, q](std::size_t& before) {
        before = 0;
        for (std::size_t j = q; j-- > 0;) {
            const std::uint64_t p = told_[j].load();
            before += p & kCountBits;
            if ((p & kWithEarlier) != 0) return true;
            if ((p & kCountOnly) == 0) return false;
        }
        return true;
    };
    std::size_t before = 0;
    bool known = earlier(before);
    if (!known && onlySettled) return false;
    std::uint64_t none = 0;
    if (!told_[q].compare_exchange_strong(
            none, (known ? kWithEarlier | (before + count) : kCountOnly | count))) {
        return false;
    }
    counts_[q] = count;
    if (!known) {
        // The oldest waiting piece is left to the copying afterwards. (After
        // a worker was held up, hundreds of pieces may be waiting.)
        Waiting& mine = waiting_[static_cast<std::size_t>(w.index())];
        if (mine.count == kMostWaiting) {
            std::copy(mine.pieces.begin() + 1, mine.pieces.end(), mine.pieces.begin());
            --mine.count;
        }
        mine.pieces[mine.count++] = q;
        // A look back once more: of this piece and the one before it that
        // settles the pieces after it, one at least sees the other's count,
        // since the loads and stores are sequentially consistent. Whichever
        // settles this piece first goes on.
        if (!earlier(before)) return true;
        std::uint64_t alone = kCountOnly | count;
        if (!told_[q].compare_exchange_strong(alone, kWithEarlier | (before + count))) return true;
    } else {
        copy(q, before, kept, w);
    }
    // The pieces after this one that finished first and wait for it are
    // settled here; each is copied by its own worker.
    std::size_t end = before + count;
    for (std::size_t j = q + 1; j < pieces; ++j) {
        std::uint64_t p = told_[j].load();
        if ((p & kCountOnly) == 0) break;
        const std::size_t next = end + (p & kCountBits);
        if (!told_[j].compare_exchange_strong(p, kWithEarlier | next)) break;
        end = next;
    }
    reached(end);
    return true;
}

void CopyInOrder::help(parallel::Worker& w) {
    const Waiting& mine = waiting_[static_cast<std::size_t>(w.index())];
    // The lowest piece before the oldest one waiting that has not told its
    // count: every piece between the settled ones and it has.
    std::size_t stuck = kNone;
    for (std::size_t j = mine.pieces[0]; j-- > 0;) {
        const std::uint64_t p = told_[j].load();
        if ((p & kWithEarlier) != 0) break;
        if ((p & kCountOnly) == 0) stuck = j;
    }
    if (stuck == kNone || helped_[stuck].exchange(1) != 0) return;
    // Its marks go to this worker's own bit set: its worker may still be
    // writing them in the shared one.
    std::vector<std::uint64_t>& kept = helpMarks_[static_cast<std::size_t>(w.index())];
    const std::size_t from = stuck * piece_;
    const std::size_t m = std::min(piece_, n_ - from);
    tell(stuck, test_(in_ + from, m, kept.data()), kept.data(), true, w);
}

void CopyInOrder::copy(std::size_t q, std::size_t first, const std::uint64_t* kept,
                       parallel::Worker& w) {
    const std::size_t count = counts_[q];
    if (first + count > room_) return;
    if (count > 0 && (ready_[first / region_].load(std::memory_order_acquire) == 0 ||
                      ready_[(first + count - 1) / region_].load(std::memory_order_acquire) == 0)) {
        return;
    }
    const std::size_t from = q * piece_;
    const std::size_t m = std::min(piece_, n_ - from);
    CopyMarkedPiece(in_ + from, m, kept, out_ + first);
    copied_[q] = 1;
    w.checkpoint(m);
}

void CopyInOrder::reached(std::size_t end) {
    std::size_t at = reached_.load(std::memory_order_relaxed);
    while (at < end && !reached_.compare_exchange_weak(at, end, std::memory_order_relaxed)) {
    }
}

void CopyInOrder::bringInAhead() {
    const std::size_t at = reached_.load(std::memory_order_relaxed) / region_;
    std::size_t r = nextRegion_.load(std::memory_order_relaxed);
    while (r < ready_.size() && r <= at + kRegionsAhead) {
        if (!nextRegion_.compare_exchange_weak(r, r + 1, std::memory_order_relaxed)) continue;
        if (r > at) {
            // A write to each page; nothing is copied there before it is ready.
            const std::size_t end = std::min(room_, (r + 1) * region_);
            constexpr std::size_t kPage = 4096 / sizeof(EntryWord);
            for (std::size_t i = r * region_; i < end; i += kPage) out_[i] = 0;
            ready_[r].store(1, std::memory_order_release);
            return;
        }
        // The copying is there already (after a worker was held up): the
        // pages come in as they are copied into.
        ready_[r].store(1, std::memory_order_release);
        ++r;
    }
}

std::vector<std::size_t> CopyInOrder::places() const {
    std::vector<std::size_t> at(counts_.size() + 1, 0);
    for (std::size_t q = 0; q < counts_.size(); ++q) at[q + 1] = at[q] + counts_[q];
    return at;
}

void FinishCopy(parallel::Run& run, const EntryWord* in, std::size_t n, const std::uint64_t* marks,
                const CopyInOrder& copy, const std::vector<std::size_t>& at, WordVector& out) {
    const std::vector<std::uint8_t>& copied = copy.copied();
    const std::size_t kept = at.back();
    if (kept > out.size()) {
        // More were kept than out has room for. A longer list beside it could
        // take more memory than the operation asked for, so out is given
        // back first and every entry is copied again.
        if (!out.empty()) parallel::FreeNow(run, out);
        out.resize(kept);
        CopyMarked(run, in, n, marks, at, out.data());
        return;
    }
    out.resize(kept);
    if (std::find(copied.begin(), copied.end(), 0) != copied.end())
        CopyMarked(run, in, n, marks, at, out.data(), copied.data());
}

}  // namespace narabio::parallel_passes
