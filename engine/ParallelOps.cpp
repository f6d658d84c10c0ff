// The in-place and new-list forms of the long-operation frame on the workers:
// the same steps as on one thread, with the loop over the entries cut into
// tasks of consecutive entries.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <memory>
#include <new>
#include <vector>

#include "engine/Engine.h"
#include "engine/Parallel.h"
#include "engine/ParallelPasses.h"

namespace narabio {

bool Engine::RunInPlaceParallel(EntryList& list, RewriteChunk rewrite) {
    const std::size_t n = list.size();
    if (RefusedForMemory(n, n * kEntryBytes)) return false;
    BeginWork(kWordProcess);
    // The backup copy: the list itself is only replaced when every entry is done.
    const EntryList backup = list;
    const int last = n == 0 ? 0 : static_cast<int>(n - 1);
    window_.setProgressMax(last);
    bool interrupted = false;
    const std::size_t per = parallel::StretchSize(n);
    const std::size_t tasks = (n + per - 1) / per;
    try {
        WordVector out(n);
        const EntryWord* in = backup.words().data();
        std::atomic<bool> changed{false};
        parallel::Run run(window_, n, last, &leftovers_);
        run.forEach(tasks, [&](std::size_t t, parallel::Worker& w) {
            const std::size_t first = t * per;
            parallel::InPieces(w, first, std::min(per, n - first),
                               [&](std::size_t from, std::size_t m) {
                                   if (rewrite(in + from, out.data() + from, m)) {
                                       changed.store(true, std::memory_order_relaxed);
                                   }
                               });
        });
        if (run.outOfMemory()) throw std::bad_alloc();
        // A list that came out the same keeps its storage, shared with its copies.
        if (!changed.load()) parallel::FreeOnWorker(run, out);
        interrupted = run.interrupted();
        if (!interrupted) run.finish();
        window_.setProgressPosition(0);
        if (!interrupted && changed.load()) list = EntryList(backup.alphabetPtr(), std::move(out));
    } catch (const std::bad_alloc&) {
        return AbandonForMemory();
    }
    EndWork();
    return !interrupted;
}

namespace {

// Entries that pass, as the test finds them in blocks spread evenly over the
// list, taken to the whole list; a little more, so that the kept entries
// mostly fit. At most n.
std::size_t ExpectedKept(
    parallel::Run& run, const EntryWord* in, std::size_t n,
    FunctionRef<std::size_t(const EntryWord* in, std::size_t m, std::uint64_t* passed)> test) {
    constexpr std::size_t kSamples = 4096;
    const std::size_t blocks = n / 64;
    const std::size_t samples = std::min(blocks, kSamples);
    if (samples == 0) return n;
    const std::size_t tasks = std::min<std::size_t>(samples, 16);
    std::vector<std::size_t> found(tasks, 0);
    run.forEach(tasks, [&](std::size_t t, parallel::Worker&) {
        for (std::size_t s = t; s < samples; s += tasks) {
            std::uint64_t bits = 0;
            found[t] += test(in + s * blocks / samples * 64, 64, &bits);
        }
    });
    std::size_t passed = 0;
    for (std::size_t f : found) passed += f;
    const double share = static_cast<double>(passed) / static_cast<double>(samples * 64);
    const auto expected = static_cast<std::size_t>(share * static_cast<double>(n));
    return std::min(n, expected + expected / 32 + 16 * parallel::TaskSize());
}

// What a piece of the list has published of its entries that passed: their
// count alone, or with those of every piece before it.
constexpr std::uint64_t kCountOnly = std::uint64_t{1} << 62;
constexpr std::uint64_t kWithEarlier = std::uint64_t{1} << 63;
constexpr std::uint64_t kCountBits = kCountOnly - 1;

// Copies the entries of in[0..m) whose bit is set to out.
void CopyPassed(const EntryWord* in, std::size_t m, const std::uint64_t* bits, EntryWord* out) {
    for (std::size_t i = 0; i < m; i += 64) {
        for (std::uint64_t b = bits[i / 64]; b != 0; b &= b - 1) {
            *out++ = in[i + static_cast<std::size_t>(std::countr_zero(b))];
        }
    }
}

}  // namespace

bool Engine::RunFilterParallel(EntryList& list, TestChunk test) {
    const std::size_t n = list.size();
    const std::size_t bitWords = (n + 63) / 64;
    // The new list may need room for every entry; the entries that pass are
    // marked in a bit set first.
    if (RefusedForMemory(n, n * kEntryBytes + bitWords * sizeof(std::uint64_t))) return false;
    BeginWork(kWordExtract);
    bool interrupted = false;
    const std::size_t piece = parallel::TaskSize();
    const std::size_t pieces = (n + piece - 1) / piece;
    try {
        const EntryWord* in = list.words().data();
        window_.setProgressMax(static_cast<int>(n));
        // Testing, then copying what passed.
        parallel::Run run(window_, 2 * std::uint64_t{n}, n == 0 ? 0 : static_cast<int>(n - 1),
                          &leftovers_);
        std::unique_ptr<std::uint64_t[]> passed(new std::uint64_t[bitWords]);
        // The new list is made as long as a sample says it will be (pages it
        // does not use are never brought in). Each piece is tested and, once
        // the pieces before it have all said how many of theirs passed,
        // copied while it is still in its worker's cache: copying afterwards
        // would read most of the list's cache lines from memory a second
        // time. The pieces are handed out in order, so those before a piece
        // have mostly finished when it does; what could not be copied so is
        // copied afterwards.
        const std::size_t room = ExpectedKept(run, in, n, test);
        WordVector out(room);
        std::vector<std::atomic<std::uint64_t>> published(pieces);
        std::vector<std::uint8_t> copied(pieces, 0);
        std::vector<std::size_t> at(pieces + 1, 0);
        // Copies piece q, whose entries that passed begin at `first` of the
        // new list, when they fit there.
        std::vector<std::size_t> counts(pieces, 0);
        std::size_t limit = room;
        auto copyPiece = [&](std::size_t q, std::size_t first, parallel::Worker& w) {
            const std::size_t from = q * piece;
            const std::size_t m = std::min(piece, n - from);
            if (first + counts[q] > limit) return;
            CopyPassed(in + from, m, passed.get() + from / 64, out.data() + first);
            copied[q] = 1;
            w.checkpoint(m);
        };
        // Each worker's pieces still waiting for the pieces before them, the
        // latest few, which are still in its cache.
        constexpr std::size_t kMostWaiting = 16;
        struct Waiting {
            std::array<std::size_t, kMostWaiting> pieces;
            std::size_t count = 0;
        };
        std::vector<Waiting> waiting(static_cast<std::size_t>(run.workers()));
        run.forEach(pieces, [&](std::size_t q, parallel::Worker& w) {
            const std::size_t from = q * piece;
            const std::size_t m = std::min(piece, n - from);
            const std::size_t count = test(in + from, m, passed.get() + from / 64);
            counts[q] = count;
            w.checkpoint(m);
            // The pieces before: those that have said how many passed with
            // every piece before them end the count; one still being tested
            // leaves this piece waiting.
            std::size_t before = 0;
            bool known = true;
            for (std::size_t j = q; j-- > 0;) {
                const std::uint64_t p = published[j].load();
                before += p & kCountBits;
                if ((p & kWithEarlier) != 0) break;
                if ((p & kCountOnly) == 0) {
                    known = false;
                    break;
                }
            }
            Waiting& mine = waiting[static_cast<std::size_t>(w.index())];
            if (known) {
                std::size_t end = before + count;
                published[q].store(kWithEarlier | end);
                copyPiece(q, before, w);
                // The pieces after this one that finished first and wait for
                // it are settled here; each is copied by its own worker. The
                // loads and stores are sequentially consistent: of a piece
                // that publishes its count alone and the one before it that
                // settles, one at least sees the other.
                for (std::size_t j = q + 1; j < pieces; ++j) {
                    std::uint64_t p = published[j].load();
                    if ((p & kCountOnly) == 0) break;
                    end += p & kCountBits;
                    if (!published[j].compare_exchange_strong(p, kWithEarlier | end)) break;
                }
            } else {
                published[q].store(kCountOnly | count);
                // The oldest waiting piece is left to the copying afterwards.
                if (mine.count == kMostWaiting) {
                    std::copy(mine.pieces.begin() + 1, mine.pieces.end(), mine.pieces.begin());
                    --mine.count;
                }
                mine.pieces[mine.count++] = q;
            }
            // This worker's waiting pieces that have been settled meanwhile.
            std::size_t still = 0;
            for (std::size_t i = 0; i < mine.count; ++i) {
                const std::size_t j = mine.pieces[i];
                const std::uint64_t p = published[j].load();
                if ((p & kWithEarlier) != 0) {
                    copyPiece(j, (p & kCountBits) - counts[j], w);
                } else {
                    mine.pieces[still++] = j;
                }
            }
            mine.count = still;
        });
        for (std::size_t q = 0; q < pieces; ++q) at[q + 1] = at[q] + counts[q];
        const std::size_t kept = at[pieces];
        if (!run.stopped()) {
            if (kept == n) {
                parallel::FreeOnWorker(run, out);
                run.count(n);
            } else {
                if (kept > room) {
                    // More passed than the sample said: a list of the right
                    // length takes what was copied.
                    WordVector longer(kept);
                    std::vector<std::size_t> done;
                    for (std::size_t q = 0; q < pieces; ++q)
                        if (copied[q] != 0) done.push_back(q);
                    run.forEach(done.size(), [&](std::size_t d, parallel::Worker&) {
                        const std::size_t q = done[d];
                        std::copy(out.begin() + static_cast<std::ptrdiff_t>(at[q]),
                                  out.begin() + static_cast<std::ptrdiff_t>(at[q + 1]),
                                  longer.begin() + static_cast<std::ptrdiff_t>(at[q]));
                    });
                    parallel::FreeOnWorker(run, out);
                    out = std::move(longer);
                    limit = kept;
                } else {
                    out.resize(kept);
                }
                if (std::find(copied.begin(), copied.end(), 0) != copied.end()) {
                    parallel_passes::CopyMarked(run, in, n, passed.get(), at, out.data(),
                                                copied.data());
                }
            }
        }
        if (run.outOfMemory()) throw std::bad_alloc();
        interrupted = run.interrupted();
        if (!interrupted) run.finish();
        window_.setProgressPosition(0);
        // When every entry passed, the list keeps its storage.
        if (!interrupted && kept != n) list = EntryList(list.alphabetPtr(), std::move(out));
    } catch (const std::bad_alloc&) {
        return AbandonForMemory();
    }
    EndWork();
    return !interrupted;
}

namespace parallel_passes {

void CopyMarked(parallel::Run& run, const EntryWord* in, std::size_t n, const std::uint64_t* marks,
                const std::vector<std::size_t>& at, EntryWord* out, const std::uint8_t* done) {
    const std::size_t piece = parallel::TaskSize();
    // The pieces of 16 long stretches of the list at most.
    const std::size_t mostPieces = 16 * (parallel::StretchSize(n) / piece);
    const std::size_t pieces = at.size() - 1;
    const std::size_t stretch = parallel::StretchSize(at[pieces]);
    std::vector<std::size_t> starts{0};
    for (std::size_t p = 1; p < pieces; ++p) {
        if (at[p] - at[starts.back()] >= stretch || p - starts.back() >= mostPieces)
            starts.push_back(p);
    }
    starts.push_back(pieces);
    run.forEach(starts.size() - 1, [&](std::size_t g, parallel::Worker& w) {
        EntryWord* to = out + at[starts[g]];
        const std::size_t first = starts[g] * piece;
        const std::size_t end = std::min(n, starts[g + 1] * piece);
        parallel::InPieces(w, first, end - first, [&](std::size_t from, std::size_t m) {
            if (done != nullptr) {
                if (done[from / piece] != 0) return;
                to = out + at[from / piece];
            }
            const std::uint64_t* bits = marks + from / 64;
            for (std::size_t i = 0; i < m; i += 64) {
                for (std::uint64_t b = bits[i / 64]; b != 0; b &= b - 1) {
                    const auto bit = static_cast<std::size_t>(std::countr_zero(b));
                    *to++ = in[from + i + bit];
                }
            }
        });
    });
}

}  // namespace parallel_passes

}  // namespace narabio
