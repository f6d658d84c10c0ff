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

// The end of an operation that ran over every entry: waits for the frees of
// its large buffers (polling as it waits), then puts the result in place of
// the list when it changed; an unchanged list keeps its storage, shared with
// its copies. False when F1 was confirmed meanwhile: the list is then as it
// was.
inline bool Conclude(EntryList& list, std::shared_ptr<const Alphabet> alphabet, WordVector& result,
                     bool changed, Releaser& releaser, const PassPoll& poll) {
    if (!changed) releaser.release(result, result.capacity() * kEntryBytes);
    if (!releaser.wait(poll)) return false;
    if (changed) list = EntryList(std::move(alphabet), std::move(result));
    return true;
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

template <typename Work>
bool Engine::RunInPlace(EntryList& list, Work&& work) {
    const std::size_t n = list.size();
    if (UseWorkers(n, n * kEntryBytes)) {
        return RunInPlaceParallel(list, [&](const EntryWord* in, EntryWord* out, std::size_t m) {
            return kernels::RewriteAll(in, out, m, work);
        });
    }
    if (RefusedForMemory(n, n * kEntryBytes)) return false;
    if (!StartWork(kWordProcess)) return false;
    // The backup copy: the list itself is only replaced when every entry is done.
    const EntryList backup = list;
    window_.setProgressMax(n == 0 ? 0 : static_cast<int>(n - 1));
    bool interrupted = false;
    try {
        Releaser releaser;
        WordVector out(n);
        const std::span<const EntryWord> in = backup.words();
        for (std::size_t i = 0; i < n; ++i) {
            if (CheckAbort()) {
                interrupted = true;
                break;
            }
            const EntryWord w = in[i];
            out[i] = kernels::OnEntry(work, w);
            window_.setProgressPosition(static_cast<int>(i));
        }
        window_.setProgressPosition(0);
        if (!interrupted) {
            auto pollInPass = [this] { return CheckAbortInPass(); };
            const PassPoll poll(pollInPass);
            const PassEnd compared = frame::CompareWords(out, in, poll);
            interrupted = compared == PassEnd::Stopped ||
                          !frame::Conclude(list, backup.alphabetPtr(), out,
                                           compared == PassEnd::Left, releaser, poll);
        }
    } catch (const std::bad_alloc&) {
        return AbandonForMemory();
    }
    EndWork();
    return !interrupted;
}

template <typename Test>
bool Engine::RunFilter(EntryList& list, Test&& test) {
    const std::size_t n = list.size();
    if (UseWorkers(n, n * kEntryBytes + (n + 63) / 64 * sizeof(std::uint64_t))) {
        return RunFilterParallel(list,
                                 [&](const EntryWord* in, std::size_t m, std::uint64_t* passed) {
                                     return kernels::MarkPassing(in, m, passed, test);
                                 });
    }
    if (RefusedForMemory(n, n * kEntryBytes)) return false;
    if (!StartWork(kWordExtract)) return false;
    bool interrupted = false;
    try {
        Releaser releaser;
        WordVector kept;
        kept.reserve(n);
        const std::span<const EntryWord> in = list.words();
        window_.setProgressMax(static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i) {
            if (CheckAbort()) {
                interrupted = true;
                break;
            }
            const EntryWord w = in[i];
            if (kernels::OnEntry(test, w)) {
                kept.push_back(w);
            }
            window_.setProgressPosition(static_cast<int>(i));
        }
        window_.setProgressPosition(0);
        if (!interrupted) {
            auto pollInPass = [this] { return CheckAbortInPass(); };
            // When every entry passed, the list keeps its storage.
            interrupted = !frame::Conclude(list, list.alphabetPtr(), kept, kept.size() != n,
                                           releaser, PassPoll(pollInPass));
        }
    } catch (const std::bad_alloc&) {
        return AbandonForMemory();
    }
    EndWork();
    return !interrupted;
}

}  // namespace narabio
