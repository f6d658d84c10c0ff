// The filters: the entries that pass a test are kept, in their order.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/Engine.h"
#include "engine/EntryKernels.h"
#include "engine/Frame.h"

namespace narabio {

using frame::kDigits;
using kernels::SymbolBit;

bool Engine::FilterAllLetters(EntryList& list) {
    const Alphabet& a = list.alphabet();
    // The different letters of the source string, as the digits 0..k-1 in masked mode.
    std::u16string distinct;
    for (char16_t u : letter) {
        if (distinct.find(u) == std::u16string::npos) distinct.push_back(u);
    }
    if (InFukumen)
        distinct = std::u16string(kDigits.substr(0, std::min<std::size_t>(distinct.size(), 10)));
    std::uint32_t required = 0;
    bool impossible = false;
    for (char16_t u : distinct) {
        const int r = a.rankOf(u);
        if (r == 0) {
            impossible = true;  // no entry can hold a code unit outside the alphabet
        } else {
            required |= SymbolBit(r);
        }
    }
    if (impossible) return RunFilter(list, [](EntryWord) { return false; });
    return RunFilter(list, [required](EntryWord w, auto len) {
        return (kernels::PresentOf<len()>(w) & required) == required;
    });
}

bool Engine::FilterNoMatch(EntryList& list) {
    // Only a list of full-length permutations can be compared with the source
    // string. Anything else is refused, and the list is kept as it is.
    if (letterno != useno) return false;
    const Alphabet& a = list.alphabet();
    // The ranks of letter in one word, like an entry (0 for a code unit outside the alphabet).
    EntryWord letters = 0;
    const int n = std::min(letterno, 10);
    for (int i = 0; i < n; ++i)
        letters = WithSymbol(letters, i, a.rankOf(letter[static_cast<std::size_t>(i)]));
    return RunFilter(list,
                     [letters, n](EntryWord w) { return kernels::MatchesNowhere(w, letters, n); });
}

bool Engine::FilterAdjacent(EntryList& list) {
    // Every code unit's occurrences form one run: no run starts with a code
    // unit that stood somewhere before it.
    return RunFilter(list, kernels::SameTogether{});
}

bool Engine::FilterApart(EntryList& list) {
    return RunFilter(list,
                     [](EntryWord w, auto len) { return kernels::NoSameNeighboursOf<len()>(w); });
}

}  // namespace narabio
