#pragma once

// Copying the kept entries of a pass over the list as its pieces finish. The
// pieces (TaskSize() entries each) are handed out in order; each one, once it
// knows which of its entries are kept (a bit set), tells how many, and as
// soon as every piece before it has done so it copies its entries to their
// place in the new list while they are still in its worker's cache. Copying
// in a pass of its own afterwards would read many of the list's cache lines
// from memory a second time.
//
// The new list's pages are brought in ahead of the copying, a region of 16
// pieces' worth of entries at a time (2 MB by default) by one worker each:
// the workers copying side by side write within a few hundred kilobytes of
// each other, and their page faults there would wait on each other in the
// kernel. A region may be copied into once it has been brought in.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/EntryList.h"
#include "engine/Parallel.h"

namespace narabio::parallel_passes {

class CopyInOrder {
  public:
    // The n entries at in, with bit i % 64 of marks[i / 64] set for each one
    // kept; out has room for `room` of them.
    CopyInOrder(const EntryWord* in, std::size_t n, const std::uint64_t* marks, EntryWord* out,
                std::size_t room, int workers);

    // On the worker of piece q, once its marks are final: it keeps `count`
    // entries. Copies that piece and this worker's earlier pieces whose place
    // has become known, where they fit.
    void done(std::size_t q, std::size_t count, parallel::Worker& w);

    // Once every piece is done: where each piece's entries go (the last
    // element: all of them), and which pieces were copied.
    std::vector<std::size_t> places() const;
    const std::vector<std::uint8_t>& copied() const { return copied_; }

  private:
    void copy(std::size_t q, std::size_t first, parallel::Worker& w);
    // A piece's place is now known: its entries go to [from, end). Returns
    // the region to bring in for it, or kNone.
    std::size_t settled(std::size_t from, std::size_t end) const;
    void bringIn(std::size_t region);

    // Regions brought in ahead of the one being copied into.
    static constexpr std::size_t kRegionsAhead = 8;
    static constexpr std::size_t kNone = ~std::size_t{0};

    // What a piece has published: its count alone, or with the counts of
    // every piece before it.
    static constexpr std::uint64_t kCountOnly = std::uint64_t{1} << 62;
    static constexpr std::uint64_t kWithEarlier = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kCountBits = kCountOnly - 1;
    // A worker's pieces still waiting for the pieces before them: the latest
    // few, which are still in its cache.
    static constexpr std::size_t kMostWaiting = 16;
    struct Waiting {
        std::array<std::size_t, kMostWaiting> pieces{};
        std::size_t count = 0;
    };

    const EntryWord* in_;
    std::size_t n_;
    const std::uint64_t* marks_;
    EntryWord* out_;
    std::size_t room_;
    std::size_t piece_;
    std::size_t region_;  // entries of the new list in a region
    // ready_[r]: region r may be copied into.
    std::vector<std::atomic<std::uint8_t>> ready_;
    std::vector<std::atomic<std::uint64_t>> published_;
    std::vector<std::size_t> counts_;
    std::vector<std::uint8_t> copied_;
    std::vector<Waiting> waiting_;
};

// Puts the kept entries of a pass that went through CopyInOrder into out,
// which holds `room` entries: copies what was not copied yet, or, when more
// were kept than out has room for, every kept entry into a new list of the
// right length. The pieces' places are given.
void FinishCopy(parallel::Run& run, const EntryWord* in, std::size_t n, const std::uint64_t* marks,
                const CopyInOrder& copy, const std::vector<std::size_t>& at, WordVector& out);

}  // namespace narabio::parallel_passes
