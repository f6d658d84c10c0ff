#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/Alphabet.h"
#include "engine/EntryList.h"
#include "engine/Parallel.h"
#include "engine/PassPoll.h"
#include "engine/WindowOps.h"

namespace narabio {

class PermutationTree;

// Step words shown in labelP.
inline constexpr std::u16string_view kWordProcess = u"処理";
inline constexpr std::u16string_view kWordExtract = u"抽出";
inline constexpr std::u16string_view kWordDisplay = u"表示";
// The question of the F1 poll.
inline constexpr std::u16string_view kAbortQuestion = u"中断します";

// The work list counts its entries in a 32-bit signed integer.
inline constexpr std::uint64_t kMaxEntries = 2147483647ULL;

// Exact number of entries of a generation: n!/(n-k)! (0 when k > n) or n^k
// (0 when n is 0). n and k are at most 10, so the value fits easily.
std::uint64_t PermutationCount(int n, int k, bool withRepetition);

// The memory an operation whose buffers take bytes asks for: those bytes and
// some room for the rest of the program and the system. Small buffers of a
// fixed size (tables, histograms) are left to that room.
std::uint64_t MemoryWithRoom(std::uint64_t bytes);

// Digits grouped in threes with the separator: 3628800 -> "3,628,800". The
// counts in the messages, the history lines and the megabyte texts all use it.
std::u16string GroupedNumber(std::uint64_t n, std::u16string_view separator = u",");

// The work state and the operations on the work list. It reaches the window
// only through WindowOps.
class Engine {
  public:
    explicit Engine(WindowOps& window);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Work state. letter, letterno and useno are written by ReadInput alone.
    std::u16string letter;
    int letterno = 0;
    int useno = 0;
    EntryList PList;
    bool InFukumen = false;

    void ReadInput();
    bool HasSameLetters();

    void BeginWork(std::u16string_view word);
    void EndWork();
    bool CheckAbort();

    // The passes that follow an entry loop (sorting, hashing, comparing) poll
    // F1 as well, once every kPassBlock entries. The benchmark turns those
    // polls off to measure what they cost; nothing else does.
    void setPassPolls(bool on) { passPolls_ = on; }

    // Generation; true when it ran to the end. False when the user interrupted
    // it (the entries made so far stay in PList) or when it was refused before
    // starting (too many entries, too little memory; PList unchanged).
    bool MakePermutations(bool withRepetition);

    // Rewrites (in-place form): true when every entry was rewritten; false when
    // interrupted or refused, the list then holds exactly what it held before.
    bool MakeCombination(EntryList& list);
    bool MakeCircular(EntryList& list);
    bool MakeNecklace(EntryList& list);
    bool MaskLetters(EntryList& list);

    // Filters (new-list form): true when every entry was tested.
    bool FilterAllLetters(EntryList& list);
    bool FilterNoMatch(EntryList& list);
    bool FilterAdjacent(EntryList& list);
    bool FilterApart(EntryList& list);

    // Dictionary sort (sortMode true) or single-ising (false).
    bool SortOrSingle(EntryList& list, bool sortMode);

    WindowOps& window() { return window_; }

  private:
    // The frames of the rewrites and the filters (engine/Frame.h), on this
    // thread or on the workers.
    template <typename Work>
    bool RunInPlace(EntryList& list, Work&& work);
    template <typename Test>
    bool RunFilter(EntryList& list, Test&& test);
    // How the loop over the entries of one of those ended.
    struct LoopEnd {
        bool changed = false;  // the result differs from the list
        bool interrupted = false;
    };
    // CheckAbort before body(i) for every entry i, the bar at each entry,
    // then at 0; false when the user stopped the loop.
    template <typename Body>
    bool EachEntry(std::size_t n, Body&& body);
    template <typename Work>
    LoopEnd RewriteHere(std::span<const EntryWord> in, WordVector& out, Work& work);
    template <typename Test>
    LoopEnd TestHere(std::span<const EntryWord> in, WordVector& kept, Test& test);
    // The sort (sortMode) or single-ising of in into result on this thread (Sorting.cpp).
    LoopEnd OrderHere(std::span<const EntryWord> in, WordVector& result, bool sortMode);
    LoopEnd SettleHere(WordVector& result, std::span<const EntryWord> in, Releaser& releaser,
                       const PassPoll& poll);
    // The warning text when bytesNeeded exceed the memory available now, else empty.
    std::u16string MemoryShortage(std::uint64_t entries, std::uint64_t bytesNeeded);
    // Shows that warning and returns true when the memory does not suffice.
    bool RefusedForMemory(std::uint64_t entries, std::uint64_t bytesNeeded);
    // BeginWork for an operation: false when the window ran out of memory as
    // it repainted, the operation then ended with the out-of-memory message.
    bool StartWork(std::u16string_view word);
    // Whether work over this many entries, whose buffers take bytesNeeded,
    // goes to the workers: as many of them as the work is worth
    // (parallel::WorkersFor) and the memory left beside those buffers has
    // room for, each worker not yet running taking window_.threadMemory().
    // False: the one-thread path, which then makes its own check of the
    // memory. The cap lasts until the step ends.
    bool UseWorkers(std::uint64_t entries, std::uint64_t bytesNeeded);
    // Ends an operation that ran out of memory: idle again, a message, false.
    bool AbandonForMemory();
    // Ends a generation, sort or single-ising: idle again, then the bar at 0;
    // true when it was not interrupted.
    bool EndWorkThenResetProgress(bool interrupted);

    // Generation on this thread into out, which has room for every entry;
    // returns the number of entries made (Generation.cpp).
    std::size_t Generate(const PermutationTree& tree, EntryWord* out, bool& interrupted);

    // The parallel forms of the operations, for large lists. Rewrites in[0..m)
    // into out[0..m); true when some entry changed.
    using RewriteChunk = FunctionRef<bool(const EntryWord* in, EntryWord* out, std::size_t m)>;
    // Tests in[0..m) and sets bit i % 64 of passed[i / 64] for each entry i that
    // passes (m is a multiple of 64 except at the end of the list); returns how
    // many passed.
    using TestChunk =
        FunctionRef<std::size_t(const EntryWord* in, std::size_t m, std::uint64_t* passed)>;
    // Generation on the workers (Generation.cpp): true when it ran to the end.
    bool GenerateParallel(const PermutationTree& tree, EntryWord* out);
    // The loops of those frames on the workers (ParallelOps.cpp).
    LoopEnd RewriteOnWorkers(std::span<const EntryWord> in, WordVector& out, RewriteChunk rewrite);
    LoopEnd TestOnWorkers(std::span<const EntryWord> in, WordVector& kept, TestChunk test);
    LoopEnd OrderOnWorkers(std::span<const EntryWord> in, WordVector& result, bool sortMode);
    // What OrderOnWorkers asks of the memory for n entries.
    static std::uint64_t SortOrSingleParallelNeed(std::uint64_t n, bool sortMode);

    // The poll of those passes. It stands for the kPassBlock entries of work
    // since the previous one, so it uses up that many of the quiet polls:
    // the latch is read as often per entry of work as in an entry loop.
    bool CheckAbortInPass();

    WindowOps& window_;
    // Large buffers that finished operations are still giving back; the next
    // operation's look at the memory waits for them.
    Releaser leftovers_;
    // Polls still known to find the F1 latch clear (see WindowOps::quietPolls).
    std::uint32_t quiet_ = 0;
    bool passPolls_ = true;
};

}  // namespace narabio
