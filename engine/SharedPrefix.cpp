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

// The last Tail code units of each of the 64 words of Len code units, after
// the shared state: a code unit that starts a run must not have been seen.
template <int Len, int Tail>
NARABIO_WIDE_LOOP std::uint64_t TailsPassing(const EntryWord* in, std::uint32_t seen0,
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
NARABIO_WIDE_LOOP bool SharedOfLength(const EntryWord* in, std::uint64_t& bits) {
    // One pass finds the code units the words share with the first one. A
    // word longer than the first differs from it past its length and is left
    // to the other forms; a shorter one needs no care: its empty groups read as
    // a code unit seen nowhere before, so it gets its own answer.
    constexpr EntryWord outside = ~LeadingGroups(Len);
    EntryWord diff = 0;
    for (std::size_t j = 1; j < 64; ++j) diff |= in[j] ^ in[0];
    if ((diff & outside) != 0) return false;
    const int sharedUnits = diff == 0 ? Len : std::countl_zero(diff) / kSymbolBits;
    // At least one code unit is looked at in each word.
    const int tail = std::max(1, Len - std::min(sharedUnits, Len));
    if (tail > kMostTail) return false;
    // What the shared code units leave: those seen (one bit per rank), the
    // last one, and whether they stand in one run each.
    auto withTail = [&]<int Tail>(std::integral_constant<int, Tail>) {
        if constexpr (Tail <= Len) {
            constexpr int kUnits = Len - Tail;
            const EntryWord head = in[0] & LeadingGroups(kUnits);
            if (!SameTogetherOf<kUnits>(head)) {
                bits = 0;
                return;
            }
            const std::uint32_t seen = PresentOf<kUnits>(head);
            const auto last =
                kUnits == 0 ? 0U : static_cast<std::uint32_t>(EntrySymbol(head, kUnits - 1));
            bits = TailsPassing<Len, Tail>(in, seen, last);
        }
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

bool SameTogetherShared(const EntryWord* in, std::uint64_t& bits) {
    return WithLength(EntryLength(in[0]), [&](auto l) {
        if constexpr (l() >= 1) {
            return SharedOfLength<l()>(in, bits);
        } else {
            return false;
        }
    });
}

}  // namespace narabio::kernels
