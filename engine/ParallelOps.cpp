// The loops of the in-place and new-list frames (Frame.h) on the workers: the
// entries cut into tasks of consecutive entries.

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "engine/Engine.h"
#include "engine/Parallel.h"
#include "engine/parallel/CopyInOrder.h"
#include "engine/parallel/ParallelPasses.h"

namespace narabio {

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
        if (!run.outOfMemory() && !changed.load()) parallel::FreeOnWorker(run, out);
    });
    if (run.outOfMemory()) throw std::bad_alloc();
    const bool interrupted = run.interrupted();
    if (!interrupted) run.finish();
    window_.setProgressPosition(0);
    return {changed.load(), interrupted};
}

namespace {

// Room for the entries that pass, as the test finds them in blocks spread
// evenly over the list, taken to the whole list; a little more, so that the
// kept entries mostly fit. At most n. None when every entry of the sample
// passes: the list then most likely stays as it is, with nothing to copy.
std::size_t RoomForKept(parallel::Run& run, const EntryWord* in, std::size_t n,
                        parallel_passes::CopyInOrder::Test test) {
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
    if (passed == samples * 64) return 0;
    const double share = static_cast<double>(passed) / static_cast<double>(samples * 64);
    const auto expected = static_cast<std::size_t>(share * static_cast<double>(n));
    return std::min(n, expected + expected / 32 + 16 * parallel::TaskSize());
}

}  // namespace

Engine::LoopEnd Engine::TestOnWorkers(std::span<const EntryWord> list, WordVector& out,
                                      TestChunk test) {
    const std::size_t n = list.size();
    const EntryWord* in = list.data();
    const std::size_t piece = parallel::TaskSize();
    const std::size_t pieces = (n + piece - 1) / piece;
    // Testing, then copying what passed.
    parallel::Run run(window_, 2 * std::uint64_t{n}, n == 0 ? 0 : static_cast<int>(n - 1),
                      &leftovers_);
    std::unique_ptr<std::uint64_t[]> passed(new std::uint64_t[(n + 63) / 64]);
    std::size_t kept = 0;
    run.team([&] {
        // The new list is made as long as a sample says it will be (pages
        // it does not use are never brought in). Each piece is tested, then
        // copied as soon as its place is known, while it is still in the
        // cache; what could not be copied so is copied afterwards.
        const std::size_t room = RoomForKept(run, in, n, test);
        out.resize(room);
        parallel_passes::CopyInOrder copy(in, n, passed.get(), out.data(), room, run.workers(),
                                          test);
        run.forEach(pieces, [&](std::size_t q, parallel::Worker& w) { copy.piece(q, w); });
        const std::vector<std::size_t> at = copy.places();
        kept = at.back();
        if (!run.stopped()) {
            if (kept == n) {
                parallel::FreeOnWorker(run, out);
                run.count(n);
            } else {
                parallel_passes::FinishCopy(run, in, n, passed.get(), copy, at, out);
            }
        }
    });
    if (run.outOfMemory()) throw std::bad_alloc();
    const bool interrupted = run.interrupted();
    if (!interrupted) run.finish();
    window_.setProgressPosition(0);
    return {kept != n, interrupted};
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
            to = CopyMarkedPiece(in + from, m, marks + from / 64, to);
        });
    });
}

}  // namespace parallel_passes

}  // namespace narabio
