#pragma once

// The counting behind the explanation: how the entries of a list fall into
// groups of equal entries, and the textbook formula a single-ising is
// measured against.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/Explanation.h"

namespace narabio::explanation {

// Equal entries of a list, counted from the list itself.
struct Groups {
    std::uint64_t distinct = 0;
    // Group size to the number of groups of that size, largest first.
    std::map<std::uint64_t, std::uint64_t, std::greater<>> sizes;
    // The groups whose size differs from the size asked for, in ascending
    // order of their entry: the first few of them, and how many there are.
    std::vector<std::pair<EntryWord, std::uint64_t>> odd;
    std::uint64_t oddCount = 0;
};

inline constexpr std::size_t kOddShown = 10;

// Empty when the list is longer than maxCounted or cancel was raised.
// expected 0 asks for no odd groups.
std::optional<Groups> CountGroups(const EntryList& list, std::uint64_t expected,
                                  const std::atomic<bool>* cancel, std::size_t maxCounted);

// A textbook formula for the number of different entries.
struct Formula {
    std::u16string name;  // what it counts, such as 円順列
    std::u16string text;  // the formula with its numbers and its value
    std::uint64_t value = 0;
    std::uint64_t group = 0;  // entries per different entry when it holds, 0 if none
};

// The formula for the different entries among those of step k − 1, when
// the steps up to it are a generation, any dictionary sorts and at most one
// rewrite that the textbook has a formula for.
std::optional<Formula> FormulaBefore(const ExplainedHistory& history, int k);
// The formula for the different permutations of a source with repeated
// letters when all of them are arranged.
std::optional<Formula> MultisetFormula(std::u16string_view letter, int useno);

// The source's letters that occur more than once, as "A が 2 個、B が 2 個";
// empty when every letter is different.
std::u16string RepeatedLetters(std::u16string_view letter);

// Numbers as the texts show them: grouped in threes ("3,628,800").
std::u16string Number(std::uint64_t n);
// Small digits: "₄", and raised ones: "⁴".
std::u16string Subscript(std::uint64_t n);
std::u16string Superscript(std::uint64_t n);

}  // namespace narabio::explanation
