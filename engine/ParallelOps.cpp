// The loops of the in-place and new-list frames (Frame.h) on the workers: the
// entries cut into tasks of consecutive entries.

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#include "engine/Engine.h"
#include "engine/Parallel.h"
#include "engine/parallel/ParallelPasses.h"

namespace narabio {

// Each task hands `rewrite` its own stretch of `in` and the same stretch of `out`, so `out` must
// already hold as many entries as `in`. One true from `rewrite` marks the whole list as changed.
Engine::LoopEnd Engine::RewriteOnWorkers(std::span<const EntryWord> in, WordVector& out,
                                         RewriteChunk rewrite) {
    const std::size_t n = in.size();
    const std::size_t per = parallel::StretchSize(n);
    const std::size_t tasks = (n + per - 1) / per;
    std::atomic<bool> changed{false};
    parallel::Run run(window_, n, n == 0 ? 0 : static_cast<int>(n - 1), &leftovers_);
    run.team([&] {
        run.forEach(tasks, [&](std::size_t t, parallel::Worker& w) {
            const std::size_t first = t * per;
            parallel::InPieces(w, first, std::min(per, n - first),
                               [&](std::size_t from, std::size_t m) {
                                   if (rewrite(in.data() + from, out.data() + from, m)) {
                                       changed.store(true, std::memory_order_relaxed);
                                   }
                               });
        });
        // With no change reported, `out` is not needed. This stays inside the team so that, should
        // the buffer be freed at once, a standing worker does it.
        if (!run.outOfMemory() && !changed.load()) parallel::FreeOnWorker(run, out);
    });
    // A task's bad_alloc only sets a flag and stops the run, so it is thrown again here, on the
    // calling thread.
    if (run.outOfMemory()) throw std::bad_alloc();
    const bool interrupted = run.interrupted();
    if (!interrupted) run.finish();
    window_.setProgressPosition(0);
    return {changed.load(), interrupted};
}

// When every entry passes, `out` is left as it was and the first value returned is false.
Engine::LoopEnd Engine::TestOnWorkers(std::span<const EntryWord> list, WordVector& out,
                                      TestChunk test) {
    const std::size_t n = list.size();
    const EntryWord* in = list.data();
    const std::size_t piece = parallel::TaskSize();
    const std::size_t pieces = (n + piece - 1) / piece;
    // Testing each piece, which marks and counts the entries that pass, then
    // copying them into a list of their number.
    parallel::Run run(window_, 2 * std::uint64_t{n}, n == 0 ? 0 : static_cast<int>(n - 1),
                      &leftovers_);
    // One bit per entry. Pieces are multiples of 64 entries, so no two tasks write the same word.
    std::unique_ptr<std::uint64_t[]> passed(new std::uint64_t[(n + 63) / 64]);
    // at[q]: where the entries of piece q go; at[pieces]: how many pass.
    std::vector<std::size_t> at(pieces + 1, 0);
    run.team([&] {
        run.forEach(pieces, [&](std::size_t q, parallel::Worker& w) {
            const std::size_t from = q * piece;
            const std::size_t m = std::min(piece, n - from);
            // Stored one place up, so that the running sum turns counts into starts: counts 3, 0,
            // 5 give 0, 3, 3, 8.
            at[q + 1] = test(in + from, m, passed.get() + from / 64);
            w.checkpoint(m);
        });
        // After a stop some counts may be missing, so they must not be summed.
        if (run.stopped()) return;
        std::partial_sum(at.begin(), at.end(), at.begin());
        if (at.back() == n) {
            // Counts the units of the copying pass that is skipped.
            run.count(n);
        } else {
            out.resize(at.back());
            parallel_passes::CopyMarked(run, in, n, passed.get(), at, out.data());
        }
    });
    if (run.outOfMemory()) throw std::bad_alloc();
    const bool interrupted = run.interrupted();
    if (!interrupted) run.finish();
    window_.setProgressPosition(0);
    return {at.back() != n, interrupted};
}

namespace parallel_passes {

// `at` must have been made with the same TaskSize(), since piece numbers are turned back into
// entry numbers here.
void CopyMarked(parallel::Run& run, const EntryWord* in, std::size_t n, const std::uint64_t* marks,
                const std::vector<std::size_t>& at, EntryWord* out) {
    const std::size_t piece = parallel::TaskSize();
    // The pieces of 16 long stretches of the list at most.
    const std::size_t mostPieces = 16 * (parallel::StretchSize(n) / piece);
    const std::size_t pieces = at.size() - 1;
    const std::size_t stretch = parallel::StretchSize(at[pieces]);
    std::vector<std::size_t> starts{0};
    for (std::size_t p = 1; p < pieces; ++p) {
        // A task ends once it has enough entries to write or enough pieces to read. The second
        // limit matters when few pass: with 1,024 pieces, 16 passing in each, 8 workers and
        // default sizes, tasks end every 256 pieces, making four.
        if (at[p] - at[starts.back()] >= stretch || p - starts.back() >= mostPieces)
            starts.push_back(p);
    }
    starts.push_back(pieces);
    run.forEach(starts.size() - 1, [&](std::size_t g, parallel::Worker& w) {
        // Tasks write disjoint ranges; within one, `to` moves on from piece to piece, which
        // InPieces runs in order.
        EntryWord* to = out + at[starts[g]];
        const std::size_t first = starts[g] * piece;
        const std::size_t end = std::min(n, starts[g + 1] * piece);
        parallel::InPieces(w, first, end - first, [&](std::size_t from, std::size_t m) {
            to = CopyMarkedPiece(in + from, m, marks + from / 64, to);
        });
    });
}

}  // namespace parallel_passes

}  // namespace narabio
