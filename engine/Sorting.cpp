#include "engine/Sorting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace narabio {

namespace {

constexpr int kDigitBits = 8;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
constexpr std::size_t kSmall = 256;

// Entries use the top 60 bits of a word, so a word with its lowest bit set is
// never an entry: it marks a free slot in the hash tables below.
constexpr EntryWord kFree = 1;

inline std::uint64_t Mix(EntryWord w) { return w * 0x9E3779B97F4A7C15ULL; }

// Only the bits in which the keys differ need sorting passes: the digits run
// from the lowest such bit up to the highest.
struct Passes {
    int low = 0;
    int count = 0;
};

Passes PlanPasses(std::span<const EntryWord> keys) {
    EntryWord ones = 0;
    EntryWord zeros = ~EntryWord{0};
    for (EntryWord w : keys) {
        ones |= w;
        zeros &= w;
    }
    const EntryWord varying = ones ^ zeros;
    if (varying == 0) return {};
    const int low = std::countr_zero(varying);
    const int high = 63 - std::countl_zero(varying);
    return {low, (high - low) / kDigitBits + 1};
}

using Histogram = std::array<std::uint32_t, kBuckets>;

// Stable least-significant-digit radix sort. Only the digits in which the
// keys differ get a pass; the passes alternate between the keys and a scratch
// buffer.
void RadixSort(std::span<EntryWord> keys) {
    const std::size_t n = keys.size();
    const Passes plan = PlanPasses(keys);
    if (plan.count == 0) return;
    std::vector<Histogram> h(static_cast<std::size_t>(plan.count));
    for (auto& a : h) a.fill(0);
    for (EntryWord w : keys) {
        EntryWord v = w >> plan.low;
        for (auto& a : h) {
            ++a[static_cast<std::size_t>(v & (kBuckets - 1))];
            v >>= kDigitBits;
        }
    }
    std::unique_ptr<EntryWord[]> scratch;
    EntryWord* from = keys.data();
    EntryWord* to = nullptr;
    for (int d = 0; d < plan.count; ++d) {
        Histogram& hd = h[static_cast<std::size_t>(d)];
        // A pass whose digit is the same for every key moves nothing.
        if (std::any_of(hd.begin(), hd.end(), [n](std::uint32_t c) { return c == n; })) continue;
        if (!scratch) {
            scratch.reset(new EntryWord[n]);
            to = scratch.get();
        }
        std::uint32_t sum = 0;
        for (auto& c : hd) {
            const std::uint32_t v = c;
            c = sum;
            sum += v;
        }
        const int shift = plan.low + kDigitBits * d;
        for (std::size_t i = 0; i < n; ++i) {
            to[hd[static_cast<std::size_t>((from[i] >> shift) & (kBuckets - 1))]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != keys.data()) std::copy(from, from + n, keys.data());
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

std::size_t Compact(std::span<EntryWord> words, const std::vector<std::uint8_t>& keep) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (keep[i]) words[out++] = words[i];
    }
    return out;
}

// First occurrences through one small set of the words seen so far. Gives up
// (returns false, words untouched) once the set outgrows the cache.
bool KeepFirstByHashing(std::span<EntryWord> words, std::size_t& kept) {
    constexpr std::size_t kMaxDistinct = std::size_t{1} << 17;
    int bits = 10;
    std::vector<EntryWord> table(std::size_t{1} << bits, kFree);
    std::size_t distinct = 0;
    std::vector<std::uint8_t> keep(words.size(), 0);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const EntryWord key = words[i];
        if (!Insert(table.data(), bits, Mix(key), key)) continue;
        keep[i] = 1;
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
    kept = Compact(words, keep);
    return true;
}

// First occurrences of many different words: the words are spread over
// buckets by their hash, keeping list order inside each bucket, and each
// bucket, small enough for the cache, is run through a set of its own.
std::size_t KeepFirstByBuckets(std::span<EntryWord> words) {
    const std::size_t n = words.size();
    constexpr int kBucketTarget = 13;  // about 8,192 words a bucket
    const int bucketBits = std::clamp(static_cast<int>(std::bit_width(n)) - kBucketTarget, 1, 16);
    const std::size_t buckets = std::size_t{1} << bucketBits;
    auto bucketOf = [bucketBits](std::uint64_t mixed) {
        return static_cast<std::size_t>(mixed >> (64 - bucketBits));
    };

    std::vector<std::uint32_t> start(buckets + 1, 0);
    for (EntryWord w : words) ++start[bucketOf(Mix(w)) + 1];
    for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];

    std::unique_ptr<EntryWord[]> keys(new EntryWord[n]);
    std::unique_ptr<std::uint32_t[]> pos(new std::uint32_t[n]);
    {
        std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t to = at[bucketOf(Mix(words[i]))]++;
            keys[to] = words[i];
            pos[to] = static_cast<std::uint32_t>(i);
        }
    }

    std::vector<std::uint8_t> keep(n, 0);
    std::vector<EntryWord> table;
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t first = start[b];
        const std::size_t size = start[b + 1] - first;
        if (size == 0) continue;
        // Sized for the bucket's words, grown when many of them are different.
        int tableBits =
            std::max(4, static_cast<int>(std::bit_width(std::min<std::size_t>(size, 1 << 14))) + 1);
        table.assign(std::size_t{1} << tableBits, kFree);
        std::size_t distinct = 0;
        for (std::size_t i = first; i < first + size; ++i) {
            // The bucket already used the top bits of the hash; the slot takes the next ones.
            if (!Insert(table.data(), tableBits, Mix(keys[i]) << bucketBits, keys[i])) continue;
            keep[pos[i]] = 1;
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
    keys.reset();
    pos.reset();
    return Compact(words, keep);
}

}  // namespace

void SortEntries(std::span<EntryWord> words) {
    if (std::is_sorted(words.begin(), words.end())) return;
    if (std::is_sorted(words.rbegin(), words.rend())) {
        std::reverse(words.begin(), words.end());
        return;
    }
    if (words.size() <= kSmall) {
        std::sort(words.begin(), words.end());
        return;
    }
    RadixSort(words);
}

std::size_t KeepFirstOccurrencesIn(std::span<EntryWord> words) {
    const std::size_t n = words.size();
    if (n < 2) return n;
    // Sorted lists (the usual case after a dictionary sort) need no set.
    if (std::is_sorted(words.begin(), words.end())) {
        return static_cast<std::size_t>(std::unique(words.begin(), words.end()) - words.begin());
    }
    // Lists with few different entries (after a rewrite) fit one small set.
    std::size_t kept = 0;
    if (KeepFirstByHashing(words, kept)) return kept;
    return KeepFirstByBuckets(words);
}

}  // namespace narabio
