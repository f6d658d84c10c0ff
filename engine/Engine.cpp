#include "engine/Engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "engine/EntryKernels.h"
#include "engine/Generation.h"
#include "engine/Parallel.h"
#include "engine/Releaser.h"
#include "engine/Sorting.h"

namespace narabio {

namespace {

constexpr std::u16string_view kDigits = u"0123456789";

// Bytes one entry takes in a list.
constexpr std::uint64_t kEntryBytes = sizeof(EntryWord);

std::u16string MegaBytes(std::uint64_t bytes) {
    return GroupedNumber((bytes + (1u << 20) - 1) >> 20) + u" MB";
}

std::u16string TooManyEntriesText(std::uint64_t count) {
    return u"順列の個数が多すぎます（" + GroupedNumber(count) +
           u" 個）。一度に扱えるのは 2,147,483,647 個までです。文字の数か並べる個数を減らして"
           u"ください。";
}

std::u16string TooLittleMemoryText(std::uint64_t count, std::uint64_t need, std::uint64_t avail) {
    return u"メモリーが足りないため、この処理を始められません（" + GroupedNumber(count) +
           u" 個の順列に約 " + MegaBytes(need) + u" が必要ですが、使えるのは約 " +
           MegaBytes(avail) +
           u" です）。ほかのプログラムを終了してメモリーを空けるか、文字の数か並べる個数を減らして"
           u"ください。";
}

const std::u16string& OutOfMemoryText() {
    static const std::u16string t =
        u"処理の途中でメモリーが足りなくなったため、処理を取りやめました。一覧は処理の前のまま"
        u"です。";
    return t;
}

// Packs the first len ranks (at most kMaxEntryLength).
EntryWord Pack(const int* ranks, int len) {
    EntryWord w = 0;
    for (int pos = 0; pos < len && pos < kMaxEntryLength; ++pos) w = WithSymbol(w, pos, ranks[pos]);
    return w;
}

// Keeps only the first len symbols.
inline EntryWord Truncate(EntryWord w, int len) {
    if (len <= 0) return 0;
    if (len >= kMaxEntryLength) return w;
    const EntryWord mask = ~EntryWord{0} << (64 - kSymbolBits * len);
    return w & mask;
}

inline std::uint32_t SymbolBit(int rank) { return std::uint32_t{1} << rank; }

// The end of an operation that ran over every entry: waits for the frees of
// its large buffers (polling as it waits), then puts the result in place of
// the list when it changed; an unchanged list keeps its storage, shared with
// its copies. False when F1 was confirmed meanwhile: the list is then as it
// was.
bool Conclude(EntryList& list, std::shared_ptr<const Alphabet> alphabet, WordVector& result,
              bool changed, Releaser& releaser, const PassPoll& poll) {
    if (!changed) releaser.release(result, result.capacity() * kEntryBytes);
    if (!releaser.wait(poll)) return false;
    if (changed) list = EntryList(std::move(alphabet), std::move(result));
    return true;
}

// Done when the two are equal, Left at the first difference.
PassEnd CompareWords(std::span<const EntryWord> a, std::span<const EntryWord> b,
                     const PassPoll& poll) {
    if (a.size() != b.size()) return PassEnd::Left;
    return InBlocks(a.size(), poll, [&](std::size_t first, std::size_t last) {
        return std::equal(a.begin() + first, a.begin() + last, b.begin() + first);
    });
}

}  // namespace

std::uint64_t PermutationCount(int n, int k, bool withRepetition) {
    if (n < 0 || k < 0) return 0;
    std::uint64_t count = 1;
    if (withRepetition) {
        if (n == 0) return 0;
        for (int i = 0; i < k; ++i) count *= static_cast<std::uint64_t>(n);
        return count;
    }
    if (k > n) return 0;
    for (int i = 0; i < k; ++i) count *= static_cast<std::uint64_t>(n - i);
    return count;
}

std::uint64_t MemoryWithRoom(std::uint64_t bytes) {
    return bytes + bytes / 16 + (std::uint64_t{16} << 20);
}

std::u16string GroupedNumber(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::u16string out;
    const std::size_t len = digits.size();
    for (std::size_t i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0) out.push_back(u',');
        out.push_back(static_cast<char16_t>(digits[i]));
    }
    return out;
}

Engine::Engine(WindowOps& window) : window_(window) {}

// ---------------------------------------------------------------------------
// Input and the busy state

void Engine::ReadInput() {
    useno = 4;
    for (int i = 1; i <= 10; ++i) {
        if (window_.countButtonDown(i)) useno = i;
    }
    const std::u16string text = window_.sourceText();
    letter = text.substr(0, std::min<std::size_t>(text.size(), 10));
    if (letter != text) {
        // Writing the edit runs its change handling, which reads the input
        // once more; that nested reading finds nothing left to shorten. It
        // also assigns letter again, so the edit is handed a copy of its own:
        // a view of letter could dangle while the window still reads it.
        const std::u16string shortened = letter;
        window_.setSourceText(shortened);
    }
    letterno = static_cast<int>(letter.size());
    window_.setPMEnabled(letterno >= useno);
    window_.setPM2Enabled(!HasSameLetters());
}

bool Engine::HasSameLetters() {
    if (letterno < 2) return false;
    const std::u16string text = window_.sourceText();
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(letterno), text.size());
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (text[i] == text[j]) return true;
        }
    }
    return false;
}

void Engine::BeginWork(std::u16string_view word) {
    quiet_ = 0;
    window_.setF1HintVisible(true);
    window_.setStepLabel(word);
    window_.setBusyCursor(true);
    window_.processPendingMessages();
}

void Engine::EndWork() {
    quiet_ = 0;
    window_.setF1HintVisible(false);
    window_.setStepLabel(u"");
    window_.setBusyCursor(false);
}

bool Engine::CheckAbort() {
    if (quiet_ > 0) {
        --quiet_;
        return false;
    }
    if (!window_.readF1Latch()) {
        quiet_ = window_.quietPolls();
        return false;
    }
    window_.beep();
    const bool ok = window_.askWarning(kAbortQuestion);
    quiet_ = 0;
    return ok;
}

bool Engine::SkipQuietPolls(std::uint64_t polls) {
    if (quiet_ < polls) return false;
    quiet_ -= static_cast<std::uint32_t>(polls);
    return true;
}

bool Engine::CheckAbortInPass() {
    if (!passPolls_) return false;
    if (quiet_ >= kPassBlock) {
        quiet_ -= static_cast<std::uint32_t>(kPassBlock);
        return false;
    }
    quiet_ = 0;
    return CheckAbort();
}

std::u16string Engine::MemoryShortage(std::uint64_t entries, std::uint64_t bytesNeeded) {
    const std::uint64_t avail = window_.availableMemory();
    bytesNeeded = MemoryWithRoom(bytesNeeded);
    if (bytesNeeded <= avail) return {};
    return TooLittleMemoryText(entries, bytesNeeded, avail);
}

bool Engine::RefusedForMemory(std::uint64_t entries, std::uint64_t bytesNeeded) {
    const std::u16string text = MemoryShortage(entries, bytesNeeded);
    if (text.empty()) return false;
    window_.showWarning(text);
    return true;
}

bool Engine::AbandonForMemory() {
    // The list has not been touched: results are only put in place at the end.
    window_.setProgressPosition(0);
    EndWork();
    window_.showWarning(OutOfMemoryText());
    return false;
}

// ---------------------------------------------------------------------------
// Generation

bool Engine::MakePermutations(bool withRepetition) {
    BeginWork(kWordProcess);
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
            if (parallel::UseFor(count)) {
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

    EndWork();
    window_.setProgressPosition(0);
    return !interrupted;
}

// ---------------------------------------------------------------------------
// The long-operation frame

template <typename Work>
bool Engine::RunInPlace(EntryList& list, Work&& work) {
    const std::size_t n = list.size();
    if (parallel::UseFor(n)) {
        return RunInPlaceParallel(list, [&](const EntryWord* in, EntryWord* out, std::size_t m) {
            return kernels::RewriteAll(in, out, m, work);
        });
    }
    if (RefusedForMemory(n, n * kEntryBytes)) return false;
    BeginWork(kWordProcess);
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
            out[i] = work(in[i]);
            window_.setProgressPosition(static_cast<int>(i));
        }
        window_.setProgressPosition(0);
        if (!interrupted) {
            auto pollInPass = [this] { return CheckAbortInPass(); };
            const PassPoll poll(pollInPass);
            const PassEnd compared = CompareWords(out, in, poll);
            interrupted = compared == PassEnd::Stopped ||
                          !Conclude(list, backup.alphabetPtr(), out, compared == PassEnd::Left,
                                    releaser, poll);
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
    if (parallel::UseFor(n)) {
        return RunFilterParallel(list,
                                 [&](const EntryWord* in, std::size_t m, std::uint64_t* passed) {
                                     return kernels::MarkPassing(in, m, passed, test);
                                 });
    }
    if (RefusedForMemory(n, n * kEntryBytes)) return false;
    BeginWork(kWordExtract);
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
            if (test(in[i])) kept.push_back(in[i]);
            window_.setProgressPosition(static_cast<int>(i));
        }
        window_.setProgressPosition(0);
        if (!interrupted) {
            auto pollInPass = [this] { return CheckAbortInPass(); };
            // When every entry passed, the list keeps its storage.
            interrupted = !Conclude(list, list.alphabetPtr(), kept, kept.size() != n, releaser,
                                    PassPoll(pollInPass));
        }
    } catch (const std::bad_alloc&) {
        return AbandonForMemory();
    }
    EndWork();
    return !interrupted;
}

// ---------------------------------------------------------------------------
// Rewrites

bool Engine::MakeCombination(EntryList& list) {
    const Alphabet& a = list.alphabet();
    const int n = letterno;
    const bool masked = InFukumen;
    // Which ranks are counted, and in masked mode the digit of each rank.
    std::uint32_t counted = 0;
    std::array<int, 32> digitOfRank{};
    std::array<int, 10> digitRank{};
    for (int d = 0; d < 10; ++d)
        digitRank[static_cast<std::size_t>(d)] = a.rankOf(kDigits[static_cast<std::size_t>(d)]);
    if (masked) {
        for (int d = 0; d < n && d < 10; ++d) {
            const int r = digitRank[static_cast<std::size_t>(d)];
            counted |= SymbolBit(r);
            digitOfRank[static_cast<std::size_t>(r)] = d;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const int r = a.rankOf(letter[static_cast<std::size_t>(i)]);
            if (r != 0) counted |= SymbolBit(r);
        }
    }
    counted &= ~std::uint32_t{1};  // rank 0 is never a code unit
    // The counted ranks usually lie within 16 ranks of each other: then one
    // word of 4-bit counters holds them all.
    const int base = counted == 0 ? 0 : std::countr_zero(counted);
    const int width = counted == 0 ? 0 : std::bit_width(counted) - base;

    return RunInPlace(list, [&](EntryWord w) -> EntryWord {
        int ranks[kMaxEntryLength];
        int len = 0;
        if (!masked && width <= 16) return kernels::SortedUnits(w, counted, base, width);
        if (!masked) {
            // The counted code units of the entry, in ascending order: a
            // counting sort with one 4-bit counter per rank.
            std::uint32_t present = 0;
            bool repeated = false;
            const int units = EntryLength(w);
            for (int pos = 0; pos < units; ++pos) {
                const std::uint32_t bit = SymbolBit(EntrySymbol(w, pos));
                repeated |= (present & bit) != 0;
                present |= bit;
            }
            present &= counted;
            EntryWord out = 0;
            if (!repeated) {
                // Every code unit once: the ranks in ascending order.
                int shift = 64 - kSymbolBits;
                while (present != 0) {
                    out |= static_cast<EntryWord>(std::countr_zero(present)) << shift;
                    present &= present - 1;
                    shift -= kSymbolBits;
                }
                return out;
            }
            std::uint64_t cnt[2] = {0, 0};
            for (int pos = 0; pos < units; ++pos) {
                const int r = EntrySymbol(w, pos);
                if (counted & SymbolBit(r)) cnt[r >> 4] += std::uint64_t{1} << (4 * (r & 15));
            }
            while (present != 0) {
                const int r = std::countr_zero(present);
                present &= present - 1;
                for (int c = static_cast<int>((cnt[r >> 4] >> (4 * (r & 15))) & 15); c > 0; --c) {
                    out = WithSymbol(out, len++, r);
                }
            }
            return out;
        }
        // Masked: how often each digit occurs, most frequent first.
        std::array<int, 10> byDigit{};
        for (int pos = 0; pos < kMaxEntryLength; ++pos) {
            const int r = EntrySymbol(w, pos);
            if (r == 0) break;
            if (counted & SymbolBit(r))
                ++byDigit[static_cast<std::size_t>(digitOfRank[static_cast<std::size_t>(r)])];
        }
        const int m = std::clamp(n, 0, 10);
        // Most frequent first: an insertion sort of at most ten counts.
        for (int i = 1; i < m; ++i) {
            const int v = byDigit[static_cast<std::size_t>(i)];
            int j = i;
            for (; j > 0 && byDigit[static_cast<std::size_t>(j - 1)] < v; --j) {
                byDigit[static_cast<std::size_t>(j)] = byDigit[static_cast<std::size_t>(j - 1)];
            }
            byDigit[static_cast<std::size_t>(j)] = v;
        }
        for (int d = 0; d < m; ++d) {
            for (int c = byDigit[static_cast<std::size_t>(d)]; c > 0 && len < kMaxEntryLength;
                 --c) {
                ranks[len++] = digitRank[static_cast<std::size_t>(d)];
            }
        }
        return Pack(ranks, len);
    });
}

bool Engine::MakeCircular(EntryList& list) {
    const int dash = list.alphabet().rankOf(u'-');
    const int turns = useno - 1;
    return RunInPlace(list, [&](EntryWord w) -> EntryWord {
        const int len = EntryLength(w);
        return kernels::WithLast(kernels::LeastOfTurns(w, len, turns), len, dash);
    });
}

bool Engine::MakeNecklace(EntryList& list) {
    const int dash = list.alphabet().rankOf(u'-');
    const int k = useno;
    return RunInPlace(list, [&](EntryWord w) -> EntryWord {
        // Every rotation of the entry and of its mirror image: the first k - 1
        // turns of the entry and k of its mirror image reach all of them.
        const EntryWord current = Truncate(w, k);
        const int len = EntryLength(current);
        return kernels::WithLast(kernels::LeastTurn(current, len), len, dash);
    });
}

bool Engine::MaskLetters(EntryList& list) {
    const Alphabet& a = list.alphabet();
    std::array<int, 10> digitRank{};
    for (int d = 0; d < 10; ++d)
        digitRank[static_cast<std::size_t>(d)] = a.rankOf(kDigits[static_cast<std::size_t>(d)]);
    return RunInPlace(list, [&](EntryWord w) { return kernels::Masked(w, digitRank); });
}

// ---------------------------------------------------------------------------
// Filters

bool Engine::FilterAllLetters(EntryList& list) {
    const Alphabet& a = list.alphabet();
    // The different letters of the source string, as the digits 0..k-1 in masked mode.
    std::u16string distinct;
    for (char16_t u : letter) {
        if (distinct.find(u) == std::u16string::npos) distinct.push_back(u);
    }
    if (InFukumen)
        distinct = std::u16string(kDigits.substr(0, std::min<std::size_t>(distinct.size(), 10)));
    std::uint32_t required = 0;
    bool impossible = false;
    for (char16_t u : distinct) {
        const int r = a.rankOf(u);
        if (r == 0) {
            impossible = true;  // no entry can hold a code unit outside the alphabet
        } else {
            required |= SymbolBit(r);
        }
    }
    return RunFilter(list, [&](EntryWord w) {
        return !impossible && (kernels::Present(w) & required) == required;
    });
}

bool Engine::FilterNoMatch(EntryList& list) {
    // Only a list of full-length permutations can be compared with the source
    // string. Anything else is refused, and the list is kept as it is.
    if (letterno != useno) return false;
    const Alphabet& a = list.alphabet();
    // The ranks of letter in one word, like an entry (0 for a code unit outside the alphabet).
    EntryWord letters = 0;
    const int n = std::min(letterno, 10);
    for (int i = 0; i < n; ++i)
        letters = WithSymbol(letters, i, a.rankOf(letter[static_cast<std::size_t>(i)]));
    return RunFilter(list, [&](EntryWord w) { return kernels::MatchesNowhere(w, letters, n); });
}

bool Engine::FilterAdjacent(EntryList& list) {
    // Every code unit's occurrences form one run: no run starts with a code
    // unit that stood somewhere before it.
    return RunFilter(list, [](EntryWord w) { return kernels::SameTogether(w); });
}

bool Engine::FilterApart(EntryList& list) {
    return RunFilter(list, [](EntryWord w) { return kernels::NoSameNeighbours(w); });
}

// ---------------------------------------------------------------------------
// Dictionary sort and single-ising

bool Engine::SortOrSingle(EntryList& list, bool sortMode) {
    const std::size_t n = list.size();
    if (parallel::UseFor(n)) return SortOrSingleParallel(list, sortMode);
    // Sorting needs the working copy and a second buffer; single-ising the
    // working copy, the keys spread over buckets with their positions, and one
    // flag per entry.
    const std::uint64_t need = sortMode ? 2 * n * kEntryBytes : n * (2 * kEntryBytes + 4 + 1);
    if (RefusedForMemory(n, need)) return false;
    BeginWork(sortMode ? kWordProcess : kWordExtract);
    window_.setProgressMax(static_cast<int>(n));
    window_.setProgressPosition(0);
    bool interrupted = false;
    try {
        Releaser releaser;
        const std::span<const EntryWord> in = list.words();
        WordVector keys;
        keys.reserve(n);
        // Each entry is taken into the working copy with its own poll; the
        // ordering itself is done in a few linear passes afterwards, which
        // poll as they go.
        for (std::size_t i = 0; i < n; ++i) {
            if (CheckAbort()) {
                interrupted = true;
                break;
            }
            keys.push_back(in[i]);
            window_.setProgressPosition(static_cast<int>(i));
        }
        auto pollInPass = [this] { return CheckAbortInPass(); };
        const PassPoll poll(pollInPass);
        if (!interrupted) {
            interrupted = sortMode ? !SortEntries(keys, poll, &releaser)
                                   : !KeepFirstOccurrences(keys, poll, &releaser);
        }
        if (!interrupted) {
            // A list that was already in order, or had no repeats, keeps its storage.
            const PassEnd compared = CompareWords(keys, in, poll);
            interrupted = compared == PassEnd::Stopped ||
                          !Conclude(list, list.alphabetPtr(), keys, compared == PassEnd::Left,
                                    releaser, poll);
        }
    } catch (const std::bad_alloc&) {
        return AbandonForMemory();
    }
    EndWork();
    window_.setProgressPosition(0);
    return !interrupted;
}

}  // namespace narabio
