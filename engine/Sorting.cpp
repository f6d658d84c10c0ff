#include "engine/Sorting.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <numeric>

namespace narabio {

namespace {

// Entries use the top 60 bits of a word; five 12-bit digits cover them.
constexpr int kDigitBits = 12;
constexpr int kDigits = 5;
constexpr int kLowBit = 64 - kDigitBits * kDigits;  // 4
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
constexpr std::size_t kSmall = 256;

inline std::size_t DigitOf(EntryWord w, int d) {
    return static_cast<std::size_t>((w >> (kLowBit + kDigitBits * d)) & (kBuckets - 1));
}

using Histograms = std::array<std::array<std::uint32_t, kBuckets>, kDigits>;

void Count(const std::vector<EntryWord>& keys, Histograms& h) {
    for (auto& a : h) a.fill(0);
    for (EntryWord w : keys) {
        for (int d = 0; d < kDigits; ++d) ++h[static_cast<std::size_t>(d)][DigitOf(w, d)];
    }
}

// A pass whose digit is the same for every key moves nothing.
bool Trivial(const std::array<std::uint32_t, kBuckets>& h, std::size_t n) {
    return std::any_of(h.begin(), h.end(), [n](std::uint32_t c) { return c == n; });
}

void Offsets(std::array<std::uint32_t, kBuckets>& h) {
    std::uint32_t sum = 0;
    for (auto& c : h) {
        const std::uint32_t v = c;
        c = sum;
        sum += v;
    }
}

// Stable sort of keys, carrying positions along when given.
void RadixSort(std::vector<EntryWord>& keys, std::vector<std::uint32_t>* pos) {
    const std::size_t n = keys.size();
    auto h = std::make_unique<Histograms>();
    Count(keys, *h);
    std::vector<EntryWord> tmpKeys;
    std::vector<std::uint32_t> tmpPos;
    for (int d = 0; d < kDigits; ++d) {
        auto& hd = (*h)[static_cast<std::size_t>(d)];
        if (Trivial(hd, n)) continue;
        if (tmpKeys.empty()) {
            tmpKeys.resize(n);
            if (pos) tmpPos.resize(n);
        }
        Offsets(hd);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t at = hd[DigitOf(keys[i], d)]++;
            tmpKeys[at] = keys[i];
            if (pos) tmpPos[at] = (*pos)[i];
        }
        keys.swap(tmpKeys);
        if (pos) pos->swap(tmpPos);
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

void KeepFirstOccurrences(std::vector<EntryWord>& words) {
    const std::size_t n = words.size();
    if (n < 2) return;
    // Sorted lists (the usual case after a dictionary sort) need no index.
    if (std::is_sorted(words.begin(), words.end())) {
        words.erase(std::unique(words.begin(), words.end()), words.end());
        return;
    }
    std::vector<EntryWord> keys = words;
    std::vector<std::uint32_t> pos(n);
    std::iota(pos.begin(), pos.end(), std::uint32_t{0});
    if (n <= kSmall) {
        std::stable_sort(pos.begin(), pos.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return words[a] < words[b]; });
        for (std::size_t i = 0; i < n; ++i) keys[i] = words[pos[i]];
    } else {
        RadixSort(keys, &pos);
    }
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
