#include "engine/Sorting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Frame.h"
#include "engine/Releaser.h"

namespace narabio {

namespace {

constexpr int kDigitBits = 8;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
constexpr std::size_t kSmall = 256;

// Entries use the top 60 bits of a word, so a word with its lowest bit set is
// never an entry: it marks a free slot in the hash tables below.
constexpr EntryWord kFree = 1;

inline std::uint64_t Mix(EntryWord w) { return w * 0x9E3779B97F4A7C15ULL; }

// Done when no two neighbours are out of the order `before` gives, Left at
// the first pair that is.
template <typename Before>
PassEnd InOrder(std::span<const EntryWord> words, const PassPoll& poll, Before before) {
    return InBlocks(words.size(), poll, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = std::max<std::size_t>(first, 1); i < last; ++i) {
            if (before(words[i], words[i - 1])) return false;
        }
        return true;
    });
}

bool Reverse(std::span<EntryWord> words, const PassPoll& poll) {
    const std::size_t n = words.size();
    return InBlocks(n / 2, poll, [&](std::size_t first, std::size_t last) {
               for (std::size_t i = first; i < last; ++i) std::swap(words[i], words[n - 1 - i]);
           }) == PassEnd::Done;
}

// Only the bits in which the keys differ need sorting passes: the digits run
// from the lowest such bit up to the highest.
struct Passes {
    int low = 0;
    int count = 0;
};

bool PlanPasses(std::span<const EntryWord> keys, const PassPoll& poll, Passes& plan) {
    EntryWord ones = 0;
    EntryWord zeros = ~EntryWord{0};
    const PassEnd end = InBlocks(keys.size(), poll, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            ones |= keys[i];
            zeros &= keys[i];
        }
    });
    if (end == PassEnd::Stopped) return false;
    const EntryWord varying = ones ^ zeros;
    plan = {};
    if (varying == 0) return true;
    const int low = std::countr_zero(varying);
    const int high = 63 - std::countl_zero(varying);
    plan = {low, (high - low) / kDigitBits + 1};
    return true;
}

using Histogram = std::array<std::uint32_t, kBuckets>;

// Stable least-significant-digit radix sort. Only the digits in which the
// keys differ get a pass; the passes alternate between the keys and a scratch
// buffer.
bool RadixSort(std::span<EntryWord> keys, const PassPoll& poll, Releaser* releaser) {
    const std::size_t n = keys.size();
    Passes plan;
    if (!PlanPasses(keys, poll, plan)) return false;
    if (plan.count == 0) return true;
    std::vector<Histogram> h(static_cast<std::size_t>(plan.count));
    for (auto& a : h) a.fill(0);
    PassEnd end = InBlocks(n, poll, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            EntryWord v = keys[i] >> plan.low;
            for (auto& a : h) {
                ++a[static_cast<std::size_t>(v & (kBuckets - 1))];
                v >>= kDigitBits;
            }
        }
    });
    if (end == PassEnd::Stopped) return false;
    LargeBuffer<EntryWord> scratch(releaser);
    EntryWord* from = keys.data();
    EntryWord* to = nullptr;
    for (int d = 0; d < plan.count; ++d) {
        Histogram& hd = h[static_cast<std::size_t>(d)];
        // A pass whose digit is the same for every key moves nothing.
        if (std::any_of(hd.begin(), hd.end(), [n](std::uint32_t c) { return c == n; })) continue;
        if (!scratch) {
            scratch.allocate(n);
            to = scratch.get();
        }
        std::uint32_t sum = 0;
        for (auto& c : hd) {
            const std::uint32_t v = c;
            c = sum;
            sum += v;
        }
        const int shift = plan.low + kDigitBits * d;
        end = InBlocks(n, poll, [&, from, to](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                to[hd[static_cast<std::size_t>((from[i] >> shift) & (kBuckets - 1))]++] = from[i];
            }
        });
        if (end == PassEnd::Stopped) return false;
        std::swap(from, to);
    }
    if (from != keys.data()) {
        end = InBlocks(n, poll, [&, from](std::size_t first, std::size_t last) {
            std::copy(from + first, from + last, keys.data() + first);
        });
        if (end == PassEnd::Stopped) return false;
    }
    return true;
}

// Inserts key into an open-addressing table whose size is a power of two;
// hashBits selects the part of the mixed key that picks the slot. True when
// the key was not there yet.
inline bool Insert(EntryWord* table, int tableBits, std::uint64_t mixed, EntryWord key) {
    const std::size_t mask = (std::size_t{1} << tableBits) - 1;
    std::size_t i = static_cast<std::size_t>(mixed >> (64 - tableBits));
    while (true) {
        if (table[i] == kFree) {
            table[i] = key;
            return true;
        }
        if (table[i] == key) return false;
        i = (i + 1) & mask;
    }
}

// Moves the words whose flag is set to the front, in order; nothing when stopped.
std::optional<std::size_t> Compact(std::span<EntryWord> words, const std::uint8_t* keep,
                                   const PassPoll& poll) {
    std::size_t out = 0;
    const PassEnd end = InBlocks(words.size(), poll, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            if (keep[i]) words[out++] = words[i];
        }
    });
    if (end == PassEnd::Stopped) return std::nullopt;
    return out;
}

// First occurrences of words already in ascending order: the first of each run.
std::optional<std::size_t> KeepFirstOfRuns(std::span<EntryWord> words, const PassPoll& poll) {
    std::size_t out = 1;
    const PassEnd end = InBlocks(words.size(), poll, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = std::max<std::size_t>(first, 1); i < last; ++i) {
            if (words[i] != words[out - 1]) words[out++] = words[i];
        }
    });
    if (end == PassEnd::Stopped) return std::nullopt;
    return out;
}

// Flags the first occurrences through one small set of the words seen so
// far. Left (flags incomplete) once the set outgrows the cache.
PassEnd FlagFirstByHashing(std::span<const EntryWord> words, std::uint8_t* keep,
                           const PassPoll& poll) {
    constexpr std::size_t kMaxDistinct = std::size_t{1} << 17;
    int bits = 10;
    std::vector<EntryWord> table(std::size_t{1} << bits, kFree);
    std::size_t distinct = 0;
    return InBlocks(words.size(), poll, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const EntryWord key = words[i];
            const bool fresh = Insert(table.data(), bits, Mix(key), key);
            keep[i] = fresh;
            if (!fresh) continue;
            if (++distinct * 2 > table.size()) {
                if (distinct > kMaxDistinct) return false;
                ++bits;
                std::vector<EntryWord> bigger(std::size_t{1} << bits, kFree);
                for (EntryWord k : table) {
                    if (k != kFree) Insert(bigger.data(), bits, Mix(k), k);
                }
                table.swap(bigger);
            }
        }
        return true;
    });
}

// Flags the first occurrences of many different words: the words are spread
// over buckets by their hash, keeping list order inside each bucket, and each
// bucket, small enough for the cache, is run through a set of its own. False
// when stopped.
bool FlagFirstByBuckets(std::span<const EntryWord> words, std::uint8_t* keep, const PassPoll& poll,
                        Releaser* releaser) {
    const std::size_t n = words.size();
    constexpr int kBucketTarget = 13;  // about 8,192 words a bucket
    const int bucketBits = std::clamp(static_cast<int>(std::bit_width(n)) - kBucketTarget, 1, 16);
    const std::size_t buckets = std::size_t{1} << bucketBits;
    auto bucketOf = [bucketBits](std::uint64_t mixed) {
        return static_cast<std::size_t>(mixed >> (64 - bucketBits));
    };

    std::vector<std::uint32_t> start(buckets + 1, 0);
    PassEnd end = InBlocks(n, poll, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) ++start[bucketOf(Mix(words[i])) + 1];
    });
    if (end == PassEnd::Stopped) return false;
    for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];

    const LargeBuffer<EntryWord> keyBuffer(n, releaser);
    const LargeBuffer<std::uint32_t> posBuffer(n, releaser);
    EntryWord* const keys = keyBuffer.get();
    std::uint32_t* const pos = posBuffer.get();
    {
        std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
        end = InBlocks(n, poll, [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                const std::uint32_t to = at[bucketOf(Mix(words[i]))]++;
                keys[to] = words[i];
                pos[to] = static_cast<std::uint32_t>(i);
            }
        });
        if (end == PassEnd::Stopped) return false;
    }

    // Every position is in exactly one bucket, so every flag is written.
    PassMeter meter(poll);
    std::vector<EntryWord> table;
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t first = start[b];
        const std::size_t size = start[b + 1] - first;
        if (size == 0) continue;
        if (meter.next(size)) return false;
        // Sized for the bucket's words, grown when many of them are different.
        int tableBits =
            std::max(4, static_cast<int>(std::bit_width(std::min<std::size_t>(size, 1 << 14))) + 1);
        table.assign(std::size_t{1} << tableBits, kFree);
        std::size_t distinct = 0;
        for (std::size_t i = first; i < first + size; ++i) {
            // The bucket already used the top bits of the hash; the slot takes the next ones.
            const bool fresh = Insert(table.data(), tableBits, Mix(keys[i]) << bucketBits, keys[i]);
            keep[pos[i]] = fresh;
            if (!fresh) continue;
            if (++distinct * 2 > table.size()) {
                ++tableBits;
                std::vector<EntryWord> bigger(std::size_t{1} << tableBits, kFree);
                for (EntryWord k : table) {
                    if (k != kFree) Insert(bigger.data(), tableBits, Mix(k) << bucketBits, k);
                }
                table.swap(bigger);
            }
        }
    }
    return true;
}

}  // namespace

bool SortEntries(std::span<EntryWord> words, const PassPoll& poll, Releaser* releaser) {
    switch (InOrder(words, poll, std::less<EntryWord>())) {
        case PassEnd::Done:
            return true;
        case PassEnd::Stopped:
            return false;
        case PassEnd::Left:
            break;
    }
    switch (InOrder(words, poll, std::greater<EntryWord>())) {
        case PassEnd::Done:
            return Reverse(words, poll);
        case PassEnd::Stopped:
            return false;
        case PassEnd::Left:
            break;
    }
    if (words.size() <= kSmall) {
        std::sort(words.begin(), words.end());
        return true;
    }
    return RadixSort(words, poll, releaser);
}

std::optional<std::size_t> KeepFirstOccurrencesIn(std::span<EntryWord> words, const PassPoll& poll,
                                                  Releaser* releaser) {
    const std::size_t n = words.size();
    if (n < 2) return n;
    // Sorted lists (the usual case after a dictionary sort) need no set.
    switch (InOrder(words, poll, std::less<EntryWord>())) {
        case PassEnd::Done:
            return KeepFirstOfRuns(words, poll);
        case PassEnd::Stopped:
            return std::nullopt;
        case PassEnd::Left:
            break;
    }
    // One flag per word, each one written by the pass that sets the flags.
    const LargeBuffer<std::uint8_t> keep(n, releaser);
    // Lists with few different entries (after a rewrite) fit one small set.
    switch (FlagFirstByHashing(words, keep.get(), poll)) {
        case PassEnd::Done:
            return Compact(words, keep.get(), poll);
        case PassEnd::Stopped:
            return std::nullopt;
        case PassEnd::Left:
            break;
    }
    if (!FlagFirstByBuckets(words, keep.get(), poll, releaser)) return std::nullopt;
    return Compact(words, keep.get(), poll);
}

// ---------------------------------------------------------------------------
// Dictionary sort and single-ising

// The list is replaced at the end, only when its order or its entries
// changed. On one thread or on the workers, the steps are the same; only the
// ordering differs.
bool Engine::SortOrSingle(EntryList& list, bool sortMode) {
    const std::size_t n = list.size();
    const bool onWorkers = UseWorkers(n, SortOrSingleParallelNeed(n, sortMode));
    // On one thread, sorting needs the working copy and a second buffer;
    // single-ising the working copy, the keys spread over buckets with their
    // positions, and one flag per entry.
    const std::uint64_t hereNeed = sortMode ? 2 * n * kEntryBytes : n * (2 * kEntryBytes + 4 + 1);
    // On the workers, the need of as many workers as the memory left room for.
    if (RefusedForMemory(n, onWorkers ? SortOrSingleParallelNeed(n, sortMode) : hereNeed))
        return false;
    if (!StartWork(sortMode ? kWordProcess : kWordExtract)) return false;
    window_.setProgressMax(static_cast<int>(n));
    window_.setProgressPosition(0);
    LoopEnd end;
    try {
        WordVector result;
        end = onWorkers ? OrderOnWorkers(list.words(), result, sortMode)
                        : OrderHere(list.words(), result, sortMode);
        // A list that was already in order, or had no repeats, keeps its storage.
        if (!end.interrupted && end.changed)
            list = EntryList(list.alphabetPtr(), std::move(result));
    } catch (const std::bad_alloc&) {
        return AbandonForMemory();
    }
    return EndWorkThenResetProgress(end.interrupted);
}

Engine::LoopEnd Engine::OrderHere(std::span<const EntryWord> in, WordVector& keys, bool sortMode) {
    const std::size_t n = in.size();
    Releaser releaser;
    keys.reserve(n);
    // Each entry is taken into the working copy with its own poll; the
    // ordering itself is done in a few linear passes afterwards, which poll
    // as they go.
    for (std::size_t i = 0; i < n; ++i) {
        if (CheckAbort()) return {false, true};
        keys.push_back(in[i]);
        window_.setProgressPosition(static_cast<int>(i));
    }
    auto pollInPass = [this] { return CheckAbortInPass(); };
    const PassPoll poll(pollInPass);
    const bool ordered =
        sortMode ? SortEntries(keys, poll, &releaser) : KeepFirstOccurrences(keys, poll, &releaser);
    if (!ordered) return {false, true};
    return SettleHere(keys, in, releaser, poll);
}

}  // namespace narabio
