// Dictionary sort and single-ising on the workers.
//
// Sort: one pass finds out whether the list is already in ascending or
// descending order and in which bits its entries differ. Otherwise one pass
// spreads the entries over buckets by their highest differing bits, and each
// bucket, small enough for the cache, is sorted by one worker on its own
// (a bucket that came out too large is sorted by all workers together).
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
#include "engine/Parallel.h"

namespace narabio {

namespace {

// Entries use the top 60 bits of a word, so a word with its lowest bit set is
// never an entry: it marks a free slot of a hash table, or a marked entry.
constexpr EntryWord kMark = 1;

inline std::uint64_t Mix(EntryWord w) { return w * 0x9E3779B97F4A7C15ULL; }

// Entries between two checkpoints, and of a task of the simple passes.
std::size_t Step() { return parallel::TaskSize(); }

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
Split LargeSplit(std::size_t n, int workers) {
    const std::size_t wanted = static_cast<std::size_t>(workers) * 4;
    std::size_t size = (n + wanted - 1) / wanted;
    const std::size_t step = Step();
    size = std::max(step, (size + step - 1) / step * step);
    return {n, size};
}

// Runs f(i) for i in [first, first + count), with a checkpoint every Step() entries.
template <typename F>
bool Steps(parallel::Worker& w, std::size_t first, std::size_t count, F&& f) {
    const std::size_t step = Step();
    for (std::size_t done = 0; done < count;) {
        const std::size_t m = std::min(step, count - done);
        for (std::size_t i = first + done; i < first + done + m; ++i) f(i);
        done += m;
        if (!w.checkpoint(m)) return false;
    }
    return true;
}

// Touches every page of a buffer just allocated, each worker a long stretch of
// its own. Threads that write fresh memory at many places at once, as the
// spreading over buckets does, wait on each other for its pages; touched in
// stretches first, the pages come quickly.
template <typename T>
void Touch(parallel::Run& run, T* data, std::size_t count) {
    constexpr std::size_t kPage = 4096 / sizeof(T);
    const Split split = LargeSplit(count, run.workers());
    run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker&) {
        for (std::size_t i = split.first(t); i < split.first(t) + split.count(t); i += kPage) {
            data[i] = T{};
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
    // bucket and task by task, so that every bucket keeps list order.
    void place() {
        std::size_t sum = 0;
        for (std::size_t b = 0; b < buckets_; ++b) {
            start_[b] = sum;
            for (std::size_t t = 0; t < tasks_; ++t) {
                const std::size_t c = at_[t * buckets_ + b];
                at_[t * buckets_ + b] = static_cast<std::uint32_t>(sum);
                sum += c;
            }
        }
        start_[buckets_] = sum;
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

// What one pass over the list tells.
struct Shape {
    bool ascending = true;
    bool descending = true;
    EntryWord ones = 0;
    EntryWord zeros = ~EntryWord{0};
};

Shape Survey(parallel::Run& run, const EntryWord* in, std::size_t n) {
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
        w.checkpoint(split.count(t));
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
// for all these entries), with scratch room for m entries.
void SortBucket(EntryWord* data, EntryWord* scratch, std::size_t m, EntryWord bits) {
    if (m < 2) return;
    if (m <= 64) {
        std::sort(data, data + m);
        return;
    }
    EntryWord ones = 0;
    EntryWord zeros = ~EntryWord{0};
    for (std::size_t i = 0; i < m; ++i) {
        ones |= data[i];
        zeros &= data[i];
    }
    const std::vector<int> digits = PlanDigits((ones ^ zeros) & bits);
    if (digits.empty()) return;
    std::vector<std::array<std::uint32_t, kDigits>> count(digits.size());
    for (auto& c : count) c.fill(0);
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t d = 0; d < digits.size(); ++d) {
            ++count[d][(data[i] >> digits[d]) & (kDigits - 1)];
        }
    }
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
        for (std::size_t i = 0; i < m; ++i)
            to[count[d][(from[i] >> shift) & (kDigits - 1)]++] = from[i];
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
bool SortParallel(parallel::Run& run, const EntryWord* in, std::size_t n, WordVector& result) {
    const Shape shape = Survey(run, in, n);
    if (run.stopped() || shape.ascending) return false;
    result.resize(n);
    if (shape.descending) {
        run.setTotal(2 * std::uint64_t{n});
        const Split split{n, Step()};
        run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
            const std::size_t first = split.first(t);
            const std::size_t m = split.count(t);
            std::reverse_copy(in + first, in + first + m, result.data() + (n - first - m));
            w.checkpoint(m);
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
        SortBucket(result.data() + start[b], mine.data(), m, below);
        w.checkpoint(m);
    });
    room = {};
    for (std::size_t b : together) {
        if (run.stopped()) break;
        EntryWord* data = result.data() + start[b];
        const std::size_t m = sizeOf(b);
        EntryWord ones = 0;
        EntryWord zeros = ~EntryWord{0};
        for (std::size_t i = 0; i < m; ++i) {
            ones |= data[i];
            zeros &= data[i];
        }
        const std::vector<int> digits = PlanDigits((ones ^ zeros) & below);
        WordVector other(digits.empty() ? 0 : m);
        EntryWord* buffers[2] = {data, other.data()};
        int from = 0;
        for (int d : digits) {
            RadixPass(run, buffers[from], buffers[from ^ 1], m, d, kDigitBits);
            from ^= 1;
        }
        if (from != 0) std::copy(other.begin(), other.end(), data);
    }
    return true;
}

// An open-addressing set of entries for one bucket at a time. The slots taken
// are remembered, so that emptying it costs no more than filling it.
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

// Bytes a worker of single-ising takes for its set: a bucket of about 32,768
// entries needs at most 2^16 slots and their numbers, a lop-sided one more.
constexpr std::uint64_t kSetBytes = (std::uint64_t{1} << 17) * (kEntryBytes + 4);

// The entries whose bit is set in `keep`, in list order, into result. counts[c]:
// how many are set among the entries of step c.
void Collect(parallel::Run& run, const EntryWord* in, std::size_t n, const std::uint64_t* keep,
             std::vector<std::size_t>& counts, WordVector& result) {
    const Split split{n, Step()};
    std::size_t sum = 0;
    for (std::size_t& c : counts) {
        const std::size_t v = c;
        c = sum;
        sum += v;
    }
    result.resize(sum);
    run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
        EntryWord* to = result.data() + counts[t];
        const std::size_t first = split.first(t);
        for (std::size_t i = 0; i < split.count(t); i += 64) {
            for (std::uint64_t b = keep[(first + i) / 64]; b != 0; b &= b - 1) {
                *to++ = in[first + i + static_cast<std::size_t>(std::countr_zero(b))];
            }
        }
        w.checkpoint(split.count(t));
    });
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
            c += static_cast<std::size_t>(std::popcount(bits));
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

bool SingleParallel(parallel::Run& run, const EntryWord* in, std::size_t n, WordVector& result) {
    // About two steps of entries a bucket (32,768 by default).
    const int bucketBits = std::clamp(static_cast<int>(std::bit_width(n / (2 * Step()))), 1, 11);
    auto bucketOf = [bucketBits](EntryWord w) {
        return static_cast<std::size_t>(Mix(w) >> (64 - bucketBits));
    };
    const Split split = LargeSplit(n, run.workers());
    Buckets buckets(split.tasks(), std::size_t{1} << bucketBits);

    // Counting per bucket, and finding out on the way whether the list is in order.
    std::vector<std::uint8_t> ordered(split.tasks(), 1);
    if (!run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
            std::uint32_t* count = buckets.counts(t);
            const std::size_t first = split.first(t);
            const std::size_t end = first + split.count(t);
            bool up = first == 0 || in[first - 1] <= in[first];
            Steps(w, first, split.count(t), [&](std::size_t i) {
                ++count[bucketOf(in[i])];
                if (i + 1 < end) up &= in[i] <= in[i + 1];
            });
            ordered[t] = up;
        })) {
        return false;
    }
    if (std::all_of(ordered.begin(), ordered.end(), [](std::uint8_t o) { return o != 0; })) {
        run.setTotal(3 * std::uint64_t{n});
        return KeepChangesParallel(run, in, n, result);
    }
    run.setTotal(5 * std::uint64_t{n});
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
                    c += static_cast<std::size_t>(std::popcount(bits));
                }
                counts[s / step] = c;
                if (!w.checkpoint(stop - s)) return;
            }
        })) {
        return false;
    }
    WordVector().swap(keys);
    Collect(run, in, n, keep.get(), counts, result);
    return true;
}

}  // namespace

bool Engine::SortOrSingleParallel(EntryList& list, bool sortMode) {
    const std::size_t n = list.size();
    const std::uint64_t workers = static_cast<std::uint64_t>(parallel::Workers());
    // Sorting: the result and room to sort the buckets in, at most as much
    // again. Single-ising: the entries spread over the buckets, one mark per
    // entry, the result, and each worker's set.
    const std::uint64_t need =
        sortMode ? 2 * n * kEntryBytes : 2 * n * kEntryBytes + n / 8 + workers * kSetBytes;
    if (!BeginSortOrSingle(n, need, sortMode)) return false;
    bool interrupted = false;
    try {
        const EntryWord* in = list.words().data();
        parallel::Run run(window_, 4 * std::uint64_t{n}, n == 0 ? 0 : static_cast<int>(n - 1));
        WordVector result;
        const bool changed =
            sortMode ? SortParallel(run, in, n, result) : SingleParallel(run, in, n, result);
        if (run.outOfMemory()) throw std::bad_alloc();
        interrupted = run.interrupted();
        if (!interrupted) {
            run.finish();
            // A list that was already in order, or had no repeats, keeps its storage.
            if (changed) list = EntryList(list.alphabetPtr(), std::move(result));
        }
    } catch (const std::bad_alloc&) {
        return AbandonForMemory();
    }
    return EndWorkThenResetProgress(interrupted);
}

}  // namespace narabio
