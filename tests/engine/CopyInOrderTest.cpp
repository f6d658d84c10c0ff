// The filters' testing and copying piece by piece: a worker held up in the
// middle of a piece does not leave the pieces after it to the copying
// afterwards.

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Skips.h"

#include "EngineTest.h"
#include "engine/parallel/CopyInOrder.h"

namespace narabio::testing {
namespace {

using namespace std::chrono_literals;
using parallel_passes::CopyInOrder;

// Keeps the entries that are multiples of three. The first test of the first
// piece is held up until that piece is tested a second time (2 s at most),
// as if its worker had lost its processor for that long.
class HeldUpFirstPiece {
  public:
    explicit HeldUpFirstPiece(const EntryWord* first) : first_(first) {}

    std::size_t operator()(const EntryWord* in, std::size_t m, std::uint64_t* kept) {
        if (in == first_ && calls_.fetch_add(1) == 0) {
            const auto until = std::chrono::steady_clock::now() + 2s;
            while (calls_.load() < 2 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
        }
        std::size_t count = 0;
        for (std::size_t i = 0; i < m; i += 64) {
            std::uint64_t bits = 0;
            for (std::size_t j = i; j < std::min(m, i + 64); ++j) {
                if (in[j] % 3 == 0) bits |= std::uint64_t{1} << (j - i);
            }
            kept[i / 64] = bits;
            count += static_cast<std::size_t>(std::popcount(bits));
        }
        return count;
    }
    int calls() const { return calls_.load(); }

  private:
    const EntryWord* first_;
    std::atomic<int> calls_{0};
};

TEST(CopyInOrder, APieceHeldUpIsTestedByAnotherWorkerAndThePiecesAfterItAreCopiedAsTheyFinish) {
    NARABIO_NEEDS_THREADS("a worker holds a piece up while another goes on");
    ParallelSettings settings;
    settings.workers(4);
    settings.taskSize(64);
    constexpr std::size_t kPieces = 3000;
    constexpr std::size_t n = 64 * kPieces;
    std::vector<EntryWord> in(n);
    for (std::size_t i = 0; i < n; ++i) in[i] = i;
    std::vector<EntryWord> expected;
    std::copy_if(in.begin(), in.end(), std::back_inserter(expected),
                 [](EntryWord w) { return w % 3 == 0; });

    ScriptedWindow fw;
    fw.recordLog = false;
    parallel::Run run(fw, 2 * std::uint64_t{n}, static_cast<int>(n - 1));
    std::vector<std::uint64_t> marks(n / 64);
    WordVector out(expected.size());
    HeldUpFirstPiece test(in.data());
    CopyInOrder copy(in.data(), n, marks.data(), out.data(), out.size(), run.workers(), test);
    ASSERT_TRUE(
        run.forEach(kPieces, [&](std::size_t q, parallel::Worker& w) { copy.piece(q, w); }));
    EXPECT_EQ(test.calls(), 2) << "the first piece was tested again";
    const std::vector<std::size_t> at = copy.places();
    ASSERT_EQ(at.back(), expected.size());
    // Had no worker tested the first piece again, nearly every piece would
    // be left to the copying afterwards. A few hundred may be left on a busy
    // machine: the other workers are held up too, now and then, and each
    // leaves the pieces it could not keep waiting.
    const auto left = std::count(copy.copied().begin(), copy.copied().end(), 0);
    EXPECT_LT(left, static_cast<std::ptrdiff_t>(kPieces / 4))
        << "pieces left to the copying afterwards";
    parallel_passes::FinishCopy(run, in.data(), n, marks.data(), copy, at, out);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin(), expected.end()));
}

}  // namespace
}  // namespace narabio::testing
