#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/EntryList.h"

namespace narabio {

// The tree of prefixes of one generation: n letters, k levels, with or without
// repetition. A node `depth` levels above the leaves has the same number of
// entries and nodes below it wherever it stands, and the entries below any node
// are a run of consecutive entries of the whole list. So any run of entries
// can be written straight from its numbers, without walking the tree node by
// node: the lowest levels come from a table made once for the run, the levels
// above them from a counter.
class PermutationTree {
  public:
    // ranks: the rank of the code unit at each position of letter (n of them,
    // n at most 10); k from 1 to 10.
    PermutationTree(const int* ranks, int n, int k, bool withRepetition);

    int letters() const { return n_; }
    int levels() const { return k_; }
    bool withRepetition() const { return rep_; }
    int rankAt(int position) const { return ranks_[static_cast<std::size_t>(position)]; }
    // Positions of letter, one bit each.
    std::uint32_t allPositions() const { return (std::uint32_t{1} << n_) - 1; }

    // Entries of the whole tree.
    std::uint64_t entries() const { return entriesBelow_[static_cast<std::size_t>(k_)]; }
    // Entries below a node depth levels above the leaves, and the nodes of its
    // subtree, itself included (one poll each when the tree is walked).
    std::uint64_t entriesBelow(int depth) const {
        return entriesBelow_[static_cast<std::size_t>(depth)];
    }
    std::uint64_t nodesBelow(int depth) const {
        return nodesBelow_[static_cast<std::size_t>(depth)];
    }
    // Entries that one look-up in the table gives (a good size for a task).
    std::uint64_t blockEntries() const { return entriesBelow(tableDepth_); }

    // Writes entries first .. first + count - 1 of the list (in list order) to out.
    void write(std::uint64_t first, std::uint64_t count, EntryWord* out) const;
    // Entries before a node, numbered from 0 in the order a depth-first walk
    // meets them (a node before its subtrees); nodesBelow(levels()) gives all.
    std::uint64_t entriesBefore(std::uint64_t node) const;

  private:
    // Choices made on the levels above the table, for one block of entries.
    struct Path {
        std::array<int, 10> position{};        // chosen position of letter per level
        std::array<std::uint32_t, 11> rest{};  // positions still free before each level
        std::array<EntryWord, 11> prefix{};    // the entry's code units before each level
    };
    void startPath(std::uint64_t block, Path& path) const;
    bool nextPath(Path& path) const;
    void setFrom(int level, Path& path) const;
    // The lowest levels below a node of the table's depth with those free positions.
    const EntryWord* lowest(std::uint32_t rest) const {
        return table_.data() + (rep_ ? 0 : tableAt_[rest]);
    }
    void fillTable(std::vector<EntryWord>& table, int level, EntryWord w, std::uint32_t rest);

    int n_;
    int k_;
    bool rep_;
    std::array<int, 10> ranks_{};
    std::array<std::uint64_t, 11> entriesBelow_{};
    std::array<std::uint64_t, 11> nodesBelow_{};
    int tableDepth_ = 0;  // levels written from a table at most
    int upper_ = 0;       // levels above them
    // The entries below a node of depth tableDepth_ (its own code units left
    // out); without repetition one block for each set of free positions, found
    // through tableAt_.
    std::vector<EntryWord> table_;
    std::vector<std::uint32_t> tableAt_;
};

}  // namespace narabio
