#include "engine/CopyInOrder.h"

#include <algorithm>

#include "engine/ParallelPasses.h"

namespace narabio::parallel_passes {

CopyInOrder::CopyInOrder(const EntryWord* in, std::size_t n, const std::uint64_t* marks,
                         EntryWord* out, std::size_t room, int workers)
    : in_(in),
      n_(n),
      marks_(marks),
      out_(out),
      room_(room),
      piece_(parallel::TaskSize()),
      region_(16 * piece_),
      ready_((room + region_ - 1) / region_),
      published_((n + piece_ - 1) / piece_),
      counts_(published_.size(), 0),
      copied_(published_.size(), 0),
      waiting_(static_cast<std::size_t>(workers)) {
    // The first regions' pages come in as they are copied into.
    for (std::size_t r = 0; r < ready_.size(); ++r) ready_[r].store(r <= kRegionsAhead ? 1 : 0);
}

std::size_t CopyInOrder::settled(std::size_t from, std::size_t end) const {
    // The piece that reaches into a region (every piece's entries take less
    // than one) brings in the one kRegionsAhead regions on.
    const std::size_t to = end / region_;
    if (to == from / region_) return kNone;
    const std::size_t r = to + kRegionsAhead;
    return r < ready_.size() ? r : kNone;
}

void CopyInOrder::bringIn(std::size_t region) {
    // A write to each page; nothing is copied there before it is ready.
    const std::size_t end = std::min(room_, (region + 1) * region_);
    constexpr std::size_t kPage = 4096 / sizeof(EntryWord);
    for (std::size_t i = region * region_; i < end; i += kPage) out_[i] = 0;
    ready_[region].store(1, std::memory_order_release);
}

void CopyInOrder::copy(std::size_t q, std::size_t first, parallel::Worker& w) {
    const std::size_t count = counts_[q];
    if (first + count > room_) return;
    if (count > 0 && (ready_[first / region_].load(std::memory_order_acquire) == 0 ||
                      ready_[(first + count - 1) / region_].load(std::memory_order_acquire) == 0)) {
        return;
    }
    const std::size_t from = q * piece_;
    const std::size_t m = std::min(piece_, n_ - from);
    CopyMarkedPiece(in_ + from, m, marks_ + from / 64, out_ + first);
    copied_[q] = 1;
    w.checkpoint(m);
}

void CopyInOrder::done(std::size_t q, std::size_t count, parallel::Worker& w) {
    counts_[q] = count;
    const std::size_t pieces = published_.size();
    // The pieces before: one that has published the count of every piece
    // before it ends the sum; one still at work leaves this piece waiting.
    // The loads and stores are sequentially consistent: of a piece that
    // publishes its count alone and the piece before it that settles, one at
    // least sees the other.
    std::size_t before = 0;
    bool known = true;
    for (std::size_t j = q; j-- > 0;) {
        const std::uint64_t p = published_[j].load();
        before += p & kCountBits;
        if ((p & kWithEarlier) != 0) break;
        if ((p & kCountOnly) == 0) {
            known = false;
            break;
        }
    }
    Waiting& mine = waiting_[static_cast<std::size_t>(w.index())];
    if (known) {
        std::size_t end = before + count;
        published_[q].store(kWithEarlier | end);
        // Each piece is settled once, so each region is brought in once.
        std::array<std::size_t, 4> toBringIn{};
        std::size_t regions = 0;
        if (const std::size_t r = settled(before, end); r != kNone) toBringIn[regions++] = r;
        copy(q, before, w);
        // The pieces after this one that finished first and wait for it are
        // settled here; each is copied by its own worker.
        for (std::size_t j = q + 1; j < pieces; ++j) {
            std::uint64_t p = published_[j].load();
            if ((p & kCountOnly) == 0) break;
            const std::size_t from = end;
            end += p & kCountBits;
            if (!published_[j].compare_exchange_strong(p, kWithEarlier | end)) break;
            if (const std::size_t r = settled(from, end); r != kNone) {
                if (regions == toBringIn.size()) {
                    bringIn(r);
                } else {
                    toBringIn[regions++] = r;
                }
            }
        }
        for (std::size_t i = 0; i < regions; ++i) bringIn(toBringIn[i]);
    } else {
        published_[q].store(kCountOnly | count);
        // The oldest waiting piece is left to the copying afterwards. (After
        // a worker was held up, hundreds of pieces may be waiting.)
        if (mine.count == kMostWaiting) {
            std::copy(mine.pieces.begin() + 1, mine.pieces.end(), mine.pieces.begin());
            --mine.count;
        }
        mine.pieces[mine.count++] = q;
    }
    // This worker's waiting pieces that have been settled meanwhile.
    std::size_t still = 0;
    for (std::size_t i = 0; i < mine.count; ++i) {
        const std::size_t j = mine.pieces[i];
        const std::uint64_t p = published_[j].load();
        if ((p & kWithEarlier) != 0) {
            copy(j, (p & kCountBits) - counts_[j], w);
        } else {
            mine.pieces[still++] = j;
        }
    }
    mine.count = still;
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
