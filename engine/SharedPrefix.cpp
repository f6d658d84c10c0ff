#include "engine/SharedPrefix.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "engine/EntryKernels.h"

namespace narabio::kernels {

namespace {

// The state after the shared code units: those seen (one bit per rank), the
// last one, and whether they stand in one run each so far.
struct Shared {
    std::uint32_t seen = 0;
    std::uint32_t last = 0;
    bool ok = true;
};

Shared SharedState(EntryWord w, int units) {
    Shared s;
    for (int pos = 0; pos < units; ++pos) {
        const auto v = static_cast<std::uint32_t>(EntrySymbol(w, pos));
        if (v != s.last && ((s.seen >> v) & 1) != 0) s.ok = false;
        s.seen |= std::uint32_t{1} << v;
        s.last = v;
    }
    return s;
}

// The last Tail code units of each of the 64 words of Len code units, after
// the shared state: a code unit that starts a run must not have been seen.
template <int Len, int Tail>
NARABIO_ENTRY_LOOP std::uint64_t TailsPassing(const EntryWord* in, std::uint32_t seen0,
                                              std::uint32_t last0) {
    constexpr int kDown = 64 - kSymbolBits * Len;
    std::array<std::uint32_t, 64> bad;
    for (std::size_t j = 0; j < 64; ++j) {
        // The last code unit at the bottom.
        const auto tail = static_cast<std::uint32_t>(in[j] >> kDown);
        std::uint32_t seen = seen0;
        std::uint32_t last = last0;
        std::uint32_t b = 0;
        [&]<int... K>(std::integer_sequence<int, K...>) {
            (
                [&] {
                    const std::uint32_t v = (tail >> (kSymbolBits * (Tail - 1 - K))) & 31;
                    b |= static_cast<std::uint32_t>(v != last) & (seen >> v);
                    seen |= std::uint32_t{1} << v;
                    last = v;
                }(),
                ...);
        }
        (std::make_integer_sequence<int, Tail>{});
        bad[j] = b & 1;
    }
    std::uint64_t bits = 0;
    for (std::size_t j = 0; j < 64; ++j) bits |= static_cast<std::uint64_t>(bad[j] ^ 1) << j;
    return bits;
}

template <int Len>
bool SharedOfLength(const EntryWord* in, std::uint64_t& bits) {
    EntryWord diff = 0;
    for (int j = 1; j < 64; ++j) diff |= in[j] ^ in[0];
    const int sharedUnits = diff == 0 ? Len : std::countl_zero(diff) / kSymbolBits;
    // At least one code unit is looked at in each word.
    const int tail = std::max(1, Len - std::min(sharedUnits, Len));
    if (tail > kMostTail) return false;
    const Shared s = SharedState(in[0], Len - tail);
    if (!s.ok) {
        bits = 0;
        return true;
    }
    auto withTail = [&]<int Tail>(std::integral_constant<int, Tail>) {
        if constexpr (Tail <= Len) bits = TailsPassing<Len, Tail>(in, s.seen, s.last);
    };
    switch (tail) {
        case 1:
            withTail(std::integral_constant<int, 1>{});
            break;
        case 2:
            withTail(std::integral_constant<int, 2>{});
            break;
        case 3:
            withTail(std::integral_constant<int, 3>{});
            break;
        default:
            withTail(std::integral_constant<int, 4>{});
            break;
    }
    return true;
}

}  // namespace

bool SameTogetherShared(const EntryWord* in, int len, std::uint64_t& bits) {
    return WithLength(len, [&](auto l) {
        if constexpr (l() >= 1) {
            return SharedOfLength<l()>(in, bits);
        } else {
            return false;
        }
    });
}

}  // namespace narabio::kernels
