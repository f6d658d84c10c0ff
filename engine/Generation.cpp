#include "engine/Generation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <new>
#include <string>

#include "engine/Engine.h"
#include "engine/EntryKernels.h"
#include "engine/Parallel.h"

namespace narabio {

namespace {

std::u16string TooManyEntriesText(std::uint64_t count) {
    return u"順列の個数が多すぎます（" + GroupedNumber(count) +
           u" 個）。一度に扱えるのは 2,147,483,647 個までです。文字の数か並べる個数を減らして"
           u"ください。";
}

// Words in the table of the lowest levels at most: it stays in the cache.
constexpr std::uint64_t kMaxTableWords = 32768;

// Writes the words of the table under one prefix, eight at a time so that the
// compiler keeps them in vector registers.
NARABIO_ENTRY_LOOP void PutUnder(EntryWord prefix, const EntryWord* __restrict words,
                                 std::uint64_t m, EntryWord* __restrict out) {
    std::uint64_t j = 0;
    for (; j + 8 <= m; j += 8) {
        for (int u = 0; u < 8; ++u) out[j + u] = prefix | words[j + u];
    }
    for (; j < m; ++j) out[j] = prefix | words[j];
}

inline std::uint32_t Bit(int position) { return std::uint32_t{1} << position; }

// The position of the i-th (from 0) set bit.
inline int NthPosition(std::uint32_t set, int i) {
    for (; i > 0; --i) set &= set - 1;
    return std::countr_zero(set);
}

std::uint64_t Binomial(int n, int r) {
    if (r < 0 || r > n) return 0;
    std::uint64_t c = 1;
    for (int i = 1; i <= r; ++i) c = c * static_cast<std::uint64_t>(n - r + i) / i;
    return c;
}

}  // namespace

PermutationTree::PermutationTree(const int* ranks, int n, int k, bool withRepetition)
    : n_(std::clamp(n, 0, 10)), k_(std::clamp(k, 1, 10)), rep_(withRepetition) {
    for (int i = 0; i < n_; ++i) ranks_[static_cast<std::size_t>(i)] = ranks[i];
    // Choices at a node depth levels above the leaves.
    auto choices = [this](int depth) -> std::uint64_t {
        if (rep_) return static_cast<std::uint64_t>(n_);
        return static_cast<std::uint64_t>(std::max(0, n_ - k_ + depth));
    };
    entriesBelow_[0] = 1;
    nodesBelow_[0] = 1;
    for (int d = 1; d <= k_; ++d) {
        const auto i = static_cast<std::size_t>(d);
        entriesBelow_[i] = choices(d) * entriesBelow_[i - 1];
        nodesBelow_[i] = 1 + choices(d) * nodesBelow_[i - 1];
    }
    if (entries() == 0) return;

    // As many of the lowest levels in the table as fit; the top level stays
    // above it.
    for (int depth = 1; depth < k_; ++depth) {
        const int free = rep_ ? n_ : n_ - k_ + depth;
        const std::uint64_t sets = rep_ ? 1 : Binomial(n_, free);
        if (sets * entriesBelow(depth) <= kMaxTableWords) tableDepth_ = depth;
    }
    upper_ = k_ - tableDepth_;
    if (rep_) {
        fillTable(table_, upper_, 0, allPositions());
        return;
    }
    const int free = n_ - upper_;
    tableAt_.assign(std::size_t{1} << n_, 0);
    table_.reserve(static_cast<std::size_t>(Binomial(n_, free) * entriesBelow(tableDepth_)));
    for (std::uint32_t set = 0; set <= allPositions(); ++set) {
        if (std::popcount(set) != free) continue;
        tableAt_[set] = static_cast<std::uint32_t>(table_.size());
        fillTable(table_, upper_, 0, set);
    }
}

void PermutationTree::fillTable(std::vector<EntryWord>& table, int level, EntryWord w,
                                std::uint32_t rest) {
    if (level == k_) {
        table.push_back(w);
        return;
    }
    for (std::uint32_t m = rest; m != 0; m &= m - 1) {
        const int p = std::countr_zero(m);
        fillTable(table, level + 1, WithSymbol(w, level, rankAt(p)), rep_ ? rest : rest & ~Bit(p));
    }
}

void PermutationTree::setFrom(int level, Path& path) const {
    for (int j = level; j < upper_; ++j) {
        const auto i = static_cast<std::size_t>(j);
        if (j > level) path.position[i] = std::countr_zero(path.rest[i]);
        const int p = path.position[i];
        path.prefix[i + 1] = WithSymbol(path.prefix[i], j, rankAt(p));
        path.rest[i + 1] = rep_ ? path.rest[i] : path.rest[i] & ~Bit(p);
    }
}

void PermutationTree::startPath(std::uint64_t block, Path& path) const {
    // The block's number in the mixed radix of the upper levels' choices.
    std::array<int, 10> digit{};
    for (int l = upper_ - 1; l >= 0; --l) {
        const auto choices = static_cast<std::uint64_t>(rep_ ? n_ : n_ - l);
        digit[static_cast<std::size_t>(l)] = static_cast<int>(block % choices);
        block /= choices;
    }
    path.rest[0] = allPositions();
    path.prefix[0] = 0;
    for (int l = 0; l < upper_; ++l) {
        const auto i = static_cast<std::size_t>(l);
        path.position[i] = rep_ ? digit[i] : NthPosition(path.rest[i], digit[i]);
        path.prefix[i + 1] = WithSymbol(path.prefix[i], l, rankAt(path.position[i]));
        path.rest[i + 1] = rep_ ? path.rest[i] : path.rest[i] & ~Bit(path.position[i]);
    }
}

bool PermutationTree::nextPath(Path& path) const {
    for (int l = upper_ - 1; l >= 0; --l) {
        const auto i = static_cast<std::size_t>(l);
        const std::uint32_t later = path.rest[i] & ~((Bit(path.position[i]) << 1) - 1);
        if (later != 0) {
            path.position[i] = std::countr_zero(later);
            setFrom(l, path);
            return true;
        }
    }
    return false;
}

void PermutationTree::write(std::uint64_t first, std::uint64_t count, EntryWord* out) const {
    if (count == 0) return;
    const std::uint64_t block = blockEntries();
    std::uint64_t skip = first % block;
    Path path;
    startPath(first / block, path);
    while (true) {
        const EntryWord* words = lowest(path.rest[static_cast<std::size_t>(upper_)]) + skip;
        const EntryWord prefix = path.prefix[static_cast<std::size_t>(upper_)];
        const std::uint64_t m = std::min(block - skip, count);
        PutUnder(prefix, words, m, out);
        out += m;
        count -= m;
        if (count == 0) return;
        skip = 0;
        nextPath(path);
    }
}

std::uint64_t PermutationTree::entriesBefore(std::uint64_t node) const {
    std::uint64_t before = 0;
    int depth = k_;
    for (; depth > 0 && node > 0; --depth) {
        // Past the node itself, into one of its subtrees.
        --node;
        const std::uint64_t below = nodesBelow(depth - 1);
        const std::uint64_t child = node / below;
        before += child * entriesBelow(depth - 1);
        node -= child * below;
    }
    // node is now 0, or 1 when it lay past a leaf.
    return before + node;
}

// ---------------------------------------------------------------------------
// Generation on the calling thread: one poll for each node of the tree, in
// the order a depth-first walk meets them (a node before its subtrees), and an
// entry for each leaf. The polls that the window promises to find the F1 latch
// clear are counted at once, and the entries up to the next read of the latch
// are written as one run.

std::size_t Engine::Generate(const PermutationTree& tree, EntryWord* out, bool& interrupted) {
    const int k = tree.levels();
    const std::uint64_t subtree = tree.nodesBelow(k - 1);
    const int firstChoices = static_cast<int>((tree.nodesBelow(k) - 1) / subtree);
    std::uint64_t node = 0;  // the next node to poll
    std::uint64_t made = 0;  // entries before it
    // Writes the entries of the nodes up to (not including) `to`.
    auto passTo = [&](std::uint64_t to) {
        const std::uint64_t before = tree.entriesBefore(to);
        tree.write(made, before - made, out + made);
        made = before;
        node = to;
    };
    // Polls the nodes up to `end`; false when the user stopped the run.
    auto walkTo = [&](std::uint64_t end) {
        while (node < end) {
            if (quiet_ >= end - node) {
                quiet_ -= static_cast<std::uint32_t>(end - node);
                passTo(end);
                return true;
            }
            passTo(node + quiet_);
            quiet_ = 0;
            const bool stop = CheckAbort();
            // The entry of a leaf is written even when its poll stops the run.
            passTo(node + 1);
            if (stop) return false;
        }
        return true;
    };
    interrupted = !walkTo(1);
    // The bar moves once per first letter, to the end also after a stop.
    for (int i = 1; i <= firstChoices; ++i) {
        if (!interrupted) interrupted = !walkTo(1 + static_cast<std::uint64_t>(i) * subtree);
        window_.setProgressPosition(i);
    }
    return static_cast<std::size_t>(made);
}

// ---------------------------------------------------------------------------
// Generation on the workers: each task writes one run of entries, found from
// the entries' numbers alone.

bool Engine::GenerateParallel(const PermutationTree& tree, EntryWord* out) {
    const std::uint64_t total = tree.entries();
    const std::uint64_t block = tree.blockEntries();
    // Whole blocks between two checkpoints, about twice the usual task:
    // writing is the lightest work. Each task writes a long stretch of the
    // fresh list (parallel::StretchSize).
    const std::uint64_t piece =
        block * std::max<std::uint64_t>(1, 2 * parallel::TaskSize() / block);
    const std::uint64_t per = piece * std::max<std::uint64_t>(1, parallel::StretchSize(total) /
                                                                     (2 * parallel::TaskSize()));
    parallel::Run run(window_, total, tree.letters(), &leftovers_);
    run.forEach(static_cast<std::size_t>((total + per - 1) / per),
                [&](std::size_t t, parallel::Worker& w) {
                    const std::uint64_t end = std::min(total, (t + 1) * per);
                    for (std::uint64_t first = t * per; first < end;) {
                        const std::uint64_t m = std::min(piece, end - first);
                        tree.write(first, m, out + first);
                        first += m;
                        if (!w.checkpoint(m)) return;
                    }
                });
    if (run.outOfMemory()) throw std::bad_alloc();
    // As on one thread, the bar runs to the end also after an interruption.
    run.finish();
    return !run.interrupted();
}

// ---------------------------------------------------------------------------
// Generation

bool Engine::MakePermutations(bool withRepetition) {
    if (!StartWork(kWordProcess)) return false;
    window_.setProgressMax(letterno);
    window_.clearResults();
    ReadInput();
    const int n = letterno;
    const int k = useno;

    // Size the run before anything is made.
    const std::uint64_t count = PermutationCount(n, k, withRepetition);
    auto refuse = [&](const std::u16string& text) {
        EndWork();
        window_.setProgressPosition(0);
        window_.showWarning(text);
        return false;
    };
    const std::uint64_t have = PList.size();
    if (count + have > kMaxEntries) return refuse(TooManyEntriesText(count));
    // The grown list; entries already there are copied once more while it grows.
    const std::uint64_t need = (count + 2 * have) * kEntryBytes;
    if (const std::u16string text = MemoryShortage(count, need); !text.empty()) {
        return refuse(text);
    }
    // Decided before the list grows, while the memory figure does not count it yet.
    const bool useWorkers = UseWorkers(count, need);

    // The alphabet of the session: the letters, digits and "-". Entries already
    // in the list (normally none) are carried over into it.
    std::u16string units = letter;
    if (have > 0) units += std::u16string(PList.alphabet().units());
    auto alphabet = std::make_shared<const Alphabet>(units);
    std::array<int, 10> ranks{};
    for (int i = 0; i < n; ++i) {
        ranks[static_cast<std::size_t>(i)] = alphabet->rankOf(letter[static_cast<std::size_t>(i)]);
    }
    bool interrupted = false;

    try {
        WordVector& words = PList.editWords();
        if (!(PList.alphabet() == *alphabet)) {
            const Alphabet& old = PList.alphabet();
            for (EntryWord& w : words) w = EncodeEntry(*alphabet, DecodeEntry(old, w));
        }
        PList.setAlphabet(alphabet);
        // Sized first and filled afterwards: the buffer is not cleared in between.
        const std::size_t start = words.size();
        words.resize(start + count);
        window_.setProgressMax(n);
        std::size_t made = 0;
        // The count buttons give 1 to 10; nothing is made for anything else.
        if (k >= 1 && k <= 10) {
            const PermutationTree tree(ranks.data(), n, k, withRepetition);
            if (useWorkers) {
                // Entries are made all over the list at once: an interrupted
                // run leaves the list as it was.
                interrupted = !GenerateParallel(tree, words.data() + start);
                made = interrupted ? 0 : static_cast<std::size_t>(count);
            } else {
                made = Generate(tree, words.data() + start, interrupted);
            }
        }
        if (start + made == 0) {
            PList.clear();
        } else {
            words.resize(start + made);
        }
    } catch (const std::bad_alloc&) {
        return AbandonForMemory();
    }

    return EndWorkThenResetProgress(interrupted);
}

}  // namespace narabio
