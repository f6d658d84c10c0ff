#include "engine/Sorting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <numeric>

namespace narabio {

namespace {

constexpr int kDigitBits = 8;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
constexpr std::size_t kSmall = 256;

// Only the bits in which the keys differ need sorting passes: the digits run
// from the lowest such bit up to the highest.
struct Passes {
    int low = 0;
    int count = 0;
};

Passes PlanPasses(const std::vector<EntryWord>& keys) {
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

// Stable least-significant-digit radix sort of keys, carrying positions along
// when given. Only the digits in which the keys differ get a pass.
void RadixSort(std::vector<EntryWord>& keys, std::vector<std::uint32_t>* pos) {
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
    std::vector<EntryWord> tmpKeys;
    std::vector<std::uint32_t> tmpPos;
    for (int d = 0; d < plan.count; ++d) {
        Histogram& hd = h[static_cast<std::size_t>(d)];
        // A pass whose digit is the same for every key moves nothing.
        if (std::any_of(hd.begin(), hd.end(), [n](std::uint32_t c) { return c == n; })) continue;
        if (tmpKeys.empty()) {
            tmpKeys.resize(n);
            if (pos) tmpPos.resize(n);
        }
        std::uint32_t sum = 0;
        for (auto& c : hd) {
            const std::uint32_t v = c;
            c = sum;
            sum += v;
        }
        const int shift = plan.low + kDigitBits * d;
        if (pos) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t at =
                    hd[static_cast<std::size_t>((keys[i] >> shift) & (kBuckets - 1))]++;
                tmpKeys[at] = keys[i];
                tmpPos[at] = (*pos)[i];
            }
            pos->swap(tmpPos);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t at =
                    hd[static_cast<std::size_t>((keys[i] >> shift) & (kBuckets - 1))]++;
                tmpKeys[at] = keys[i];
            }
        }
        keys.swap(tmpKeys);
    }
}

}  // namespace

void SortEntries(std::vector<EntryWord>& words) {
    if (std::is_sorted(words.begin(), words.end())) return;
    if (std::is_sorted(words.rbegin(), words.rend())) {
        std::reverse(words.begin(), words.end());
        return;
    }
    if (words.size() <= kSmall) {
        std::sort(words.begin(), words.end());
        return;
    }
    RadixSort(words, nullptr);
}

namespace {

// First occurrences through an open-addressing set of the words seen so far.
// Gives up (returns false, words untouched) once the set outgrows the cache,
// where sorting is faster.
bool KeepFirstByHashing(std::vector<EntryWord>& words) {
    constexpr std::size_t kMaxDistinct = std::size_t{1} << 19;
    std::size_t capacity = std::size_t{1} << 12;
    std::vector<EntryWord> table(capacity, 0);
    std::size_t distinct = 0;
    bool sawEmpty = false;  // the word 0 marks a free slot, so it is kept apart
    auto insert = [](std::vector<EntryWord>& t, EntryWord key) {
        const std::size_t mask = t.size() - 1;
        const int bits = std::countr_zero(t.size());
        std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
        while (true) {
            if (t[i] == 0) {
                t[i] = key;
                return true;
            }
            if (t[i] == key) return false;
            i = (i + 1) & mask;
        }
    };
    std::vector<std::uint8_t> keep(words.size(), 0);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const EntryWord key = words[i];
        bool fresh;
        if (key == 0) {
            fresh = !sawEmpty;
            sawEmpty = true;
        } else {
            fresh = insert(table, key);
            if (fresh && ++distinct * 2 > capacity) {
                if (distinct > kMaxDistinct) return false;
                std::vector<EntryWord> bigger(capacity * 2, 0);
                for (EntryWord k : table) {
                    if (k != 0) insert(bigger, k);
                }
                table.swap(bigger);
                capacity *= 2;
            }
        }
        keep[i] = fresh ? 1 : 0;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (keep[i]) words[out++] = words[i];
    }
    words.resize(out);
    return true;
}

}  // namespace

void KeepFirstOccurrences(std::vector<EntryWord>& words) {
    const std::size_t n = words.size();
    if (n < 2) return;
    // Sorted lists (the usual case after a dictionary sort) need no index.
    if (std::is_sorted(words.begin(), words.end())) {
        words.erase(std::unique(words.begin(), words.end()), words.end());
        return;
    }
    // Lists with few different entries (after a rewrite) fit a small set.
    if (KeepFirstByHashing(words)) return;
    std::vector<EntryWord> keys = words;
    std::vector<std::uint32_t> pos(n);
    std::iota(pos.begin(), pos.end(), std::uint32_t{0});
    RadixSort(keys, &pos);
    // Equal keys now stand together with their positions ascending: the first
    // of each run is the first occurrence.
    std::vector<std::uint8_t> keep(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 || keys[i] != keys[i - 1]) keep[pos[i]] = 1;
    }
    keys.clear();
    keys.shrink_to_fit();
    pos.clear();
    pos.shrink_to_fit();
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (keep[i]) words[out++] = words[i];
    }
    words.resize(out);
}

}  // namespace narabio
