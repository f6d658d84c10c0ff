#pragma once

// Testing the pieces of a list and copying the kept entries of each as it
// finishes. The pieces (TaskSize() entries each) are handed out in order;
// each one, once it knows which of its entries are kept (a bit set), tells
// how many, and as soon as every piece before it has done so it copies its
// entries to their place in the new list while they are still in its
// worker's cache. Copying in a pass of its own afterwards would read many of
// the list's cache lines from memory a second time.
//
// A worker held up in the middle of a piece (the system gave its processor
// to something else for a few milliseconds) would keep every later piece
// waiting. Once a worker has as many pieces waiting as it keeps, it tests the
// piece that holds them up itself, and whichever of the two workers tells
// its count first goes on with it.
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
    // Marks the entries of in[0..m) that are kept (bit i % 64 of kept[i / 64])
    // and returns how many; the same answer whenever it is asked.
    using Test = FunctionRef<std::size_t(const EntryWord* in, std::size_t m, std::uint64_t* kept)>;

    // The n entries at in, whose marks go to marks; out has room for `room`
    // kept entries.
    CopyInOrder(const EntryWord* in, std::size_t n, std::uint64_t* marks, EntryWord* out,
                std::size_t room, int workers, Test test);

    // Tests piece q on worker w, then copies it and this worker's earlier
    // pieces whose place has become known, where they fit.
    void piece(std::size_t q, parallel::Worker& w);

    // Once every piece is done: where each piece's entries go (the last
    // element: all of them), and which pieces were copied.
    std::vector<std::size_t> places() const;
    const std::vector<std::uint8_t>& copied() const { return copied_; }

  private:
    // Tells piece q's count, found with the marks at `kept`. False when the
    // count had been told already (by the other worker that tested it), or,
    // with onlySettled, when a piece before it has not told its count.
    bool tell(std::size_t q, std::size_t count, const std::uint64_t* kept, bool onlySettled,
              parallel::Worker& w);
    // Tests the piece that holds up the pieces waiting on this worker.
    void help(parallel::Worker& w);
    void copy(std::size_t q, std::size_t first, const std::uint64_t* kept, parallel::Worker& w);
    // The kept entries now reach `end`.
    void reached(std::size_t end);
    // Brings in a region that the copying is about to reach, if there is one.
    void bringInAhead();

    // What a piece has told: its count alone, or with the counts of every
    // piece before it.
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
    // Regions brought in ahead of the one being copied into.
    static constexpr std::size_t kRegionsAhead = 8;

    const EntryWord* in_;
    std::size_t n_;
    std::uint64_t* marks_;
    EntryWord* out_;
    std::size_t room_;
    Test test_;
    std::size_t piece_;
    std::size_t region_;  // entries of the new list in a region
    std::vector<std::atomic<std::uint64_t>> told_;
    std::vector<std::size_t> counts_;  // written by the worker whose count was told
    std::vector<std::uint8_t> copied_;
    std::vector<std::atomic<std::uint8_t>> helped_;
    std::vector<Waiting> waiting_;
    // A worker's marks of the piece it helps with.
    std::vector<std::vector<std::uint64_t>> helpMarks_;
    // ready_[r]: region r may be copied into. The regions are taken in
    // order from nextRegion_, up to kRegionsAhead past the one that the
    // kept entries reach (reached_).
    std::vector<std::atomic<std::uint8_t>> ready_;
    std::atomic<std::size_t> nextRegion_{0};
    std::atomic<std::size_t> reached_{0};
};

// Puts the kept entries of a pass that went through CopyInOrder into out,
// which holds `room` entries: copies what was not copied yet, or, when more
// were kept than out has room for, every kept entry into a new list of the
// right length. The pieces' places are given.
void FinishCopy(parallel::Run& run, const EntryWord* in, std::size_t n, const std::uint64_t* marks,
                const CopyInOrder& copy, const std::vector<std::size_t>& at, WordVector& out);

}  // namespace narabio::parallel_passes
