#pragma once

// The history of the completed steps: one snapshot per step, oldest first.
// The history panel shows one line per snapshot; the lines are made from the
// snapshots' commands, never read back from the panel.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "control/CommandTable.h"
#include "engine/EntryList.h"

namespace narabio {

// n formatted as "%7.0n": digits grouped in threes with the separator, no
// decimals, left-padded with spaces to at least 7 characters.
std::u16string FormatCount(std::uint64_t n, std::u16string_view separator);

// The history line of a step of command that left entries entries: one
// space, the command's caption, one space and the count.
std::u16string HistoryLineOf(const CommandRow& command, std::uint64_t entries,
                             std::u16string_view separator);

// What one completed step left behind.
struct Snapshot {
    EntryList entries;            // the work list; shares its storage with the list it copies
    Tbuttonstate buttons;         // the enabled flags of the ten operation buttons
    const CommandRow* command{};  // the row of the command that made the step
};

// Snapshot 0 is the generation's; each later one belongs to one operation.
class History {
  public:
    static constexpr int kMaxSnapshots = 101;

    bool empty() const { return snapshots_.empty(); }
    bool full() const { return size() >= kMaxSnapshots; }
    int size() const { return static_cast<int>(snapshots_.size()); }
    // Index of the newest snapshot, -1 when there is none.
    int newest() const { return size() - 1; }

    // Snapshot k, 0 <= k <= newest().
    const Snapshot& operator[](int k) const { return snapshots_.at(static_cast<std::size_t>(k)); }
    const Snapshot& back() const { return snapshots_.back(); }

    // Adds the newest snapshot; a full history stays as it is and gives false.
    bool push(Snapshot snapshot);
    // Drops the newest snapshot, if any.
    void pop();
    void clear();

  private:
    std::vector<Snapshot> snapshots_;
};

}  // namespace narabio
