/*
 * Carries out generation, rewrites, filters and sorting on plain strings, one entry at a time,
 * with the window calls a user would see. MakePermutations reads the input and fills PList through
 * the recursive Permute; the list operations instead use the letter, letterno, useno and InFukumen
 * they find, so these must be set first. Rewrites pass a function to InPlace and filters pass a
 * test to NewList, while SortOrSingle has a similar loop of its own. Each loop calls CheckAbort
 * before it handles an entry, and a confirmed stop leaves the caller's list as it was. The order
 * of the window calls is part of the result, since logs are compared.
 */
#include "tests/support/ReferenceEngine.h"

#include <algorithm>
#include <array>
#include <utility>

namespace narabio::reference {

namespace {

// Serves both as the alphabet of masked entries and as the symbols MaskLetters writes, so the two
// must stay the same.
constexpr std::u16string_view kDigits = u"0123456789";

// 1-based position of c in s, 0 when absent.
int Pos(char16_t c, const std::u16string& s) {
    // For a repeated character the first position counts: A in ABA is 1, never 3.
    const auto p = s.find(c);
    return p == std::u16string::npos ? 0 : static_cast<int>(p) + 1;
}

// Moves the first code unit to the end: a copy goes in at position 100
// (past the end, so at the end), then the first one is deleted.
void RotateLeft(std::u16string& s) {
    // An empty string has no s[0] to copy. Otherwise ABC becomes ABCA and then BCA.
    if (s.empty()) return;
    s.insert(std::min<std::size_t>(99, s.size()), 1, s[0]);
    s.erase(0, 1);
}

}  // namespace

void ReferenceEngine::ReadInput() {
    // Four is the count when no button is down; if several are, the highest numbered one wins.
    useno = 4;
    for (int i = 1; i <= 10; ++i) {
        if (w_.countButtonDown(i)) useno = i;
    }
    const std::u16string text = w_.sourceText();
    letter = text.substr(0, 10);
    if (text != letter) {
        // A copy: the nested reading the edit runs assigns letter again.
        const std::u16string shortened = letter;
        w_.setSourceText(shortened);
    }
    // Taken after the text is written back, because the nested reading may have assigned letter
    // again.
    letterno = static_cast<int>(letter.size());
    // Without repetition there must be at least as many letters as places. With repetition the
    // number doesn't matter, but equal letters would produce the same entry more than once.
    w_.setPMEnabled(letterno >= useno);
    w_.setPM2Enabled(!HasSameLetters());
}

bool ReferenceEngine::HasSameLetters() {
    if (letterno < 2) return false;
    const std::u16string text = w_.sourceText();
    // The text comes fresh from the window and may be shorter than letterno, so the smaller length
    // bounds both loops.
    const int n = std::min<int>(letterno, static_cast<int>(text.size()));
    for (int i = 1; i <= n - 1; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            if (text[i - 1] == text[j - 1]) return true;
        }
    }
    return false;
}

// Every call here is paired with an EndWork on each way out of the operation. Pending messages are
// handled last, after the hint, label and cursor are set.
void ReferenceEngine::BeginWork(std::u16string_view word) {
    w_.setF1HintVisible(true);
    w_.setStepLabel(word);
    w_.setBusyCursor(true);
    w_.processPendingMessages();
}

void ReferenceEngine::EndWork() {
    w_.setF1HintVisible(false);
    w_.setStepLabel(u"");
    w_.setBusyCursor(false);
}

bool ReferenceEngine::CheckAbort() {
    // No press, no question. With a press, the answer decides: a declined question returns false
    // and the work goes on with the same entry.
    if (!w_.readF1Latch()) return false;
    w_.beep();
    return w_.askWarning(u"中断します");
}

// ---- generation ----

bool ReferenceEngine::MakePermutations(bool withRepetition) {
    BeginWork(u"処理");
    // Uses the letterno of the previous reading; the maximum is set again below once ReadInput has
    // taken the current text.
    w_.setProgressMax(letterno);
    w_.clearResults();
    ReadInput();
    withRepetition_ = withRepetition;
    interrupted_ = false;
    w_.setProgressMax(static_cast<int>(letter.size()));
    Permute(useno, u"", letter);
    EndWork();
    w_.setProgressPosition(0);
    return !interrupted_;
}

// Visits the prefix tree depth first with one poll per node: ABCD with count 4 has 1 + 4 + 12 + 24
// + 24 = 65 nodes. When the letters run out before depth reaches 0, the loop has nothing to do and
// no entry is made.
void ReferenceEngine::Permute(int depth, const std::u16string& prefix, const std::u16string& rest) {
    if (interrupted_) return;
    // There is no return here, so a stop confirmed at a leaf still adds that leaf. Higher up, the
    // loops run on but the deeper calls return at once, and the top level still reports its
    // remaining positions.
    if (CheckAbort()) interrupted_ = true;
    if (depth == 0) {
        PList.push_back(prefix);
        return;
    }
    for (int i = 1; i <= static_cast<int>(rest.size()); ++i) {
        std::u16string next = rest;
        // Removal is by position, not by value, so equal letters count separately: AAB with count
        // 2 gives AA, AB, AA, AB, BA, BA.
        if (!withRepetition_) next.erase(static_cast<std::size_t>(i - 1), 1);
        Permute(depth - 1, prefix + rest[static_cast<std::size_t>(i - 1)], next);
        // Only the top level moves the bar, one step for each first letter.
        if (depth == useno) w_.setProgressPosition(i);
    }
}

// ---- the two forms of the frame ----

template <class Rewrite>
bool ReferenceEngine::InPlace(List& list, Rewrite rewrite) {
    BeginWork(u"処理");
    // The rewrite overwrites entries as it goes, so only a full copy can bring the list back after
    // a stop.
    const List backup = list;
    // One less than the size, since positions run from 0: 24 entries give a maximum of 23. An
    // empty list gives -1, skips the loop and returns true.
    w_.setProgressMax(static_cast<int>(list.size()) - 1);
    bool interrupted = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (CheckAbort()) {
            interrupted = true;
            break;
        }
        list[i] = rewrite(list[i]);
        w_.setProgressPosition(static_cast<int>(i));
    }
    w_.setProgressPosition(0);
    if (interrupted) list = backup;
    EndWork();
    return !interrupted;
}

template <class Test>
bool ReferenceEngine::NewList(List& list, Test test) {
    BeginWork(u"抽出");
    List fresh;
    // The full size here, unlike InPlace, so the bar ends one short of its maximum before it is
    // reset.
    w_.setProgressMax(static_cast<int>(list.size()));
    bool interrupted = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (CheckAbort()) {
            interrupted = true;
            break;
        }
        if (test(list[i])) fresh.push_back(list[i]);
        w_.setProgressPosition(static_cast<int>(i));
    }
    w_.setProgressPosition(0);
    // The caller's list is replaced only after a full pass; on a stop the partial result is
    // dropped.
    if (!interrupted) list = std::move(fresh);
    EndWork();
    return !interrupted;
}

// ---- rewrites ----

bool ReferenceEngine::MakeCombination(List& list) {
    std::u16string base = InFukumen ? std::u16string(kDigits) : letter;
    // Exchange sort by code unit, so that the counts below are written out in ascending letter
    // order.
    for (std::size_t i = 1; i < base.size(); ++i) {
        for (std::size_t j = i + 1; j <= base.size(); ++j) {
            if (base[i - 1] > base[j - 1]) std::swap(base[i - 1], base[j - 1]);
        }
    }
    auto combine = [&](const std::u16string& entry) {
        // Slot 0 stays unused because Pos counts from 1. With a letter twice in base, as in AAB,
        // the first slot takes all its occurrences and the second stays 0, so ABA still gives AAB.
        std::array<int, 11> counts{};
        for (char16_t c : entry) {
            const int k = Pos(c, base);
            if (k >= 1 && k <= letterno) ++counts[static_cast<std::size_t>(k)];
        }
        // Which digit stands for which letter doesn't matter in masked entries, only how often
        // each occurs. Sorting the counts downwards makes them comparable: 0112 has counts 1, 2,
        // 1, 0, which become 2, 1, 1, 0 and give 0012.
        if (InFukumen) {
            for (int p = 1; p <= letterno - 1; ++p) {
                for (int q = p + 1; q <= letterno; ++q) {
                    if (counts[static_cast<std::size_t>(q)] > counts[static_cast<std::size_t>(p)])
                        std::swap(counts[static_cast<std::size_t>(q)],
                                  counts[static_cast<std::size_t>(p)]);
                }
            }
        }
        std::u16string out;
        for (int p = 1; p <= letterno; ++p) {
            out.append(static_cast<std::size_t>(counts[static_cast<std::size_t>(p)]),
                       base[static_cast<std::size_t>(p - 1)]);
        }
        return out;
    };
    return InPlace(list, combine);
}

bool ReferenceEngine::MakeCircular(List& list) {
    return InPlace(list, [&](const std::u16string& entry) {
        // The smallest rotation stands for the whole circle: with useno 3, BCA is compared with
        // CAB and ABC and becomes ABC-. The number of turns comes from useno, not from the entry's
        // length.
        std::u16string current = entry;
        std::u16string best = current;
        for (int r = 1; r <= useno - 1; ++r) {
            RotateLeft(current);
            if (best > current) best = current;
        }
        return best + u"-";
    });
}

bool ReferenceEngine::MakeNecklace(List& list) {
    return InPlace(list, [&](const std::u16string& entry) {
        // Cutting to useno drops the dash an earlier circular rewrite appended, which would
        // otherwise rotate along with the letters.
        std::u16string current = entry.substr(0, static_cast<std::size_t>(useno));
        std::u16string best = current;
        for (int r = 1; r <= useno - 1; ++r) {
            RotateLeft(current);
            if (best > current) best = current;
        }
        std::u16string mirror;
        for (std::size_t p = 0; p < best.size() && p < static_cast<std::size_t>(useno); ++p) {
            mirror.insert(mirror.begin(), best[p]);
        }
        // One turn more than above: the mirror image itself hasn't been compared yet, and the last
        // turn brings it back. ACB is its own smallest rotation, but its mirror BCA turns to CAB,
        // then ABC, so the result is ABC-.
        for (int r = 1; r <= useno; ++r) {
            RotateLeft(mirror);
            if (best > mirror) best = mirror;
        }
        return best + u"-";
    });
}

bool ReferenceEngine::MaskLetters(List& list) {
    // Digits follow first appearance: BCBA becomes 0102. InFukumen is left alone, so the caller
    // has to set it for the operations that follow.
    return InPlace(list, [](const std::u16string& entry) {
        std::u16string seen;
        std::u16string out = entry;
        for (std::size_t i = 0; i < out.size(); ++i) {
            int k = Pos(entry[i], seen);
            if (k == 0) {
                seen.push_back(entry[i]);
                k = static_cast<int>(seen.size());
            }
            // There are only ten digits, so from the tenth distinct character on all share 9.
            out[i] = kDigits[static_cast<std::size_t>(std::min(k, 10) - 1)];
        }
        return out;
    });
}

// ---- filters ----

bool ReferenceEngine::FilterAllLetters(List& list) {
    // The distinct letters are computed inside the busy state; they read only
    // the work state, so computing them here first changes nothing visible.
    std::u16string distinct;
    for (std::size_t i = 0; i < letter.size(); ++i) {
        if (letter.substr(0, i).find(letter[i]) == std::u16string::npos) distinct += letter[i];
    }
    // Masking numbers letters from 0 in order of appearance, so an entry with n distinct letters
    // holds the first n digits. AABC has three, so 0, 1 and 2 must be present.
    if (InFukumen) distinct = std::u16string(kDigits.substr(0, distinct.size()));
    return NewList(list, [&](const std::u16string& entry) {
        for (char16_t c : distinct) {
            if (entry.find(c) == std::u16string::npos) return false;
        }
        return true;
    });
}

bool ReferenceEngine::FilterNoMatch(List& list) {
    // With unequal lengths there is no place-by-place comparison: the list is emptied and false
    // returned, before any window call or poll.
    if (letterno != useno) {
        list.clear();
        return false;
    }
    return NewList(list, [&](const std::u16string& entry) {
        for (int i = 1; i <= letterno; ++i) {
            // Places past the end of a short entry can't match. Against ABC, BCA is kept and BAC
            // is dropped for its C in third place.
            if (static_cast<std::size_t>(i) <= entry.size() &&
                entry[static_cast<std::size_t>(i - 1)] == letter[static_cast<std::size_t>(i - 1)])
                return false;
        }
        return true;
    });
}

bool ReferenceEngine::FilterAdjacent(List& list) {
    // Equal letters must form one unbroken run: AABB is kept, ABA is dropped because A returns
    // after left was set. Writing i + 1 <= size keeps an empty entry from wrapping the unsigned
    // bound.
    return NewList(list, [](const std::u16string& entry) {
        for (std::size_t i = 1; i + 1 <= entry.size(); ++i) {
            const char16_t c = entry[i - 1];
            bool left = false;
            for (std::size_t j = i + 1; j <= entry.size(); ++j) {
                if (entry[j - 1] != c) {
                    left = true;
                } else if (left) {
                    return false;
                }
            }
        }
        return true;
    });
}

bool ReferenceEngine::FilterApart(List& list) {
    // Looks only at neighbours, so ABAB is kept and AABB is dropped at its first pair.
    return NewList(list, [](const std::u16string& entry) {
        for (std::size_t i = 1; i + 1 <= entry.size(); ++i) {
            if (entry[i - 1] == entry[i]) return false;
        }
        return true;
    });
}

// ---- dictionary sort and single-ising ----

bool ReferenceEngine::SortOrSingle(List& list, bool sortMode) {
    BeginWork(sortMode ? u"処理" : u"抽出");
    // Two guards mark the ends. The search never compares an entry with them, since mid lies
    // strictly between lo and hi; they only keep every insertion inside.
    List sorted{u"   ", u"~~~~~"};
    List kept;
    w_.setProgressMax(static_cast<int>(list.size()));
    w_.setProgressPosition(0);

    // With AB and CD between the guards, BC starts at lo 0, hi 3: mid 1 is smaller, so lo is 1;
    // mid 2 is greater, so hi is 2, and BC goes in at 2.
    auto insertSorted = [&](const std::u16string& entry) {
        std::size_t lo = 0;
        std::size_t hi = sorted.size() - 1;
        while (hi > lo + 1) {
            const std::size_t mid = (lo + hi) / 2;
            const std::u16string& t = sorted[mid];
            if (t > entry) {
                hi = mid;
            } else if (t < entry) {
                lo = mid;
            } else {
                // Setting both bounds to the same index ends the loop and marks the entry as
                // found; a miss always ends with hi one above lo.
                lo = mid + 1;
                hi = mid + 1;
            }
        }
        const bool found = hi == lo;
        if (!found || sortMode) {
            sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(hi), entry);
            return true;
        }
        return false;
    };

    bool interrupted = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (CheckAbort()) {
            interrupted = true;
            break;
        }
        // When single-ising, sorted only serves the lookup and kept holds first occurrences in
        // their old order: BA, AB, BA leaves BA, AB.
        if (insertSorted(list[i]) && !sortMode) kept.push_back(list[i]);
        w_.setProgressPosition(static_cast<int>(i));
    }
    if (!interrupted) {
        if (sortMode) {
            // Both guards must go before the list is handed back.
            sorted.erase(sorted.begin());
            sorted.pop_back();
            list = std::move(sorted);
        } else {
            list = std::move(kept);
        }
    }
    // Busy state first, then the bar, the reverse of InPlace and NewList; swapping them would
    // change the call log.
    EndWork();
    w_.setProgressPosition(0);
    return !interrupted;
}

}  // namespace narabio::reference
