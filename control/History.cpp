/*
 * Formats the history's lines and keeps its snapshots as a stack: push and pop work at the newest
 * end, so the indexes of older steps stay valid.
 */
#include "control/History.h"

#include <utility>

#include "engine/Engine.h"

namespace narabio {

namespace {

constexpr std::size_t kFieldWidth = 7;

}  // namespace

std::u16string FormatCount(std::uint64_t n, std::u16string_view separator) {
    std::u16string grouped = GroupedNumber(n, separator);
    // 5040 becomes "5,040" with two spaces before it; longer numbers are never cut.
    if (grouped.size() < kFieldWidth) grouped.insert(0, kFieldWidth - grouped.size(), u' ');
    return grouped;
}

std::u16string HistoryLineOf(const CommandRow& command, std::uint64_t entries,
                             std::u16string_view separator) {
    std::u16string line = u" ";
    line.append(command.caption);
    line.push_back(u' ');
    line += FormatCount(entries, separator);
    return line;
}

bool History::push(Snapshot snapshot) {
    // The snapshot was taken by value, so a refused one is dropped here.
    if (full()) return false;
    snapshots_.push_back(std::move(snapshot));
    return true;
}

void History::pop() {
    if (!snapshots_.empty()) snapshots_.pop_back();
}

void History::clear() { snapshots_.clear(); }

}  // namespace narabio
