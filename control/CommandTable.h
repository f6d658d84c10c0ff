#pragma once

// The twelve commands of the window, one row each: the two generation buttons
// and the ten operation buttons. The command handlers, the window's binding of
// its buttons and the benchmark all read this table.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "control/ControlWindow.h"

namespace narabio {

// Enabled flags of the ten operation buttons, in this order (the order of
// their rows below).
struct Tbuttonstate {
    bool com = false;  // sbcom, combination
    bool cir = false;  // sbCir, circular permutation
    bool juz = false;  // sbJuz, necklace permutation
    bool fuk = false;  // sbFuk, masking
    bool dic = false;  // sbDIC, dictionary sort
    bool one = false;  // sbOne, single-ising
    bool all = false;  // sbAll, all-letters filter
    bool non = false;  // sbNon, complete-mismatch filter
    bool adj = false;  // sbAdj, same-letters-adjacent filter
    bool awy = false;  // sbawy, same-letters-apart filter
    bool operator==(const Tbuttonstate&) const = default;
};

// Work-steps texts (Label2): the step word of the operation, then the display's.
inline constexpr std::u16string_view kStepsProcess = u"処理 → 表示";
inline constexpr std::u16string_view kStepsExtract = u"抽出 → 表示";

// The engine operation a command runs.
enum class Operation {
    Permutations,
    PermutationsWithRepetition,
    Combination,
    Circular,
    Necklace,
    Mask,
    Sort,
    Single,
    AllLetters,
    NoMatch,
    Adjacent,
    Apart,
};

constexpr bool IsGeneration(Operation op) {
    return op == Operation::Permutations || op == Operation::PermutationsWithRepetition;
}

// Runs op on an engine that has the Engine's operations by name (the Engine,
// and the plain port the tests compare it with). A generation fills the
// engine's own work list and does not look at list.
template <class E, class List>
bool RunOperation(E& engine, List& list, Operation op) {
    // clang-format off
    switch (op) {
        case Operation::Permutations:               return engine.MakePermutations(false);
        case Operation::PermutationsWithRepetition: return engine.MakePermutations(true);
        case Operation::Combination:                return engine.MakeCombination(list);
        case Operation::Circular:                   return engine.MakeCircular(list);
        case Operation::Necklace:                   return engine.MakeNecklace(list);
        case Operation::Mask:                       return engine.MaskLetters(list);
        case Operation::Sort:                       return engine.SortOrSingle(list, true);
        case Operation::Single:                     return engine.SortOrSingle(list, false);
        case Operation::AllLetters:                 return engine.FilterAllLetters(list);
        case Operation::NoMatch:                    return engine.FilterNoMatch(list);
        case Operation::Adjacent:                   return engine.FilterAdjacent(list);
        case Operation::Apart:                      return engine.FilterApart(list);
    }
    // clang-format on
    return false;
}

// A set of controls, one bit per Control.
using ControlSet = std::uint32_t;

constexpr ControlSet Controls(std::initializer_list<Control> controls) {
    ControlSet set = 0;
    for (Control c : controls) set |= ControlSet{1} << static_cast<unsigned>(c);
    return set;
}

constexpr bool Contains(ControlSet set, Control c) {
    return (set >> static_cast<unsigned>(c) & 1) != 0;
}

struct CommandRow {
    Control control;              // the button; the window names it ControlName(control)
    std::u16string_view caption;  // the button's caption, which heads its history line
    const char* what;             // what the command makes of the list, in plain words
    bool Tbuttonstate::*flag;     // the button's field in Tbuttonstate; none for a generation
    Operation operation;          // what it runs on the work list
    std::u16string_view steps;    // work-steps text while it runs
    bool needsList;               // does nothing while the results panel is empty
    bool masks;                   // switches masked mode on when it succeeds
    ControlSet closes;            // the buttons it disables when it succeeds

    constexpr bool generates() const { return IsGeneration(operation); }
};

// The captions fill five full-width characters with U+3000 (ideographic space).
// clang-format off
inline constexpr CommandRow kCommandTable[] = {
    {Control::sbPM,  u"順\u3000\u3000列\u3000", "permutations",                 nullptr,            Operation::Permutations,               kStepsProcess, false, false, Controls({Control::sbPM2})},
    {Control::sbPM2, u"重複順列\u3000",         "permutations with repetition", nullptr,            Operation::PermutationsWithRepetition, kStepsProcess, false, false, Controls({Control::sbPM, Control::sbNon})},
    {Control::sbcom, u"組合せ化\u3000",         "combination",                  &Tbuttonstate::com, Operation::Combination,                kStepsProcess, true,  false, Controls({Control::sbFuk, Control::sbCir, Control::sbJuz, Control::sbNon, Control::sbAdj, Control::sbawy})},
    {Control::sbCir, u"円順列化\u3000",         "circular permutation",         &Tbuttonstate::cir, Operation::Circular,                   kStepsProcess, true,  false, Controls({Control::sbFuk, Control::sbCir, Control::sbNon})},
    {Control::sbJuz, u"数珠順列化",             "necklace permutation",         &Tbuttonstate::juz, Operation::Necklace,                   kStepsProcess, true,  false, Controls({Control::sbFuk, Control::sbCir, Control::sbJuz, Control::sbNon})},
    {Control::sbFuk, u"文字覆面化",             "masking",                      &Tbuttonstate::fuk, Operation::Mask,                       kStepsProcess, true,  true,  Controls({Control::sbCir, Control::sbJuz, Control::sbNon, Control::sbFuk})},
    {Control::sbDIC, u"辞書順整列",             "dictionary sort",              &Tbuttonstate::dic, Operation::Sort,                       kStepsProcess, false, false, Controls({})},
    {Control::sbOne, u"単 一 化\u3000",         "single-ising",                 &Tbuttonstate::one, Operation::Single,                     kStepsExtract, true,  false, Controls({})},
    {Control::sbAll, u"全文字使用",             "all-letters filter",           &Tbuttonstate::all, Operation::AllLetters,                 kStepsExtract, true,  false, Controls({})},
    {Control::sbNon, u"完全不一致",             "complete-mismatch filter",     &Tbuttonstate::non, Operation::NoMatch,                    kStepsExtract, true,  false, Controls({})},
    {Control::sbAdj, u"同文字隣接",             "same-letters-adjacent filter", &Tbuttonstate::adj, Operation::Adjacent,                   kStepsExtract, true,  false, Controls({})},
    {Control::sbawy, u"同文字分離",             "same-letters-apart filter",    &Tbuttonstate::awy, Operation::Apart,                      kStepsExtract, true,  false, Controls({})},
};
// clang-format on

// The row of a command button; nullptr for any other control.
constexpr const CommandRow* FindCommand(Control c) {
    for (const CommandRow& row : kCommandTable) {
        if (row.control == c) return &row;
    }
    return nullptr;
}

}  // namespace narabio
