// Single-ising on the workers for lists whose entries all have one length and
// ranks from a narrow span, as every generated list and its rewrites have.
//
// Such entries are numbered densely (DenseCode.h).
//
// When the workers' bit sets over all those numbers take no more than a
// quarter of the list, each worker marks the first occurrences in a stretch
// of the list of its own (WholeSets). Where each entry's first code unit is
// its least (circular and necklace lists), and the sets would far outgrow the
// cache, the entries are numbered least-first, more tightly. Otherwise a
// scrambling of the number (a multiplication, one to one) cuts it into a
// bucket and a small number within the bucket. The small numbers are spread
// over the buckets, in list order within each bucket; each bucket marks the
// first occurrence of each number in a bit set small enough for the first
// cache; a last pass over the list, in the order of the spreading, collects
// the entries whose number was marked. The numbers take 2 bytes (4 for wide
// spans), so the passes move a quarter of what the entries themselves would.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "engine/Engine.h"
#include "engine/EntryKernels.h"
#include "engine/Parallel.h"
#include "engine/Releaser.h"
#include "engine/parallel/DenseCode.h"
#include "engine/parallel/ParallelPasses.h"

namespace narabio::parallel_passes {

namespace {

// Entries of one task of the passes over the list (262,144 by default): their
// numbers and their bucket counts stay in the worker's cache between the
// steps of the task.
std::size_t PartSize() { return 16 * Step(); }
// Parts ahead whose run of a bucket is asked for.
constexpr std::size_t kAhead = 4;

// Asks for the four cache lines from at.
template <typename T>
void Ahead(const T* at) {
#if defined(__GNUC__) || defined(__clang__)
    const char* p = reinterpret_cast<const char*>(at);
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
    __builtin_prefetch(p + 128);
    __builtin_prefetch(p + 192);
#endif
}

// Every element is written before it is read: no need to clear it first.
using Table = std::vector<std::uint32_t, UninitAllocator<std::uint32_t>>;

// A worker's room for one part: its numbers and a cursor per bucket.
struct Scratch {
    Table numbers;
    std::vector<std::uint32_t> cursor;
    Table marks;  // one bit for each of a part's numbers
};

// Bit j % 32 of marks[j / 32]: whether keys[j] is marked as a first
// occurrence, for the m keys of one part.
template <typename Key>
NARABIO_WIDE_LOOP void FirstMarks(const Key* keys, std::size_t m, std::uint32_t* marks) {
    constexpr int kTop = 8 * sizeof(Key) - 1;
    for (std::size_t i = 0; i < m; i += 32) {
        const std::size_t k = std::min<std::size_t>(32, m - i);
        std::uint32_t bits = 0;
        for (std::size_t j = 0; j < k; ++j)
            bits |= static_cast<std::uint32_t>(keys[i + j] >> kTop) << j;
        marks[i / 32] = bits;
    }
}

// The passes of single-ising with numbers within a bucket of type Key, whose
// top bit marks a first occurrence.
template <typename Key>
DenseEnd Spread(parallel::Run& run, const EntryWord* in, std::size_t n, const DenseCode& code,
                std::uint64_t spent, WordVector& result) {
    constexpr Key kFirst = static_cast<Key>(Key{1} << (8 * sizeof(Key) - 1));
    const std::size_t buckets = code.buckets();
    const int localBits = code.localBits;
    const std::uint32_t localMask = (std::uint32_t{1} << localBits) - 1;
    const std::size_t partLength = PartSize();
    const std::size_t parts = (n + partLength - 1) / partLength;
    auto partSize = [n, partLength](std::size_t p) {
        return std::min(partLength, n - p * partLength);
    };
    run.setTotal(spent + 3 * std::uint64_t{n});

    std::vector<Scratch> scratch(static_cast<std::size_t>(run.workers()));
    for (Scratch& s : scratch) {
        s.numbers.resize(partLength);
        s.cursor.resize(buckets + 1);
        s.marks.resize((partLength + 31) / 32);
    }
    // runs[b * parts + p]: where part p's numbers of bucket b begin in keys
    // (b = buckets: where the part ends); each part's numbers lie in the
    // part's own stretch of keys. The pass over the buckets reads them in order.
    Table runs((buckets + 1) * parts);
    std::vector<Key, UninitAllocator<Key>> keys(n);
    std::vector<std::uint8_t> fits(parts, 1);

    // Numbering each part and spreading its numbers over the buckets, within
    // the part's stretch; finding out on the way whether every entry fits the
    // numbering.
    if (!run.forEach(parts, [&](std::size_t p, parallel::Worker& w) {
            Scratch& s = scratch[static_cast<std::size_t>(w.index())];
            const std::size_t first = p * partLength;
            const std::size_t m = partSize(p);
            std::uint64_t bad = 0;
            for (std::size_t i = 0; i < m; i += kBlock) {
                const std::size_t k = std::min(kBlock, m - i);
                bad |= Number<true>(code, in + first + i, k, s.numbers.data() + i);
            }
            fits[p] = bad == 0;
            std::uint32_t* cursor = s.cursor.data();
            std::fill(cursor, cursor + buckets + 1, 0);
            for (std::size_t i = 0; i < m; ++i) ++cursor[(s.numbers[i] >> localBits) + 1];
            std::uint32_t at = static_cast<std::uint32_t>(first);
            for (std::size_t b = 0; b <= buckets; ++b) {
                at += cursor[b];
                cursor[b] = at;
                runs[b * parts + p] = at;
            }
            for (std::size_t i = 0; i < m; ++i) {
                const std::uint32_t x = s.numbers[i];
                keys[cursor[x >> localBits]++] = static_cast<Key>(x & localMask);
            }
            w.checkpoint(m);
        })) {
        return DenseEnd::Stopped;
    }
    if (!std::all_of(fits.begin(), fits.end(), [](std::uint8_t f) { return f != 0; })) {
        return DenseEnd::DoesNotFit;
    }

    // First occurrences, bucket by bucket, in list order: the bucket's
    // numbers part after part. kept[b * parts + p]: those of part p.
    Table kept(buckets * parts);
    const std::size_t setWords = std::max<std::size_t>(1, (std::size_t{1} << localBits) / 64);
    std::vector<std::uint64_t> sets(scratch.size() * setWords);
    if (!run.forEach(buckets, [&](std::size_t b, parallel::Worker& w) {
            std::uint64_t* set = sets.data() + static_cast<std::size_t>(w.index()) * setWords;
            std::fill(set, set + setWords, 0);
            std::size_t since = 0;
            const std::uint32_t* begin = runs.data() + b * parts;
            const std::uint32_t* end = begin + parts;
            for (std::size_t p = 0; p < parts; ++p) {
                // The runs are short and far apart: the one a few parts on is
                // asked for now.
                if (p + kAhead < parts) Ahead(keys.data() + begin[p + kAhead]);
                std::uint32_t firsts = 0;
                for (std::uint32_t i = begin[p]; i < end[p]; ++i) {
                    const Key x = keys[i];
                    const std::uint64_t bit = std::uint64_t{1} << (x & 63);
                    std::uint64_t& word = set[x >> 6];
                    if ((word & bit) == 0) {
                        word |= bit;
                        keys[i] = static_cast<Key>(x | kFirst);
                        ++firsts;
                    }
                }
                kept[b * parts + p] = firsts;
                since += end[p] - begin[p];
                if (since >= Step()) {
                    if (!w.checkpoint(since)) return;
                    since = 0;
                }
            }
            w.checkpoint(since);
        })) {
        return DenseEnd::Stopped;
    }
    std::vector<std::uint64_t>().swap(sets);

    // Where each part's kept entries go.
    std::vector<std::size_t> at(parts + 1, 0);
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::uint32_t* row = kept.data() + b * parts;
        for (std::size_t p = 0; p < parts; ++p) at[p + 1] += row[p];
    }
    for (std::size_t p = 0; p < parts; ++p) at[p + 1] += at[p];
    if (at[parts] == n) {
        parallel::FreeOnWorker(run, keys);
        return DenseEnd::Unchanged;
    }

    // The marked entries in list order: each part reads its numbers in the
    // buckets in the order in which it put them there.
    result.resize(at[parts]);
    if (!run.forEach(parts, [&](std::size_t p, parallel::Worker& w) {
            Scratch& s = scratch[static_cast<std::size_t>(w.index())];
            const std::size_t first = p * partLength;
            const std::size_t m = partSize(p);
            // The part's marks, read once in order into a bit set that
            // stays in the first cache for the reads bucket by bucket.
            std::uint32_t* marks = s.marks.data();
            FirstMarks(keys.data() + first, m, marks);
            std::uint32_t* cursor = s.cursor.data();
            const auto base = static_cast<std::uint32_t>(first);
            for (std::size_t b = 0; b < buckets; ++b) cursor[b] = runs[b * parts + p] - base;
            EntryWord* to = result.data() + at[p];
            for (std::size_t i = 0; i < m; i += kBlock) {
                const std::size_t k = std::min(kBlock, m - i);
                std::uint32_t* numbers = s.numbers.data();
                Number<false>(code, in + first + i, k, numbers);
                for (std::size_t j = 0; j < k; ++j) {
                    const std::uint32_t x = cursor[numbers[j] >> localBits]++;
                    if ((marks[x / 32] >> (x % 32)) & 1) *to++ = in[first + i + j];
                }
            }
            w.checkpoint(m);
        })) {
        return DenseEnd::Stopped;
    }
    parallel::FreeOnWorker(run, keys);
    return DenseEnd::Changed;
}

// Bit u % 64 of marks[u / 64]: whether numbers[u] is not yet in the set; the k
// numbers go into the set.
[[gnu::noinline]] void MarkFirsts(const std::uint32_t* __restrict numbers, std::size_t k,
                                  std::uint64_t* __restrict set, std::uint64_t* __restrict marks) {
    for (std::size_t j = 0; j < k; j += 64) {
        std::uint64_t bits = 0;
        const std::size_t e = std::min<std::size_t>(64, k - j);
        for (std::size_t u = 0; u < e; ++u) {
            const std::uint32_t x = numbers[j + u];
            const std::uint64_t word = set[x >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (x & 63);
            if ((word & bit) == 0) {
                set[x >> 6] = word | bit;
                bits |= std::uint64_t{1} << u;
            }
        }
        marks[j / 64] = bits;
    }
}

// The numbers fall into at most 64 ranges of 2^shift numbers each.
struct Ranges {
    explicit Ranges(std::uint64_t domain) {
        while ((domain - 1) >> shift >= 64) ++shift;
    }
    // The ranges of the numbers from x to y.
    std::uint64_t span(std::uint64_t x, std::uint64_t y) const {
        return (~std::uint64_t{0} >> (63 - (y >> shift))) & (~std::uint64_t{0} << (x >> shift));
    }
    int shift = 0;
};

// The ranges that the k numbers fall into, one bit each.
NARABIO_WIDE_LOOP std::uint64_t RangesOf(const std::uint32_t* numbers, std::size_t k, int shift) {
    // In two halves, so that the loop keeps to 32-bit lanes.
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    for (std::size_t u = 0; u < k; ++u) {
        const std::uint32_t r = numbers[u] >> shift;
        low |= r < 32 ? std::uint32_t{1} << (r & 31) : 0;
        high |= r >= 32 ? std::uint32_t{1} << (r & 31) : 0;
    }
    return (std::uint64_t{high} << 32) | low;
}

// A set's words in a cache line, and the numbers of a line (2^kLineShift).
constexpr std::size_t kLineWords = 8;
constexpr int kLineShift = 9;

// Keeps bit u % 64 of marks[u / 64] only for those of the k numbers that the
// set holds. Bit l % 64 of lines[l / 64] tells whether the set's cache line l
// holds any number. The set is sparse: most numbers are found missing in
// these bits alone, which stay in the first cache.
[[gnu::noinline]] void KeepHeld(const std::uint32_t* __restrict numbers, std::size_t k,
                                const std::uint64_t* __restrict set,
                                const std::uint64_t* __restrict lines,
                                std::uint64_t* __restrict marks) {
    for (std::size_t j = 0; j < k; j += 64) {
        const std::size_t e = std::min<std::size_t>(64, k - j);
        std::uint64_t& word = marks[j / 64];
        if (word == 0) continue;
        std::uint64_t held = 0;
        for (std::size_t u = 0; u < e; ++u) {
            const std::uint32_t x = numbers[j + u];
            const std::uint32_t line = x >> kLineShift;
            if ((lines[line >> 6] >> (line & 63)) & 1) {
                held |= ((set[x >> 6] >> (x & 63)) & 1) << u;
            }
        }
        word &= held;
    }
}

// Where the numbers are few enough, each worker takes one stretch of the list
// and marks the first occurrences within it in a bit set over every number,
// which mostly stays in the cache: the numbers are not scrambled, and entries
// near each other in a list made by this program have numbers near each
// other. An entry of a later stretch is then kept only if no earlier stretch
// holds its number. Later stretches mostly keep few entries, with numbers in
// few ranges: the blocks of entries whose numbers lie in none of those ranges
// are not looked at again.
template <bool kLeast>
DenseEnd WholeSets(parallel::Run& run, const EntryWord* in, std::size_t n, const DenseCode& code,
                   std::uint64_t spent, WordVector& result) {
    const std::size_t piece = Step();
    const std::size_t stretches = static_cast<std::size_t>(run.workers());
    // Whole pieces a stretch, so that no piece straddles two.
    const std::size_t length = (n / stretches + piece) / piece * piece;
    const std::uint64_t domain = kLeast ? code.leastDomain : code.domain;
    // Whole cache lines a set.
    const std::size_t setWords =
        static_cast<std::size_t>((domain + 64 * kLineWords - 1) / (64 * kLineWords)) * kLineWords;
    // Words of a later set's line bits.
    const std::size_t lineWords = (setWords / kLineWords + 63) / 64;
    const std::size_t pieces = (n + piece - 1) / piece;
    run.setTotal(spent + 3 * std::uint64_t{n});

    using Bits = std::vector<std::uint64_t, UninitAllocator<std::uint64_t>>;
    Bits sets(stretches * setWords);
    Bits marks((n + 63) / 64);
    // The ranges of the numbers of each block of a later stretch; a piece's
    // blocks begin at the piece.
    const Ranges ranges(domain);
    const std::size_t pieceBlocks = (piece + kBlock - 1) / kBlock;
    Bits blockRanges(pieces * pieceBlocks);
    std::vector<std::uint8_t> fits(stretches, 1);
    // The first occurrences within each stretch, and each stretch's numbers.
    if (!run.forEach(stretches, [&](std::size_t s, parallel::Worker& w) {
            std::uint64_t* set = sets.data() + s * setWords;
            std::fill(set, set + setWords, 0);
            const std::size_t first = std::min(n, s * length);
            std::array<std::uint32_t, kBlock> numbers;
            std::uint64_t bad = 0;
            parallel::InPieces(
                w, first, std::min(n, first + length) - first,
                [&](std::size_t from, std::size_t m) {
                    std::uint64_t* blocks = blockRanges.data() + from / piece * pieceBlocks;
                    for (std::size_t i = from; i < from + m; i += kBlock) {
                        const std::size_t k = std::min(kBlock, from + m - i);
                        bad |= SetNumbers<true, kLeast>(code, in + i, k, numbers.data());
                        MarkFirsts(numbers.data(), k, set, marks.data() + i / 64);
                        if (s > 0)
                            blocks[(i - from) / kBlock] = RangesOf(numbers.data(), k, ranges.shift);
                    }
                });
            fits[s] = bad == 0;
        })) {
        return DenseEnd::Stopped;
    }
    if (!std::all_of(fits.begin(), fits.end(), [](std::uint8_t f) { return f != 0; })) {
        return DenseEnd::DoesNotFit;
    }
    // Each later set keeps only the numbers that no earlier one holds: the
    // entries kept of its stretch, few but for the first stretches. Its line
    // bits are made on the way; a task takes whole words of them.
    const std::size_t span =
        std::max<std::size_t>(64 * kLineWords, piece / 8) / (64 * kLineWords) * (64 * kLineWords);
    Bits lines((stretches - 1) * lineWords);
    if (!run.forEach((setWords + span - 1) / span, [&](std::size_t r, parallel::Worker& w) {
            const std::size_t from = r * span;
            const std::size_t to = std::min(setWords, from + span);
            // The numbers of the sets before, over the task's words.
            std::vector<std::uint64_t> before(to - from);
            for (std::size_t s = 1; s < stretches; ++s) {
                std::uint64_t* set = sets.data() + s * setWords + from;
                const std::uint64_t* prior = s == 1 ? sets.data() + from : before.data();
                for (std::size_t i = 0; i < to - from; ++i) {
                    const std::uint64_t mine = set[i];
                    set[i] = mine & ~prior[i];
                    before[i] = prior[i] | mine;
                }
                std::uint64_t* setLines = lines.data() + (s - 1) * lineWords;
                for (std::size_t l = from / kLineWords; l < to / kLineWords; l += 64) {
                    std::uint64_t bits = 0;
                    for (std::size_t b = 0; b < 64 && l + b < to / kLineWords; ++b) {
                        const std::uint64_t* words =
                            sets.data() + s * setWords + (l + b) * kLineWords;
                        std::uint64_t any = 0;
                        for (std::size_t u = 0; u < kLineWords; ++u) any |= words[u];
                        bits |= std::uint64_t{any != 0} << b;
                    }
                    setLines[l / 64] = bits;
                }
            }
            w.checkpoint(0);
        })) {
        return DenseEnd::Stopped;
    }
    // The ranges that hold numbers of each later set, from its line bits: the
    // later sets are sparse, mostly within a few ranges.
    std::vector<std::uint64_t> held(stretches, 0);
    for (std::size_t s = 1; s < stretches; ++s) {
        const std::uint64_t* setLines = lines.data() + (s - 1) * lineWords;
        for (std::size_t i = 0; i < lineWords; ++i) {
            if (setLines[i] == 0) continue;
            const std::uint64_t from = std::uint64_t{i} << (6 + kLineShift);
            const std::uint64_t to =
                std::min(domain, from + (std::uint64_t{1} << (6 + kLineShift)));
            held[s] |= ranges.span(from, to - 1);
        }
    }
    // The marks of a later stretch are kept only where its set holds the
    // number; the kept entries are counted piece by piece. A block whose
    // numbers all lie outside the set's ranges keeps none.
    std::vector<std::size_t> at(pieces + 1, 0);
    if (!run.forEach(pieces, [&](std::size_t p, parallel::Worker& w) {
            const std::size_t first = p * piece;
            const std::size_t m = std::min(piece, n - first);
            const std::size_t s = first / length;
            std::uint64_t* bits = marks.data() + first / 64;
            if (s > 0) {
                const std::uint64_t* set = sets.data() + s * setWords;
                const std::uint64_t* setLines = lines.data() + (s - 1) * lineWords;
                std::array<std::uint32_t, kBlock> numbers;
                const std::uint64_t* blocks = blockRanges.data() + p * pieceBlocks;
                for (std::size_t i = 0; i < m; i += kBlock) {
                    const std::size_t k = std::min(kBlock, m - i);
                    if ((blocks[i / kBlock] & held[s]) == 0) {
                        std::fill(bits + i / 64, bits + (i + k + 63) / 64, 0);
                        continue;
                    }
                    SetNumbers<false, kLeast>(code, in + first + i, k, numbers.data());
                    KeepHeld(numbers.data(), k, set, setLines, bits + i / 64);
                }
            }
            std::size_t kept = 0;
            for (std::size_t i = 0; i < (m + 63) / 64; ++i) kept += kernels::CountBits(bits[i]);
            at[p + 1] = kept;
            w.checkpoint(m);
        })) {
        return DenseEnd::Stopped;
    }
    // Giving the sets' pages back takes a while (14 ms for 188 MB): it goes
    // on beside the copying, and with the run's leftovers after the run.
    Releaser own;
    Releaser& releaser = run.leftovers() != nullptr ? *run.leftovers() : own;
    releaser.release(sets, sets.size() * sizeof(std::uint64_t));
    for (std::size_t p = 0; p < pieces; ++p) at[p + 1] += at[p];
    if (at[pieces] == n) {
        run.count(n);
        return DenseEnd::Unchanged;
    }
    result.resize(at[pieces]);
    CopyMarked(run, in, n, marks.data(), at, result.data());
    // Otherwise the rest of the freeing is waited for on a worker, while the
    // latch is read.
    if (run.leftovers() == nullptr) {
        run.forEach(1, [&](std::size_t, parallel::Worker&) { own.wait(PassPoll()); });
    }
    return run.stopped() ? DenseEnd::Stopped : DenseEnd::Changed;
}

}  // namespace

DenseEnd SingleDense(parallel::Run& run, const EntryWord* in, std::size_t n, WordVector& result,
                     std::uint64_t& spent) {
    if (n < 2) return DenseEnd::NotDense;
    const std::optional<DenseCode> code = SampledCode(in, n);
    if (!code) return DenseEnd::NotDense;
    // A bit set over every number for each worker, when that takes no more
    // than the spreading's numbers would.
    auto setBytes = [&run](std::uint64_t domain) {
        return static_cast<std::uint64_t>(run.workers()) * ((domain + 63) / 64 * 8);
    };
    // A pass that finds the list not to fit its numbering counts as spent.
    auto tried = [&spent, n](DenseEnd end) {
        if (end == DenseEnd::DoesNotFit) spent += n;
        return end;
    };
    if (setBytes(code->domain) <= 2 * std::uint64_t{n}) {
        // Sets far larger than the cache are looked up in memory: numbered
        // least-first they are smaller (for ten letters about a fifth), at
        // the cost of a dearer numbering, which pays only then. It fails
        // where some entry's first code unit is not its least.
        if (code->leastFirst && setBytes(code->domain) > parallel::CacheBytes()) {
            const DenseEnd end = tried(WholeSets<true>(run, in, n, *code, spent, result));
            if (end != DenseEnd::DoesNotFit) return end;
        }
        return tried(WholeSets<false>(run, in, n, *code, spent, result));
    }
    return tried(code->localBits <= 15 ? Spread<std::uint16_t>(run, in, n, *code, spent, result)
                                       : Spread<std::uint32_t>(run, in, n, *code, spent, result));
}

}  // namespace narabio::parallel_passes
