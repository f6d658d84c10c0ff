/*
 * Counts runs of equal entries in a list and works out the textbook value those counts can be
 * compared with. CountGroups reads only the list, sorting a copy when it has to, while the
 * formulas read only the source letters, the number used and the operations. FormulaBefore walks
 * the steps and hands a history without a rewrite to MultisetFormula. An empty optional means
 * there is no answer: too long, cancelled, or no formula fits.
 */
#include "control/ExplanationCounts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace narabio::explanation {

namespace {

bool Cancelled(const std::atomic<bool>* cancel) {
    // Relaxed order is enough: the flag only says stop, and no other data is read on the strength
    // of it.
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Exact up to n = 20, the largest factorial that fits 64 bits; 0 and 1 give 1.
std::uint64_t Factorial(int n) {
    std::uint64_t f = 1;
    for (int i = 2; i <= n; ++i) f *= static_cast<std::uint64_t>(i);
    return f;
}

std::uint64_t Choose(int n, int r) {
    if (r < 0 || r > n) return 0;
    std::uint64_t c = 1;
    // Multiplying before dividing keeps each division exact, since c is a binomial coefficient
    // after every turn. Choose(5, 2) goes 1 × 4 / 1 = 4, then 4 × 5 / 2 = 10.
    for (int i = 1; i <= r; ++i) c = c * static_cast<std::uint64_t>(n - r + i) / i;
    return c;
}

std::u16string Digits(std::uint64_t n) {
    const std::string s = std::to_string(n);
    return {s.begin(), s.end()};
}

// How often each letter of the source occurs, in order of first occurrence.
std::vector<std::pair<char16_t, int>> LetterCounts(std::u16string_view letter) {
    std::vector<std::pair<char16_t, int>> counts;
    for (char16_t c : letter) {
        auto it = std::find_if(counts.begin(), counts.end(), [c](auto& p) { return p.first == c; });
        if (it == counts.end()) {
            counts.emplace_back(c, 1);
        } else {
            ++it->second;
        }
    }
    return counts;
}

}  // namespace

std::u16string Number(std::uint64_t n) { return GroupedNumber(n); }

std::u16string Subscript(std::uint64_t n) {
    std::u16string s;
    for (char16_t d : Digits(n)) s += static_cast<char16_t>(u'\u2080' + (d - u'0'));
    return s;
}

std::u16string Superscript(std::uint64_t n) {
    // A table, because raised 1, 2 and 3 lie apart from the other raised digits in Unicode; the
    // small digits are consecutive and need only an offset.
    static constexpr char16_t kRaised[] =
        u"\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077"
        u"\u2078\u2079";
    std::u16string s;
    for (char16_t d : Digits(n)) s += kRaised[d - u'0'];
    return s;
}

std::u16string RepeatedLetters(std::u16string_view letter) {
    std::u16string text;
    for (const auto& [c, count] : LetterCounts(letter)) {
        if (count < 2) continue;
        if (!text.empty()) text += u"、";
        text += std::u16string(1, c) + u" が " + Digits(count) + u" 個";
    }
    return text;
}

std::optional<Groups> CountGroups(const EntryList& list, std::uint64_t expected,
                                  const std::atomic<bool>* cancel, std::size_t maxCounted) {
    if (list.size() > maxCounted || Cancelled(cancel)) return std::nullopt;
    // A list in dictionary order (a generation from letters in ascending
    // order, or a sorted list) is counted where it is.
    const std::span<const EntryWord> words = list.words();
    std::vector<EntryWord> copy;
    std::span<const EntryWord> sorted = words;
    if (!std::is_sorted(words.begin(), words.end())) {
        copy.assign(words.begin(), words.end());
        std::sort(copy.begin(), copy.end());
        // The span now points into copy, which therefore has to live until the counting ends.
        sorted = copy;
    }
    // Looked at again because the sort may have taken long; the counting below runs through
    // without stopping.
    if (Cancelled(cancel)) return std::nullopt;

    Groups g;
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i + 1;
        while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
        const std::uint64_t size = j - i;
        ++g.distinct;
        ++g.sizes[size];
        // For A A B C C C with 2 expected, B (1) and C (3) are odd. oddCount goes on rising after
        // the list of examples is full.
        if (expected != 0 && size != expected) {
            if (g.odd.size() < kOddShown) g.odd.emplace_back(sorted[i], size);
            ++g.oddCount;
        }
        i = j;
    }
    return g;
}

std::optional<Formula> MultisetFormula(std::u16string_view letter, int useno) {
    const int n = static_cast<int>(letter.size());
    // The empty text doubles as the test that no letter repeats.
    if (useno != n || RepeatedLetters(letter).empty()) return std::nullopt;
    // n!/(p!q!…) over the letters that repeat.
    std::u16string below;
    std::uint64_t group = 1;
    int parts = 0;
    for (const auto& [c, count] : LetterCounts(letter)) {
        if (count < 2) continue;
        below += Digits(count) + u"!";
        // Swapping equal letters leaves an arrangement unchanged, so each different one occurs
        // this many times. AABBC gives 2! × 2! = 4, and 5!/(2!2!) = 30.
        group *= Factorial(count);
        ++parts;
    }
    if (parts > 1) below = u"(" + below + u")";
    const std::uint64_t value = Factorial(n) / group;
    return Formula{u"同じものを含む順列", Digits(n) + u"!/" + below + u" = " + Number(value), value,
                   group};
}

std::optional<Formula> FormulaBefore(const ExplainedHistory& history, int k) {
    // k may equal the number of steps, which asks about the list the last step left. The check
    // also guarantees that step 0 exists.
    if (k < 1 || k > static_cast<int>(history.steps.size())) return std::nullopt;
    const Operation generation = history.steps[0].operation;
    std::optional<Operation> rewrite;
    for (int i = 1; i < k; ++i) {
        const Operation op = history.steps[static_cast<std::size_t>(i)].operation;
        // Sorting changes only the order, so the number of different entries stays.
        if (op == Operation::Sort) continue;
        const bool formulaRewrite =
            op == Operation::Combination || op == Operation::Circular || op == Operation::Necklace;
        if (!formulaRewrite || rewrite) return std::nullopt;
        rewrite = op;
    }
    const int n = static_cast<int>(history.letter.size());
    const int r = history.useno;
    if (r < 1 || n < 1) return std::nullopt;

    if (generation == Operation::PermutationsWithRepetition) {
        if (rewrite != Operation::Combination) return std::nullopt;
        const std::uint64_t value = Choose(n + r - 1, r);
        // The group is 0 because group sizes differ: from A and B taken twice, AA comes from one
        // entry but AB from two.
        return Formula{u"重複組合せ",
                       Subscript(n) + u"H" + Subscript(r) + u" = " + Subscript(n + r - 1) + u"C" +
                           Subscript(r) + u" = " + Number(value),
                       value, 0};
    }
    if (generation != Operation::Permutations || r > n) return std::nullopt;
    if (!rewrite) return MultisetFormula(history.letter, r);

    const std::uint64_t perms = PermutationCount(n, r, false);
    const std::u16string nPr = Subscript(n) + u"P" + Subscript(r);
    switch (*rewrite) {
        case Operation::Combination: {
            const std::uint64_t value = Choose(n, r);
            return Formula{u"組合せ",
                           Subscript(n) + u"C" + Subscript(r) + u" = " + nPr + u" ÷ " + Digits(r) +
                               u"! = " + Number(value),
                           value, Factorial(r)};
        }
        case Operation::Circular:
        case Operation::Necklace: {
            // Turning over adds nothing to a rotation for one or two beads.
            const bool turns = *rewrite == Operation::Necklace && r >= 3;
            // Each circle of r places can be read from r starting points, and from both directions
            // when turning counts. Four letters, all used, give 24 / 8 = 3 necklaces.
            const std::uint64_t group = static_cast<std::uint64_t>(r) * (turns ? 2 : 1);
            const std::uint64_t value = perms / group;
            std::u16string text;
            // With every letter used, n!/n shortens to (n−1)!; a single letter keeps the quotient
            // form.
            if (r == n && r >= 2) {
                text = u"(" + Digits(n) + u"−1)!" + (turns ? u"/2" : u"") + u" = " + Number(value);
            } else {
                text = nPr + u" ÷ " + (turns ? u"(2 × " + Digits(r) + u")" : Digits(r)) + u" = " +
                       Number(value);
            }
            return Formula{*rewrite == Operation::Necklace ? u"数珠順列" : u"円順列", text, value,
                           group};
        }
        default:
            return std::nullopt;
    }
}

}  // namespace narabio::explanation
