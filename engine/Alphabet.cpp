/*
 * Gathers the distinct code units of a string and the fixed symbols into one sorted table, which
 * rankOf then searches by bisection.
 */
#include "engine/Alphabet.h"

#include <algorithm>

namespace narabio {

namespace {
constexpr std::u16string_view kFixedSymbols = u"0123456789-";
}

Alphabet::Alphabet() : Alphabet(std::u16string_view{}) {}

Alphabet::Alphabet(std::u16string_view letters) {
    std::array<char16_t, kMaxSymbols> found{};
    int n = 0;
    auto add = [&](char16_t u) {
        if (n == kMaxSymbols) return;
        if (std::find(found.begin(), found.begin() + n, u) != found.begin() + n) return;
        found[static_cast<std::size_t>(n++)] = u;
    };
    // Added first, so that letters filling the table cannot crowd these out.
    for (char16_t u : kFixedSymbols) add(u);
    for (char16_t u : letters) add(u);
    std::sort(found.begin(), found.begin() + n);
    for (int i = 0; i < n; ++i)
        units_[static_cast<std::size_t>(i + 1)] = found[static_cast<std::size_t>(i)];
    size_ = n;
}

int Alphabet::rankOf(char16_t unit) const {
    auto first = units_.begin() + 1;
    // The zero slots past size_ would break the ascending order that lower_bound needs.
    auto last = first + size_;
    auto it = std::lower_bound(first, last, unit);
    if (it == last || *it != unit) return 0;
    return static_cast<int>(it - units_.begin());
}

}  // namespace narabio
