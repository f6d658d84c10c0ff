// The frame the list operations share: the one-thread run over every entry
// with its polls and progress, and the end that puts the result in place.
// Included by the operation files (rewrites, filters, sort) only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <utility>

#include "engine/Engine.h"
#include "engine/EntryKernels.h"
#include "engine/Parallel.h"
#include "engine/Releaser.h"

namespace narabio {

namespace frame {

// The digits in rank order, as masked entries use them.
inline constexpr std::u16string_view kDigits = u"0123456789";

// The end of an operation that ran over every entry: gives back the result
// when the list did not change, and waits for the frees of its large buffers
// (polling as it waits). False when F1 was confirmed meanwhile.
inline bool Settle(WordVector& result, bool changed, Releaser& releaser, const PassPoll& poll) {
    if (!changed) releaser.release(result, result.capacity() * kEntryBytes);
    return releaser.wait(poll);
}

// Done when the two are equal, Left at the first difference.
inline PassEnd CompareWords(std::span<const EntryWord> a, std::span<const EntryWord> b,
                            const PassPoll& poll) {
    if (a.size() != b.size()) return PassEnd::Left;
    return InBlocks(a.size(), poll, [&](std::size_t first, std::size_t last) {
        return std::equal(a.begin() + first, a.begin() + last, b.begin() + first);
    });
}

}  // namespace frame

// The in-place form: the list is replaced only when every entry is done,
// from the backup copy it started from. On one thread or on the workers,
// the steps are the same; only the loop over the entries differs.
template <typename Work>
bool Engine::RunInPlace(EntryList& list, Work&& work) {
    const std::size_t n = list.size();
    const bool onWorkers = UseWorkers(n, n * kEntryBytes);
    if (RefusedForMemory(n, n * kEntryBytes)) return false;
    if (!StartWork(kWordProcess)) return false;
    const EntryList backup = list;
    window_.setProgressMax(n == 0 ? 0 : static_cast<int>(n - 1));
    LoopEnd end;
    try {
        WordVector out(n);
        const std::span<const EntryWord> in = backup.words();
        end = onWorkers
                  ? RewriteOnWorkers(in, out,
                                     [&](const EntryWord* from, EntryWord* to, std::size_t m) {
                                         return kernels::RewriteAll(from, to, m, work);
                                     })
                  : RewriteHere(in, out, work);
        // A list that came out the same keeps its storage, shared with its copies.
        if (!end.interrupted && end.changed) list = EntryList(backup.alphabetPtr(), std::move(out));
    } catch (const std::bad_alloc&) {
        return AbandonForMemory();
    }
    EndWork();
    return !end.interrupted;
}

// The new-list form: the entries that pass go to a new list, which takes the
// place of the old one at the end. When every entry passed, the list keeps
// its storage.
template <typename Test>
bool Engine::RunFilter(EntryList& list, Test&& test) {
    const std::size_t n = list.size();
    // On the workers the entries that pass are marked in a bit set first.
    const std::uint64_t marks = (n + 63) / 64 * sizeof(std::uint64_t);
    const bool onWorkers = UseWorkers(n, n * kEntryBytes + marks);
    if (RefusedForMemory(n, n * kEntryBytes + (onWorkers ? marks : 0))) return false;
    if (!StartWork(kWordExtract)) return false;
    LoopEnd end;
    try {
        WordVector kept;
        if (!onWorkers) kept.reserve(n);
        const std::span<const EntryWord> in = list.words();
        window_.setProgressMax(static_cast<int>(n));
        end = onWorkers
                  ? TestOnWorkers(in, kept,
                                  [&](const EntryWord* from, std::size_t m, std::uint64_t* passed) {
                                      return kernels::MarkPassing(from, m, passed, test);
                                  })
                  : TestHere(in, kept, test);
        if (!end.interrupted && end.changed) list = EntryList(list.alphabetPtr(), std::move(kept));
    } catch (const std::bad_alloc&) {
        return AbandonForMemory();
    }
    EndWork();
    return !end.interrupted;
}

// The end of a run on this thread that made `result` from `in`: whether the
// two differ, the result given back when they do not, and every large free
// waited for; interrupted when F1 was confirmed in those passes.
inline Engine::LoopEnd Engine::SettleHere(WordVector& result, std::span<const EntryWord> in,
                                          Releaser& releaser, const PassPoll& poll) {
    const PassEnd compared = frame::CompareWords(result, in, poll);
    if (compared == PassEnd::Stopped) return {false, true};
    const bool changed = compared == PassEnd::Left;
    if (!frame::Settle(result, changed, releaser, poll)) return {false, true};
    return {changed, false};
}

// The loops of the two forms on this thread: CheckAbort before every entry,
// the bar at every entry, then the bar at 0; afterwards the polled passes
// that find whether the list changed and give back a result that is not
// needed.
template <typename Body>
bool Engine::EachEntry(std::size_t n, Body&& body) {
    for (std::size_t i = 0; i < n; ++i) {
        if (CheckAbort()) {
            window_.setProgressPosition(0);
            return false;
        }
        body(i);
        window_.setProgressPosition(static_cast<int>(i));
    }
    window_.setProgressPosition(0);
    return true;
}

template <typename Work>
Engine::LoopEnd Engine::RewriteHere(std::span<const EntryWord> in, WordVector& out, Work& work) {
    Releaser releaser;
    if (!EachEntry(in.size(), [&](std::size_t i) { out[i] = kernels::OnEntry(work, in[i]); })) {
        return {false, true};
    }
    auto pollInPass = [this] { return CheckAbortInPass(); };
    return SettleHere(out, in, releaser, PassPoll(pollInPass));
}

template <typename Test>
Engine::LoopEnd Engine::TestHere(std::span<const EntryWord> in, WordVector& kept, Test& test) {
    Releaser releaser;
    if (!EachEntry(in.size(), [&](std::size_t i) {
            if (kernels::OnEntry(test, in[i])) kept.push_back(in[i]);
        })) {
        return {false, true};
    }
    auto pollInPass = [this] { return CheckAbortInPass(); };
    const bool changed = kept.size() != in.size();
    if (!frame::Settle(kept, changed, releaser, PassPoll(pollInPass))) return {false, true};
    return {changed, false};
}

}  // namespace narabio
