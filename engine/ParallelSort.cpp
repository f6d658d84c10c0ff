// Dictionary sort and single-ising on the workers.
//
// Sort: one pass finds out whether the list is already in ascending or
// descending order and in which bits its entries differ; otherwise a least
// significant digit radix sort over those bits, each digit in two passes
// (every task counts its digits, then puts its entries in place).
//
// Single-ising: a list in ascending order keeps each entry that differs from
// the one before. Otherwise the entries are spread over buckets by a hash,
// with their positions and in list order within each bucket; each bucket,
// small enough for the cache, marks the first occurrence of each of its
// entries; the marked entries are then collected in list order.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/Engine.h"
#include "engine/Parallel.h"

namespace narabio {

namespace {

constexpr std::uint64_t kEntryBytes = sizeof(EntryWord);
constexpr int kDigitBits = 8;
constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;

// Entries use the top 60 bits of a word, so a word with its lowest bit set is
// never an entry: it marks a free slot of a hash table.
constexpr EntryWord kFree = 1;

inline std::uint64_t Mix(EntryWord w) { return w * 0x9E3779B97F4A7C15ULL; }

// Consecutive entries in tasks of `size` (the last one shorter).
struct Split {
    std::size_t n;
    std::size_t size;
    std::size_t tasks() const { return (n + size - 1) / size; }
    std::size_t first(std::size_t t) const { return t * size; }
    std::size_t count(std::size_t t) const { return std::min(size, n - t * size); }
};

// Entries between two checkpoints, and of a task of the simple passes.
std::size_t Step() { return parallel::TaskSize(); }

// Tasks for the counting and moving passes: large, so that each task's share
// of every bucket is long, but a few per worker so that the work stays even.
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

// The low bit of each digit: windows of kDigitBits bits from the lowest bit in
// which entries differ, each next one from the next such bit above it.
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

// One radix pass: from[0..n) into to[0..n), stably by the digit at shift.
void RadixPass(parallel::Run& run, const EntryWord* from, EntryWord* to, std::size_t n, int shift) {
    const Split split = LargeSplit(n, run.slots());
    const std::size_t tasks = split.tasks();
    std::vector<std::array<std::size_t, kDigits>> at(tasks);
    auto digit = [shift](EntryWord w) {
        return static_cast<std::size_t>((w >> shift) & (kDigits - 1));
    };
    if (!run.forEach(tasks, [&](std::size_t t, parallel::Worker& w) {
            std::array<std::size_t, kDigits> count{};
            if (Steps(w, split.first(t), split.count(t),
                      [&](std::size_t i) { ++count[digit(from[i])]; }))
                at[t] = count;
        })) {
        return;
    }
    // Bucket by bucket, task by task: where each task's entries of a digit go.
    std::size_t sum = 0;
    for (std::size_t d = 0; d < kDigits; ++d) {
        for (std::size_t t = 0; t < tasks; ++t) {
            const std::size_t c = at[t][d];
            at[t][d] = sum;
            sum += c;
        }
    }
    run.forEach(tasks, [&](std::size_t t, parallel::Worker& w) {
        std::array<std::size_t, kDigits>& next = at[t];
        Steps(w, split.first(t), split.count(t),
              [&](std::size_t i) { to[next[digit(from[i])]++] = from[i]; });
    });
}

// Sorts in[0..n) into result; false when the list is already in order.
bool SortParallel(parallel::Run& run, const EntryWord* in, std::size_t n, WordVector& result) {
    const Shape shape = Survey(run, in, n);
    if (run.stopped() || shape.ascending) return false;
    if (shape.descending) {
        run.setTotal(2 * std::uint64_t{n});
        result.resize(n);
        const Split split{n, Step()};
        run.forEach(split.tasks(), [&](std::size_t t, parallel::Worker& w) {
            const std::size_t first = split.first(t);
            const std::size_t m = split.count(t);
            std::reverse_copy(in + first, in + first + m, result.data() + (n - first - m));
            w.checkpoint(m);
        });
        return true;
    }
    const std::vector<int> digits = PlanDigits(shape.ones ^ shape.zeros);
    run.setTotal(std::uint64_t{n} * (1 + 2 * digits.size()));
    result.resize(n);
    // The passes alternate between the result and a second buffer, starting so
    // that the last one ends in the result; the list itself is only read.
    WordVector other;
    if (digits.size() > 1) other.resize(n);
    EntryWord* buffers[2] = {result.data(), other.data()};
    const EntryWord* from = in;
    int target = digits.size() % 2 == 1 ? 0 : 1;
    for (int shift : digits) {
        RadixPass(run, from, buffers[target], n, shift);
        if (run.stopped()) break;
        from = buffers[target];
        target ^= 1;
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
        for (std::uint32_t s : used_) slots_[s] = kFree;
        used_.clear();
        const int bits = std::clamp(static_cast<int>(std::bit_width(expected)) + 1, 10, 24);
        if (bits > bits_) rebuild(bits);
    }
    // True when the entry was not in the set yet.
    bool insert(EntryWord key) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = home(key);
        while (slots_[i] != kFree) {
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
        slots_.assign(std::size_t{1} << bits, kFree);
        used_.clear();
        const std::size_t mask = slots_.size() - 1;
        for (EntryWord key : keys) {
            std::size_t i = home(key);
            while (slots_[i] != kFree) i = (i + 1) & mask;
            slots_[i] = key;
            used_.push_back(static_cast<std::uint32_t>(i));
        }
    }

    std::vector<EntryWord> slots_;
    std::vector<std::uint32_t> used_;
    int bits_ = 0;
    int shiftOut_;
};

// Bytes the workers of single-ising take for their sets, at most.
constexpr std::uint64_t kSetBytes = (std::uint64_t{1} << 20) * (kEntryBytes + 4);

// Single-ising of a list in ascending order: each entry that differs from the one before.
bool KeepChangesParallel(parallel::Run& run, const EntryWord* in, std::size_t n,
                         WordVector& result) {
    const Split split{n, Step()};
    const std::size_t tasks = split.tasks();
    std::vector<std::size_t> at(tasks + 1, 0);
    auto kept = [in](std::size_t i) { return i == 0 || in[i] != in[i - 1]; };
    run.forEach(tasks, [&](std::size_t t, parallel::Worker& w) {
        std::size_t c = 0;
        for (std::size_t i = split.first(t); i < split.first(t) + split.count(t); ++i) c += kept(i);
        at[t + 1] = c;
        w.checkpoint(split.count(t));
    });
    if (run.stopped()) return false;
    for (std::size_t t = 0; t < tasks; ++t) at[t + 1] += at[t];
    if (at[tasks] == n) return false;
    result.resize(at[tasks]);
    run.forEach(tasks, [&](std::size_t t, parallel::Worker& w) {
        EntryWord* to = result.data() + at[t];
        for (std::size_t i = split.first(t); i < split.first(t) + split.count(t); ++i) {
            if (kept(i)) *to++ = in[i];
        }
        w.checkpoint(split.count(t));
    });
    return true;
}

bool SingleParallel(parallel::Run& run, const EntryWord* in, std::size_t n, WordVector& result) {
    const Shape shape = Survey(run, in, n);
    if (run.stopped()) return false;
    if (shape.ascending) {
        run.setTotal(3 * std::uint64_t{n});
        return KeepChangesParallel(run, in, n, result);
    }
    run.setTotal(6 * std::uint64_t{n});

    // About 16,384 entries a bucket.
    const int bucketBits = std::clamp(static_cast<int>(std::bit_width(n)) - 14, 1, 12);
    const std::size_t buckets = std::size_t{1} << bucketBits;
    auto bucketOf = [bucketBits](std::uint64_t mixed) {
        return static_cast<std::size_t>(mixed >> (64 - bucketBits));
    };

    // Counting and spreading.
    const Split split = LargeSplit(n, run.slots());
    const std::size_t tasks = split.tasks();
    std::vector<std::uint32_t> at(tasks * buckets, 0);
    if (!run.forEach(tasks, [&](std::size_t t, parallel::Worker& w) {
            std::uint32_t* count = at.data() + t * buckets;
            Steps(w, split.first(t), split.count(t),
                  [&](std::size_t i) { ++count[bucketOf(Mix(in[i]))]; });
        })) {
        return false;
    }
    std::vector<std::size_t> start(buckets + 1, 0);
    {
        std::size_t sum = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            start[b] = sum;
            for (std::size_t t = 0; t < tasks; ++t) {
                const std::uint32_t c = at[t * buckets + b];
                at[t * buckets + b] = static_cast<std::uint32_t>(sum);
                sum += c;
            }
        }
        start[buckets] = sum;
    }
    std::unique_ptr<EntryWord[]> keys(new EntryWord[n]);
    std::unique_ptr<std::uint32_t[]> pos(new std::uint32_t[n]);
    std::unique_ptr<std::uint8_t[]> keep(new std::uint8_t[n]);
    if (!run.forEach(tasks, [&](std::size_t t, parallel::Worker& w) {
            std::uint32_t* next = at.data() + t * buckets;
            std::memset(keep.get() + split.first(t), 0, split.count(t));
            Steps(w, split.first(t), split.count(t), [&](std::size_t i) {
                const std::uint32_t to = next[bucketOf(Mix(in[i]))]++;
                keys[to] = in[i];
                pos[to] = static_cast<std::uint32_t>(i);
            });
        })) {
        return false;
    }
    at = {};

    // First occurrences, bucket by bucket.
    std::vector<BucketSet> sets(static_cast<std::size_t>(run.slots()), BucketSet(bucketBits));
    std::atomic<std::size_t> distinct{0};
    if (!run.forEach(buckets, [&](std::size_t b, parallel::Worker& w) {
            const std::size_t first = start[b];
            const std::size_t size = start[b + 1] - first;
            BucketSet& set = sets[static_cast<std::size_t>(w.index())];
            set.clear(std::min<std::size_t>(size, 4096));
            std::size_t found = 0;
            if (Steps(w, first, size, [&](std::size_t i) {
                    if (set.insert(keys[i])) {
                        keep[pos[i]] = 1;
                        ++found;
                    }
                })) {
                distinct.fetch_add(found, std::memory_order_relaxed);
            }
        })) {
        return false;
    }
    sets = {};
    keys.reset();
    pos.reset();
    if (distinct.load() == n) return false;

    // The marked entries in list order.
    const Split steps{n, Step()};
    std::vector<std::size_t> to(steps.tasks() + 1, 0);
    if (!run.forEach(steps.tasks(), [&](std::size_t t, parallel::Worker& w) {
            std::size_t c = 0;
            for (std::size_t i = steps.first(t); i < steps.first(t) + steps.count(t); ++i)
                c += keep[i];
            to[t + 1] = c;
            w.checkpoint(steps.count(t));
        })) {
        return false;
    }
    for (std::size_t t = 0; t < steps.tasks(); ++t) to[t + 1] += to[t];
    result.resize(to[steps.tasks()]);
    run.forEach(steps.tasks(), [&](std::size_t t, parallel::Worker& w) {
        EntryWord* out = result.data() + to[t];
        for (std::size_t i = steps.first(t); i < steps.first(t) + steps.count(t); ++i) {
            if (keep[i]) *out++ = in[i];
        }
        w.checkpoint(steps.count(t));
    });
    return true;
}

}  // namespace

bool Engine::SortOrSingleParallel(EntryList& list, bool sortMode) {
    const std::size_t n = list.size();
    const std::uint64_t workers = static_cast<std::uint64_t>(parallel::Workers());
    // Sorting: the result and a second buffer. Single-ising: the entries spread
    // over the buckets with their positions, one mark per entry, the result,
    // and each worker's set.
    const std::uint64_t need =
        sortMode ? 2 * n * kEntryBytes : n * (2 * kEntryBytes + 4 + 1) + workers * kSetBytes;
    if (RefusedForMemory(n, need)) return false;
    BeginWork(sortMode ? kWordProcess : kWordExtract);
    window_.setProgressMax(static_cast<int>(n));
    window_.setProgressPosition(0);
    bool interrupted = false;
    try {
        const EntryWord* in = list.words().data();
        parallel::Run run(window_, 8 * std::uint64_t{n}, n == 0 ? 0 : static_cast<int>(n - 1));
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
    EndWork();
    window_.setProgressPosition(0);
    return !interrupted;
}

}  // namespace narabio
