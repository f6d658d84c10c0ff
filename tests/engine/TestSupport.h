/*
 * Lets one test body run over the ten list operations, on the packed engine and on the reference
 * alike. A test loops over kAllOps, puts the work state in place with SetState, builds its input
 * with MakeList and calls RunOp, whose overloads pick the engine by argument type. SetState has to
 * come before RunOp, since the operations read letter, letterno, useno and InFukumen and don't set
 * them. ParallelSettings changes settings that belong to no engine object, so it puts them back
 * when it goes out of scope.
 */
#pragma once

// Shared helpers of the engine tests: the ten list operations by name, running
// them on the engine or on the reference, and lists built from strings.

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FakeWindow.h"
#include "ReferenceEngine.h"
#include "engine/Engine.h"
#include "engine/Parallel.h"

namespace narabio::testing {

using Strings = std::vector<std::u16string>;

// Sort and Single are two values for one method, SortOrSingle, told apart by its flag. A new value
// also needs a place in kAllOps, OpName, both RunOp overloads and, if it rewrites in place,
// IsRewrite.
enum class Op {
    Combination,
    Circular,
    Necklace,
    Mask,
    AllLetters,
    NoMatch,
    Adjacent,
    Apart,
    Sort,
    Single,
};

// Listed by hand: a value left out here compiles, but the loops over the operations silently skip
// it.
inline constexpr std::array kAllOps = {Op::Combination, Op::Circular, Op::Necklace, Op::Mask,
                                       Op::AllLetters,  Op::NoMatch,  Op::Adjacent, Op::Apart,
                                       Op::Sort,        Op::Single};

inline const char* OpName(Op op) {
    switch (op) {
        case Op::Combination:
            return "Combination";
        case Op::Circular:
            return "Circular";
        case Op::Necklace:
            return "Necklace";
        case Op::Mask:
            return "Mask";
        case Op::AllLetters:
            return "AllLetters";
        case Op::NoMatch:
            return "NoMatch";
        case Op::Adjacent:
            return "Adjacent";
        case Op::Apart:
            return "Apart";
        case Op::Sort:
            return "Sort";
        case Op::Single:
            return "Single";
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler that checks switches can report a forgotten case.
    return "?";
}

// In-place rewrites (backup restored on interruption) versus new-list operations.
inline bool IsRewrite(Op op) {
    // Sort and Single count as new-list operations, although Sort keeps every entry.
    return op == Op::Combination || op == Op::Circular || op == Op::Necklace || op == Op::Mask;
}

// The result is the operation's own: false after a stop or a refusal, with the list then as the
// operation left it.
inline bool RunOp(Engine& e, EntryList& list, Op op) {
    switch (op) {
        case Op::Combination:
            return e.MakeCombination(list);
        case Op::Circular:
            return e.MakeCircular(list);
        case Op::Necklace:
            return e.MakeNecklace(list);
        case Op::Mask:
            return e.MaskLetters(list);
        case Op::AllLetters:
            return e.FilterAllLetters(list);
        case Op::NoMatch:
            return e.FilterNoMatch(list);
        case Op::Adjacent:
            return e.FilterAdjacent(list);
        case Op::Apart:
            return e.FilterApart(list);
        case Op::Sort:
            return e.SortOrSingle(list, true);
        case Op::Single:
            return e.SortOrSingle(list, false);
    }
    return false;
}

// Must stay in step with the overload above, flag for flag; a swapped case would make the
// comparison of the two engines meaningless.
inline bool RunOp(reference::ReferenceEngine& e, reference::List& list, Op op) {
    switch (op) {
        case Op::Combination:
            return e.MakeCombination(list);
        case Op::Circular:
            return e.MakeCircular(list);
        case Op::Necklace:
            return e.MakeNecklace(list);
        case Op::Mask:
            return e.MaskLetters(list);
        case Op::AllLetters:
            return e.FilterAllLetters(list);
        case Op::NoMatch:
            return e.FilterNoMatch(list);
        case Op::Adjacent:
            return e.FilterAdjacent(list);
        case Op::Apart:
            return e.FilterApart(list);
        case Op::Sort:
            return e.SortOrSingle(list, true);
        case Op::Single:
            return e.SortOrSingle(list, false);
    }
    return false;
}

// A list in the alphabet of a session with the given source string.
inline EntryList MakeList(std::u16string_view letter, const Strings& entries) {
    // Each call makes an Alphabet of its own, so two lists built from the same letters still don't
    // share one.
    return EntryList::FromStrings(std::make_shared<const Alphabet>(letter), entries);
}

// The work state the operations read, set the way ReadInput would leave it.
template <class E>
void SetState(E& e, std::u16string_view letter, int useno, bool masked = false) {
    // Unlike ReadInput this doesn't cut to ten characters. Callers keep to that limit, because the
    // reference MakeCombination counts in slots 1 to 10.
    e.letter = std::u16string(letter);
    e.letterno = static_cast<int>(letter.size());
    e.useno = useno;
    e.InFukumen = masked;
}

// How the engine spreads large lists over threads, for the life of one object;
// the settings that were in force come back afterwards.
class ParallelSettings {
  public:
    // Takes down the four values in force before the test changes any of them.
    ParallelSettings()
        : workers_(parallel::Workers()),
          threshold_(parallel::Threshold()),
          taskSize_(parallel::TaskSize()),
          interval_(parallel::PollInterval()) {}
    // Runs on an early return from a failed ASSERT as well, so one test's settings don't reach the
    // next.
    ~ParallelSettings() {
        parallel::SetWorkers(workers_);
        parallel::SetThreshold(threshold_);
        parallel::SetTaskSize(taskSize_);
        parallel::SetPollInterval(interval_);
    }
    // A copy would write the saved values back a second time, perhaps over newer settings.
    ParallelSettings(const ParallelSettings&) = delete;
    ParallelSettings& operator=(const ParallelSettings&) = delete;

    void workers(int n) { parallel::SetWorkers(n); }
    void threshold(std::size_t entries) { parallel::SetThreshold(entries); }
    void taskSize(std::size_t entries) { parallel::SetTaskSize(entries); }
    void pollInterval(std::chrono::milliseconds interval) { parallel::SetPollInterval(interval); }

  private:
    int workers_;
    std::size_t threshold_;
    std::size_t taskSize_;
    std::chrono::milliseconds interval_;
};

// For failure messages: the entries AB and BA come out as ["AB", "BA"], an empty list as [].
inline std::string Show(const Strings& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The separator goes before every entry but the first, so none trails at the end.
        if (i) s += ", ";
        s += "\"" + Utf8(v[i]) + "\"";
    }
    return s + "]";
}

}  // namespace narabio::testing
