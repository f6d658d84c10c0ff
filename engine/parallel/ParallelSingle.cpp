// Single-ising on the workers.
//
// Single-ising: a list in ascending order keeps each entry that differs from
// the one before. Otherwise the entries are spread over buckets by a hash, in
// list order within each bucket; each bucket, small enough for the cache,
// marks the first occurrence of each of its entries; a last pass over the
// list, in the order of the spreading, collects the marked entries.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/Engine.h"
#include "engine/EntryKernels.h"
#include "engine/Parallel.h"
#include "engine/parallel/ParallelPasses.h"

namespace narabio::parallel_passes {

namespace {

class BucketSet {
  public:
    // shiftOut: the bits of the hash that chose the bucket, not used again here.
    explicit BucketSet(int shiftOut) : shiftOut_(shiftOut) {}

    // Empties the set and makes room for about `expected` entries.
    void clear(std::size_t expected) {
        for (std::uint32_t s : used_) slots_[s] = kMark;
        used_.clear();
        const int bits = std::clamp(static_cast<int>(std::bit_width(expected)) + 1, 10, 24);
        if (bits > bits_) rebuild(bits);
    }
    // True when the entry was not in the set yet.
    bool insert(EntryWord key) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = home(key);
        while (slots_[i] != kMark) {
            if (slots_[i] == key) return false;
            i = (i + 1) & mask;
        }
        slots_[i] = key;
        used_.push_back(static_cast<std::uint32_t>(i));
        if (used_.size() * 2 > slots_.size()) rebuild(bits_ + 1);
        return true;
    }

  private:
    std::size_t home(EntryWord key) const {
        return static_cast<std::size_t>((Mix(key) << shiftOut_) >> (64 - bits_));
    }
    void rebuild(int bits) {
        std::vector<EntryWord> keys;
        keys.reserve(used_.size());
        for (std::uint32_t s : used_) keys.push_back(slots_[s]);
        bits_ = bits;
        slots_.assign(std::size_t{1} << bits, kMark);
        used_.clear();
        const std::size_t mask = slots_.size() - 1;
        for (EntryWord key : keys) {
            std::size_t i = home(key);
            while (slots_[i] != kMark) i = (i + 1) & mask;
            slots_[i] = key;
            used_.push_back(static_cast<std::uint32_t>(i));
        }
    }

    std::vector<EntryWord> slots_;
    std::vector<std::uint32_t> used_;
    int bits_ = 0;
    int shiftOut_;
};

// The entries whose bit is set in `keep`, in list order, into result. counts[c]:
// how many are set among the entries of step c.
void Collect(parallel::Run& run, const EntryWord* in, std::size_t n, const std::uint64_t* keep,
             const std::vector<std::size_t>& counts, WordVector& result) {
    std::vector<std::size_t> at(counts.size() + 1, 0);
    for (std::size_t c = 0; c < counts.size(); ++c) at[c + 1] = at[c] + counts[c];
    result.resize(at.back());
    CopyMarked(run, in, n, keep, at, result.data());
}

// Single-ising of a list in ascending order: each entry that differs from the one before.
bool KeepChangesParallel(parallel::Run& run, const EntryWord* in, std::size_t n,
                         WordVector& result) {
    const Split split{n, Step()};
    std::vector<std::size_t> counts(split.tasks(), 0);
    std::unique_ptr<std::uint64_t[]> keep(new std::uint64_t[(n + 63) / 64]);
    run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
        const std::size_t first = split.first(t);
        std::size_t c = 0;
        for (std::size_t i = 0; i < split.count(t); i += 64) {
            std::uint64_t bits = 0;
            for (std::size_t j = first + i; j < std::min(n, first + i + 64); ++j) {
                if (j == 0 || in[j] != in[j - 1]) bits |= std::uint64_t{1} << (j - first - i);
            }
            keep[(first + i) / 64] = bits;
            c += kernels::CountBits(bits);
        }
        counts[t] = c;
        w.checkpoint(split.count(t));
    });
    if (run.stopped()) return false;
    std::size_t kept = 0;
    for (std::size_t c : counts) kept += c;
    if (kept == n) return false;
    Collect(run, in, n, keep.get(), counts, result);
    return true;
}

// Whether in[0] <= in[1] <= ... <= in[m - 1].
NARABIO_ENTRY_LOOP bool Ascending(const EntryWord* in, std::size_t m) {
    bool up = true;
    for (std::size_t j = 1; j < m; ++j) up &= in[j - 1] <= in[j];
    return up;
}

enum class Order { Ascending, Not, Stopped };

// Whether the list is in ascending order. The workers stop looking at the
// first entry out of order, so on most other lists this takes no time; the
// bar does not move.
Order OrderOf(parallel::Run& run, const EntryWord* in, std::size_t n) {
    const Split split{n, Step()};
    std::atomic<bool> disorder{false};
    if (!run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
            if (!disorder.load(std::memory_order_relaxed)) {
                const std::size_t first = split.first(t);
                const bool up = first == 0 ? Ascending(in, split.count(t))
                                           : Ascending(in + first - 1, split.count(t) + 1);
                if (!up) disorder.store(true, std::memory_order_relaxed);
            }
            w.checkpoint(0);
        })) {
        return Order::Stopped;
    }
    return disorder.load() ? Order::Not : Order::Ascending;
}

}  // namespace

bool SingleParallel(parallel::Run& run, const EntryWord* in, std::size_t n, WordVector& result) {
    switch (OrderOf(run, in, n)) {
        case Order::Ascending:
            run.setTotal(2 * std::uint64_t{n});
            return KeepChangesParallel(run, in, n, result);
        case Order::Stopped:
            return false;
        case Order::Not:
            break;
    }
    // Units of the bar already spent on passes that found the list not to fit.
    std::uint64_t spent = 0;
    switch (SingleDense(run, in, n, result, spent)) {
        case DenseEnd::Stopped:
        case DenseEnd::Unchanged:
            return false;
        case DenseEnd::Changed:
            return true;
        case DenseEnd::DoesNotFit:
        case DenseEnd::NotDense:
            break;
    }
    run.setTotal(spent + 5 * std::uint64_t{n});
    // About two steps of entries a bucket (32,768 by default).
    const int bucketBits = std::clamp(static_cast<int>(std::bit_width(n / (2 * Step()))), 1, 11);
    auto bucketOf = [bucketBits](EntryWord w) {
        return static_cast<std::size_t>(Mix(w) >> (64 - bucketBits));
    };
    const Split split = LargeSplit(n, run.workers());
    Buckets buckets(split.tasks(), std::size_t{1} << bucketBits);

    // Counting per bucket.
    if (!run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
            std::uint32_t* count = buckets.counts(t);
            Steps(w, split.first(t), split.count(t),
                  [&](std::size_t i) { ++count[bucketOf(in[i])]; });
        })) {
        return false;
    }
    buckets.place();
    // Where each task's entries start in each bucket, kept for the last pass.
    Buckets placed = buckets;

    WordVector keys(n);
    Touch(run, keys.data(), n);
    if (!run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
            std::uint32_t* next = buckets.counts(t);
            Steps(w, split.first(t), split.count(t), [&](std::size_t i) {
                EntryWord* at = keys.data() + next[bucketOf(in[i])]++;
                AheadInStream(at);
                *at = in[i];
            });
        })) {
        return false;
    }

    // First occurrences, bucket by bucket: marked in their lowest bit.
    std::vector<BucketSet> sets(static_cast<std::size_t>(run.workers()), BucketSet(bucketBits));
    std::atomic<std::size_t> distinct{0};
    if (!run.forEach(placed.count(), [&](std::size_t b, parallel::Worker& w) {
            BucketSet& set = sets[static_cast<std::size_t>(w.index())];
            set.clear(std::min<std::size_t>(placed.size(b), 4096));
            std::size_t found = 0;
            if (Steps(w, placed.begin(b), placed.size(b), [&](std::size_t i) {
                    if (set.insert(keys[i])) {
                        keys[i] |= kMark;
                        ++found;
                    }
                })) {
                distinct.fetch_add(found, std::memory_order_relaxed);
            }
        })) {
        return false;
    }
    std::vector<BucketSet>().swap(sets);
    if (distinct.load() == n) return false;

    // The marks back in list order: each task reads its entries' places in the
    // buckets in the order in which it put them there.
    const std::size_t step = Step();
    std::vector<std::size_t> counts(Split{n, step}.tasks(), 0);
    std::unique_ptr<std::uint64_t[]> keep(new std::uint64_t[(n + 63) / 64]);
    if (!run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
            std::uint32_t* next = placed.counts(t);
            const std::size_t end = split.first(t) + split.count(t);
            // Tasks and steps begin at multiples of 64: each fills whole words of marks.
            for (std::size_t s = split.first(t); s < end; s += step) {
                const std::size_t stop = std::min(end, s + step);
                std::size_t c = 0;
                for (std::size_t i = s; i < stop; i += 64) {
                    std::uint64_t bits = 0;
                    const std::size_t m = std::min<std::size_t>(64, stop - i);
                    for (std::size_t j = 0; j < m; ++j) {
                        const EntryWord* at = keys.data() + next[bucketOf(in[i + j])]++;
                        AheadInStream(at);
                        bits |= (*at & kMark) << j;
                    }
                    keep[i / 64] = bits;
                    c += kernels::CountBits(bits);
                }
                counts[s / step] = c;
                if (!w.checkpoint(stop - s)) return;
            }
        })) {
        return false;
    }
    parallel::FreeOnWorker(run, keys);
    Collect(run, in, n, keep.get(), counts, result);
    return true;
}

}  // namespace narabio::parallel_passes
