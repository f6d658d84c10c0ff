// Dictionary sort on the workers, and the command frame of both it and the
// single-ising (ParallelSingle.cpp).
//
// One pass finds out whether the list is already in ascending or
// descending order and in which bits its entries differ. Otherwise one pass
// spreads the entries over buckets by their highest differing bits, and each
// bucket, small enough for the cache, is sorted by one worker on its own
// (a bucket that came out too large is sorted by all workers together).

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
#include "engine/parallel/ParallelPasses.h"

namespace narabio {

namespace parallel_passes {

namespace {

// What one pass over the list tells.
struct Shape {
    bool ascending = true;
    bool descending = true;
    EntryWord ones = 0;
    EntryWord zeros = ~EntryWord{0};
};

// The shape of in[0..n), on the workers; with counted, the entries count for the bar.
Shape Survey(parallel::Run& run, const EntryWord* in, std::size_t n, bool counted = true) {
    const Split split{n, Step()};
    std::vector<Shape> parts(split.tasks());
    run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
        const std::size_t first = split.first(t);
        // Each task also compares its last entry with the next task's first.
        const std::size_t end = std::min(n, first + split.count(t) + 1);
        Shape s;
        for (std::size_t i = first; i < end; ++i) {
            if (i + 1 < end) {
                s.ascending &= in[i] <= in[i + 1];
                s.descending &= in[i] >= in[i + 1];
            }
            s.ones |= in[i];
            s.zeros &= in[i];
        }
        parts[t] = s;
        w.checkpoint(counted ? split.count(t) : 0);
    });
    Shape all;
    for (const Shape& s : parts) {
        all.ascending &= s.ascending;
        all.descending &= s.descending;
        all.ones |= s.ones;
        all.zeros &= s.zeros;
    }
    return all;
}

constexpr int kDigitBits = 8;
constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;

// The low bit of each digit: windows of kDigitBits bits from the lowest bit in
// which the entries differ, each next one from the next such bit above it.
std::vector<int> PlanDigits(EntryWord varying) {
    std::vector<int> shifts;
    while (varying != 0) {
        const int low = std::countr_zero(varying);
        shifts.push_back(low);
        if (low + kDigitBits >= 64) break;
        varying &= ~((EntryWord{1} << (low + kDigitBits)) - 1);
    }
    return shifts;
}

// Sorts data[0..m) on one thread, in the bits of `bits` (the others are equal
// for all these entries), with scratch room for m entries. A bucket may hold a
// good part of the list: the flags are looked at as it goes, and when the run
// is to stop, the bucket is left unsorted.
void SortBucket(parallel::Worker& w, EntryWord* data, EntryWord* scratch, std::size_t m,
                EntryWord bits) {
    if (m < 2) return;
    if (m <= 64) {
        std::sort(data, data + m);
        return;
    }
    EntryWord ones = 0;
    EntryWord zeros = ~EntryWord{0};
    // The passes count nothing for the bar: the bucket does once it is sorted.
    auto survey = [&](std::size_t i) {
        ones |= data[i];
        zeros &= data[i];
    };
    if (!Steps(w, 0, m, survey, false)) return;
    const std::vector<int> digits = PlanDigits((ones ^ zeros) & bits);
    if (digits.empty()) return;
    std::vector<std::array<std::uint32_t, kDigits>> count(digits.size());
    for (auto& c : count) c.fill(0);
    auto tally = [&](std::size_t i) {
        for (std::size_t d = 0; d < digits.size(); ++d) {
            ++count[d][(data[i] >> digits[d]) & (kDigits - 1)];
        }
    };
    if (!Steps(w, 0, m, tally, false)) return;
    EntryWord* from = data;
    EntryWord* to = scratch;
    for (std::size_t d = 0; d < digits.size(); ++d) {
        std::uint32_t sum = 0;
        for (std::uint32_t& c : count[d]) {
            const std::uint32_t v = c;
            c = sum;
            sum += v;
        }
        const int shift = digits[d];
        std::uint32_t* next = count[d].data();
        auto scatter = [from, to, next, shift](std::size_t i) {
            to[next[(from[i] >> shift) & (kDigits - 1)]++] = from[i];
        };
        if (!Steps(w, 0, m, scatter, false)) return;
        std::swap(from, to);
    }
    if (from != data) std::copy(from, from + m, data);
}

// One pass by the digit at shift, from[0..n) into to[0..n), keeping order
// within a digit. Returns where each digit's entries begin (and n at the end).
std::vector<std::size_t> RadixPass(parallel::Run& run, const EntryWord* from, EntryWord* to,
                                   std::size_t n, int shift, int bits) {
    const Split split = LargeSplit(n, run.workers());
    const std::size_t mask = (std::size_t{1} << bits) - 1;
    Buckets buckets(split.tasks(), mask + 1);
    auto digit = [shift, mask](EntryWord w) { return static_cast<std::size_t>(w >> shift) & mask; };
    if (!run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
            std::uint32_t* count = buckets.counts(t);
            Steps(w, split.first(t), split.count(t),
                  [&](std::size_t i) { ++count[digit(from[i])]; });
        })) {
        return {};
    }
    buckets.place();
    std::vector<std::size_t> starts(mask + 2);
    for (std::size_t d = 0; d <= mask; ++d) starts[d] = buckets.begin(d);
    starts[mask + 1] = n;
    run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
        std::uint32_t* next = buckets.counts(t);
        Steps(w, split.first(t), split.count(t), [&](std::size_t i) {
            EntryWord* at = to + next[digit(from[i])]++;
            AheadInStream(at);
            *at = from[i];
        });
    });
    return starts;
}

// Buckets up to this size are sorted by one worker in the cache (2 MB by default).
std::size_t BucketLimit() { return 16 * Step(); }

// How many of the highest differing bits (from high down) choose the bucket:
// the fewest from 11 up to 16 with which no bucket of an even sample of the
// list comes out larger than half the limit. Entries made of a few letters use
// few of the values that their bits could take, so the count depends on them.
int TopBits(const EntryWord* in, std::size_t n, int high, int low) {
    const int span = high - low + 1;
    const std::size_t samples = std::min<std::size_t>(n, 16384);
    std::vector<EntryWord> sample(samples);
    for (std::size_t i = 0; i < samples; ++i) sample[i] = in[i * (n / samples)];
    std::sort(sample.begin(), sample.end());
    const int most = std::min(16, span);
    for (int bits = std::min(11, span); bits < most; ++bits) {
        const int shift = high + 1 - bits;
        std::size_t longest = 0;
        for (std::size_t i = 0, j = 0; i < samples; i = j) {
            while (j < samples && (sample[j] >> shift) == (sample[i] >> shift)) ++j;
            longest = std::max(longest, j - i);
        }
        if (longest * (n / samples) <= BucketLimit() / 2) return bits;
    }
    return most;
}

// Sorts in[0..n) into result; false when the list is already in order.
}  // namespace

bool SortParallel(parallel::Run& run, const EntryWord* in, std::size_t n, WordVector& result) {
    const Shape shape = Survey(run, in, n);
    if (run.stopped() || shape.ascending) return false;
    result.resize(n);
    if (shape.descending) {
        run.setTotal(2 * std::uint64_t{n});
        // Each task writes a long stretch of the fresh result.
        const Split split{n, parallel::StretchSize(n)};
        run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
            parallel::InPieces(
                w, split.first(t), split.count(t), [&](std::size_t first, std::size_t m) {
                    std::reverse_copy(in + first, in + first + m, result.data() + (n - first - m));
                });
        });
        return true;
    }
    // The highest bits in which entries differ choose the bucket.
    const EntryWord varying = shape.ones ^ shape.zeros;
    const int high = 63 - std::countl_zero(varying);
    const int low = std::countr_zero(varying);
    const int topBits = TopBits(in, n, high, low);
    const int shift = high + 1 - topBits;
    run.setTotal(std::uint64_t{n} * 4);
    Touch(run, result.data(), n);
    const std::vector<std::size_t> start = RadixPass(run, in, result.data(), n, shift, topBits);
    if (run.stopped()) return true;

    // Each bucket is sorted by one worker, the largest first, in room of its
    // own; a bucket too large for that (far more than an even share) is
    // sorted by all workers together, digit by digit.
    const std::size_t buckets = start.size() - 1;
    const std::size_t share =
        std::max(BucketLimit(), n / (2 * static_cast<std::size_t>(run.workers())));
    auto sizeOf = [&](std::size_t b) { return start[b + 1] - start[b]; };
    std::vector<std::size_t> alone;
    std::vector<std::size_t> together;
    std::uint64_t togetherEntries = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        if (sizeOf(b) < 2) continue;
        if (sizeOf(b) <= share) {
            alone.push_back(b);
        } else {
            together.push_back(b);
            togetherEntries += sizeOf(b);
        }
    }
    std::sort(alone.begin(), alone.end(),
              [&](std::size_t a, std::size_t b) { return sizeOf(a) > sizeOf(b); });
    // Two passes for each digit below the top ones in the buckets sorted together.
    run.setTotal(std::uint64_t{n} * 4 +
                 togetherEntries * 2 *
                     static_cast<std::uint64_t>((shift + kDigitBits - 1) / kDigitBits));
    const EntryWord below = shift == 0 ? 0 : (EntryWord{1} << shift) - 1;
    std::vector<WordVector> room(static_cast<std::size_t>(run.workers()));
    run.forEach(alone.size(), [&](std::size_t i, parallel::Worker& w) {
        const std::size_t b = alone[i];
        const std::size_t m = sizeOf(b);
        WordVector& mine = room[static_cast<std::size_t>(w.index())];
        if (mine.size() < m) mine.resize(m);
        SortBucket(w, result.data() + start[b], mine.data(), m, below);
        w.checkpoint(m);
    });
    parallel::FreeNow(run, room);
    // Such a bucket holds a large part of the list: what is done to it as a
    // whole is done on the workers too, the window's thread only reading the
    // latch meanwhile. They share one second buffer, as long as the longest
    // of them, whose pages are brought in once, a long stretch a worker.
    std::size_t longest = 0;
    for (std::size_t b : together) longest = std::max(longest, sizeOf(b));
    WordVector other;
    for (std::size_t b : together) {
        if (run.stopped()) break;
        EntryWord* data = result.data() + start[b];
        const std::size_t m = sizeOf(b);
        const Shape shape = Survey(run, data, m, false);
        if (run.stopped()) break;
        if (shape.ascending) continue;
        const std::vector<int> digits = PlanDigits((shape.ones ^ shape.zeros) & below);
        if (digits.empty()) continue;
        if (other.empty()) {
            other.resize(longest);
            Touch(run, other.data(), longest);
        }
        EntryWord* buffers[2] = {data, other.data()};
        int from = 0;
        for (int d : digits) {
            RadixPass(run, buffers[from], buffers[from ^ 1], m, d, kDigitBits);
            from ^= 1;
        }
        if (from != 0) {
            const Split split{m, Step()};
            run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
                std::copy_n(other.data() + split.first(t), split.count(t), data + split.first(t));
                w.checkpoint(0);
            });
        }
    }
    if (!other.empty()) parallel::FreeNow(run, other);
    return true;
}

// An open-addressing set of entries for one bucket at a time. The slots taken
// are remembered, so that emptying it costs no more than filling it.

}  // namespace parallel_passes

using parallel_passes::kSetBytes;
using parallel_passes::SingleParallel;
using parallel_passes::SortParallel;

std::uint64_t Engine::SortOrSingleParallelNeed(std::uint64_t n, bool sortMode) {
    const std::uint64_t workers = static_cast<std::uint64_t>(parallel::Workers());
    // Sorting: the result and room to sort the buckets in, at most as much
    // again. Single-ising: the entries spread over the buckets, one mark per
    // entry, the result, and each worker's set.
    return sortMode ? 2 * n * kEntryBytes : 2 * n * kEntryBytes + n / 8 + workers * kSetBytes;
}

Engine::LoopEnd Engine::OrderOnWorkers(std::span<const EntryWord> list, WordVector& result,
                                       bool sortMode) {
    const std::size_t n = list.size();
    const EntryWord* in = list.data();
    parallel::Run run(window_, 4 * std::uint64_t{n}, n == 0 ? 0 : static_cast<int>(n - 1),
                      &leftovers_);
    bool changed = false;
    run.team([&] {
        changed = sortMode ? SortParallel(run, in, n, result) : SingleParallel(run, in, n, result);
    });
    if (run.outOfMemory()) throw std::bad_alloc();
    const bool interrupted = run.interrupted();
    if (!interrupted) run.finish();
    return {changed, interrupted};
}

}  // namespace narabio
