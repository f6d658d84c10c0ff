#pragma once

// Why each count of the history is what it is: one paragraph per history
// line, worked out from the lists the steps left behind, and the entries of
// an earlier list that became a given entry. Plain text data; the window
// only shows it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/CommandTable.h"
#include "engine/EntryList.h"

namespace narabio {

class Commands;
class Engine;

// One completed step: what ran and the list it left.
struct ExplainedStep {
    Operation operation = Operation::Permutations;
    EntryList entries;  // shares its storage with the history's copy
};

// The history as the explanation reads it: the source that the generation
// used and the steps, oldest first (step 0 is the generation).
struct ExplainedHistory {
    std::u16string letter;
    int useno = 0;
    std::vector<ExplainedStep> steps;
};

// The one place that reads the command layer's history: each snapshot with
// the operation of the step that made it.
ExplainedHistory ReadHistory(const Commands& commands, const Engine& engine);

// Lists longer than this are not counted through: their group sizes are
// given as not counted, and the entries behind an entry are not searched.
inline constexpr std::size_t kMaxCountedEntries = 10'000'000;
// At most this many entries behind an entry are listed.
inline constexpr std::size_t kMaxOriginsShown = 200;

// The paragraph of history line k. Empty when cancel was raised meanwhile
// (it is looked at between the passes over the lists).
std::optional<std::u16string> ExplainStep(const ExplainedHistory& history, int k,
                                          const std::atomic<bool>* cancel = nullptr,
                                          std::size_t maxCounted = kMaxCountedEntries);
// Every paragraph, oldest first.
std::vector<std::u16string> Explain(const ExplainedHistory& history,
                                    std::size_t maxCounted = kMaxCountedEntries);

// The entries of the list before the last rewrite up to step k (or of the
// generation's list, when nothing was rewritten) that became entry.
struct EntryOrigins {
    bool refused = false;               // that list is longer than the search allows
    int rewrite = -1;                   // the step of that rewrite, -1 for none
    std::uint64_t total = 0;            // how many entries became entry
    std::vector<std::size_t> at;        // the first of them, 0-based indexes in that list
    std::vector<std::u16string> texts;  // and their texts
};
EntryOrigins OriginsOf(const ExplainedHistory& history, int k, std::u16string_view entry,
                       std::size_t limit = kMaxOriginsShown,
                       std::size_t maxSearched = kMaxCountedEntries);
// What the window shows of them.
std::u16string DescribeOrigins(const ExplainedHistory& history, int k, std::u16string_view entry,
                               const EntryOrigins& origins);

}  // namespace narabio
