#pragma once

// What the parallel sort and the parallel single-ising share: the splitting
// of the list into tasks, the passes over it and the buckets.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/Engine.h"
#include "engine/Parallel.h"

namespace narabio::parallel_passes {

// Entries use the top 60 bits of a word, so a word with its lowest bit set is
// never an entry: it marks a free slot of a hash table, or a marked entry.
constexpr EntryWord kMark = 1;

inline std::uint64_t Mix(EntryWord w) { return w * 0x9E3779B97F4A7C15ULL; }

// Entries between two checkpoints, and of a task of the simple passes.
inline std::size_t Step() { return parallel::TaskSize(); }

// Consecutive entries in tasks of `size` (the last one shorter).
struct Split {
    std::size_t n;
    std::size_t size;
    std::size_t tasks() const { return (n + size - 1) / size; }
    std::size_t first(std::size_t t) const { return t * size; }
    std::size_t count(std::size_t t) const { return std::min(size, n - t * size); }
};

// Tasks for the passes that spread entries over buckets: large, so that each
// task's share of every bucket is long, but a few per worker so that the work
// stays even. A multiple of Step().
inline Split LargeSplit(std::size_t n, int workers) {
    const std::size_t wanted = static_cast<std::size_t>(workers) * 4;
    std::size_t size = (n + wanted - 1) / wanted;
    const std::size_t step = Step();
    size = std::max(step, (size + step - 1) / step * step);
    return {n, size};
}

// Runs f(i) for i in [first, first + count), with a checkpoint every Step()
// entries (that counts them for the bar unless not counted).
template <typename F>
bool Steps(parallel::Worker& w, std::size_t first, std::size_t count, F&& f, bool counted = true) {
    return parallel::InPieces(
        w, first, count,
        [&](std::size_t from, std::size_t m) {
            for (std::size_t i = from; i < from + m; ++i) f(i);
        },
        counted);
}

// Touches every page of a buffer just allocated, each worker a long stretch of
// its own. Threads that write fresh memory at many places at once, as the
// spreading over buckets does, wait on each other for its pages; touched in
// stretches first, the pages come quickly.
template <typename T>
void Touch(parallel::Run& run, T* data, std::size_t count) {
    constexpr std::size_t kPage = 4096 / sizeof(T);
    const Split split = LargeSplit(count, run.workers());
    const std::size_t between = std::max(kPage, Step() / kPage * kPage);
    run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
        // A stretch takes a while (100 MB on two cores): the flags are looked
        // at as it goes, with nothing counted for the bar.
        const std::size_t end = split.first(t) + split.count(t);
        for (std::size_t i = split.first(t); i < end; i += kPage) {
            data[i] = T{};
            if ((i - split.first(t)) % between == 0 && !w.checkpoint(0)) return;
        }
    });
}

// Counts per bucket of each task, and where each task's entries of a bucket go.
class Buckets {
  public:
    Buckets(std::size_t tasks, std::size_t buckets)
        : tasks_(tasks), buckets_(buckets), at_(tasks * buckets, 0), start_(buckets + 1, 0) {}
    // Lists hold fewer than 2^31 entries, so 32 bits hold any place.
    std::uint32_t* counts(std::size_t task) { return at_.data() + task * buckets_; }
    // Turns the counts into the first place of each task's share, bucket by
    // bucket and task by task, so that every bucket keeps list order. The
    // counts are read task after task, in the order they lie in: a task's
    // counts for 65,536 buckets take 256 KB, and going through them bucket
    // by bucket (tasks apart) took 40 ms for a list of 10^8 on 60 tasks.
    void place() {
        std::vector<std::size_t> next(buckets_, 0);
        for (std::size_t t = 0; t < tasks_; ++t) {
            const std::uint32_t* count = counts(t);
            for (std::size_t b = 0; b < buckets_; ++b) next[b] += count[b];
        }
        std::size_t sum = 0;
        for (std::size_t b = 0; b < buckets_; ++b) {
            start_[b] = sum;
            sum += next[b];
            next[b] = start_[b];
        }
        start_[buckets_] = sum;
        for (std::size_t t = 0; t < tasks_; ++t) {
            std::uint32_t* at = counts(t);
            for (std::size_t b = 0; b < buckets_; ++b) {
                const std::size_t c = at[b];
                at[b] = static_cast<std::uint32_t>(next[b]);
                next[b] += c;
            }
        }
    }
    std::size_t begin(std::size_t bucket) const { return start_[bucket]; }
    std::size_t size(std::size_t bucket) const { return start_[bucket + 1] - start_[bucket]; }
    std::size_t count() const { return buckets_; }

  private:
    std::size_t tasks_;
    std::size_t buckets_;
    std::vector<std::uint32_t> at_;
    std::vector<std::size_t> start_;
};

// Spreading reads or writes one stream per bucket; the hardware follows only
// a few streams, so each stream's next cache line is asked for as it is reached.
inline void AheadInStream(const EntryWord* at) {
    if ((reinterpret_cast<std::uintptr_t>(at) & 63) == 0) {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(at + 8, 1);
#endif
    }
}

// Bytes a worker of single-ising takes for its set: a bucket of about 32,768
// entries needs at most 2^16 slots and their numbers, a lop-sided one more.
constexpr std::uint64_t kSetBytes = (std::uint64_t{1} << 17) * (kEntryBytes + 4);

// Copies the entries of in[0..m) whose bit is set (bit i % 64 of bits[i / 64])
// to `to`, in list order; returns the end of what it wrote.
inline EntryWord* CopyMarkedPiece(const EntryWord* in, std::size_t m, const std::uint64_t* bits,
                                  EntryWord* to) {
    for (std::size_t i = 0; i < m; i += 64) {
        for (std::uint64_t b = bits[i / 64]; b != 0; b &= b - 1) {
            *to++ = in[i + static_cast<std::size_t>(std::countr_zero(b))];
        }
    }
    return to;
}

// Copies the entries of in[0..n) whose bit is set (bit i % 64 of marks[i / 64])
// to out, in list order. The list is cut in pieces of TaskSize() entries, and
// at[p] is where the entries of piece p go (at[pieces]: all of them). Each
// task takes the pieces that fill a stretch of out of its own, however few
// entries are marked; when hardly any are, a task still reads the bits of no
// more than 16 long stretches of the list.
void CopyMarked(parallel::Run& run, const EntryWord* in, std::size_t n, const std::uint64_t* marks,
                const std::vector<std::size_t>& at, EntryWord* out);

// Dictionary sort and single-ising of the n entries at in on the workers of
// run; false when the result equals the input (it is then left empty).
bool SortParallel(parallel::Run& run, const EntryWord* in, std::size_t n, WordVector& result);
bool SingleParallel(parallel::Run& run, const EntryWord* in, std::size_t n, WordVector& result);

// Single-ising of a list that is not in ascending order, when its entries all
// have one length and ranks from a narrow span (ParallelSingleDense.cpp); how
// it ended. spent: units of the bar counted before, to which each pass that
// found the list not to fit adds the list's length.
enum class DenseEnd {
    NotDense,    // the list is not such a list; nothing was done
    DoesNotFit,  // found out in a first pass over the list
    Stopped,
    Unchanged,  // no repeats: the result is left empty
    Changed,
};
DenseEnd SingleDense(parallel::Run& run, const EntryWord* in, std::size_t n, WordVector& result,
                     std::uint64_t& spent);

}  // namespace narabio::parallel_passes
