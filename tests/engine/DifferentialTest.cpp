// The engine against the plain reference: the same calls on the window, the
// same results and the same lists, over odd source texts, random source texts
// and counts, random sequences of operations and random F1 presses. The
// lists are kept short enough that the later passes of the engine's
// operations make no polls of their own.

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "EngineTest.h"

namespace narabio::testing {
namespace {

using reference::ReferenceEngine;

// The engine and the reference side by side, each with its own fake window
// driven by the same script.
struct Twin {
    ScriptedWindow fw;
    ScriptedWindow rw;
    Engine e{fw};
    ReferenceEngine r{rw};

    Twin() {
        fw.onSourceWritten = [this] { e.ReadInput(); };
        rw.onSourceWritten = [this] { r.ReadInput(); };
    }
    void setInput(const std::u16string& source, int count) {
        fw.source = rw.source = source;
        fw.downButton = rw.downButton = count;
    }
    // F1 goes down before the given polls of the next call (1-based, relative).
    void script(const std::vector<std::int64_t>& presses, const std::deque<bool>& answers) {
        for (ScriptedWindow* w : {&fw, &rw}) {
            w->pressBeforePoll.clear();
            for (std::int64_t p : presses) w->pressBeforePoll.insert(w->polls + p);
            w->answers = answers;
            w->log.clear();
        }
    }
    void setState(const std::u16string& letter, int useno, bool masked) {
        SetState(e, letter, useno, masked);
        SetState(r, letter, useno, masked);
    }

    ::testing::AssertionResult generate(bool rep) {
        const bool a = e.MakePermutations(rep);
        const bool b = r.MakePermutations(rep);
        return compare(a, b, e.PList, r.PList, "generation");
    }
    ::testing::AssertionResult run(Op op, EntryList& el, reference::List& rl) {
        const bool a = RunOperation(e, el, op);
        const bool b = RunOperation(r, rl, op);
        return compare(a, b, el, rl, OpName(op));
    }

    ::testing::AssertionResult compare(bool a, bool b, const EntryList& el,
                                       const reference::List& rl, const char* what) {
        // The passes after an entry loop poll F1 once per block of kPassBlock
        // entries, in addition to the one poll per entry that the reference
        // makes. The lists here stay within one block, so every call of the
        // two logs must match; the polls of the later passes have tests of
        // their own.
        if (rl.size() > kPassBlock || el.size() > kPassBlock) {
            return ::testing::AssertionFailure()
                   << what << ": a list of " << rl.size() << " entries is too long to compare "
                   << "call by call";
        }
        if (a != b) {
            return ::testing::AssertionFailure()
                   << what << ": engine returned " << a << ", reference " << b;
        }
        const Strings got = el.entries();
        if (got != rl) {
            return ::testing::AssertionFailure()
                   << what << ": lists differ\n  engine:    " << Show(got)
                   << "\n  reference: " << Show(rl);
        }
        if (e.letter != r.letter || e.letterno != r.letterno || e.useno != r.useno) {
            return ::testing::AssertionFailure() << what << ": work state differs";
        }
        auto log = SameLog(fw.log, rw.log);
        if (!log) return log << "(" << what << ")";
        return ::testing::AssertionSuccess();
    }
};

bool AllOfLength(const Strings& v, std::size_t n) {
    return std::all_of(v.begin(), v.end(), [&](const auto& s) { return s.size() == n; });
}

// Whether the entries meet what the operation expects of them.
bool Allowed(Op op, const Strings& v, const std::u16string& letter, int useno) {
    if (IsRewrite(op) && v.empty()) return false;
    switch (op) {
        case Op::Circular:
            return AllOfLength(v, static_cast<std::size_t>(useno));
        case Op::Necklace:
            return std::all_of(v.begin(), v.end(), [&](const auto& s) {
                return s.size() >= static_cast<std::size_t>(useno);
            });
        case Op::Mask:
            return std::all_of(v.begin(), v.end(), [&](const auto& s) {
                return std::all_of(s.begin(), s.end(), [&](char16_t c) {
                    return letter.find(c) != std::u16string::npos;
                });
            });
        case Op::NoMatch:
            return static_cast<int>(letter.size()) == useno &&
                   AllOfLength(v, static_cast<std::size_t>(useno));
        default:
            return true;
    }
}

// Source texts that the edit may hold; none of them may upset the engine.
const std::u16string kOddTexts[] = {
    u"",
    u" ",
    u"   ",
    u"-",
    u"--A",
    u"~",
    u"~~~~~",
    u" ~ ~",
    u"0123",
    u"9-9",
    u"012",
    u"\xD800",
    u"\xDC00\xD800",
    u"\xD83D\xDE00\xD83D",
    std::u16string(u"\0A\0", 3),
    u"\x0001\x001F",
    u"\r\n\t",
    u"\xFFFF\xFFFE",
    u"あいう",
    u"Aa",
    u"ABCDEFGHIJKL",
};

TEST(Differential, OddSourceTextsThroughEveryOperation) {
    for (const std::u16string& text : kOddTexts) {
        for (int count = 1; count <= 4; ++count) {
            for (bool rep : {false, true}) {
                const std::u16string letter = text.substr(0, 10);
                if (PermutationCount(static_cast<int>(letter.size()), count, rep) > 1000) continue;
                SCOPED_TRACE("text " + Utf8(text) + " count " + std::to_string(count) +
                             (rep ? " rep" : ""));
                Twin t;
                t.setInput(text, count);
                t.script({}, {});
                ASSERT_TRUE(t.generate(rep));
                const Strings generated = t.r.PList;

                for (Op op : kAllOps) {
                    if (!Allowed(op, generated, t.r.letter, t.r.useno)) continue;
                    EntryList el = t.e.PList;
                    reference::List rl = generated;
                    t.script({}, {});
                    ASSERT_TRUE(t.run(op, el, rl));
                    // Every follow-up the results allow, in plain and in masked mode.
                    for (bool masked : {false, true}) {
                        if (masked != (op == Op::Mask) && op != Op::Combination) continue;
                        t.setState(t.r.letter, t.r.useno, masked);
                        for (Op next : kAllOps) {
                            if (!Allowed(next, rl, t.r.letter, t.r.useno)) continue;
                            EntryList el2 = el;
                            reference::List rl2 = rl;
                            t.script({}, {});
                            ASSERT_TRUE(t.run(next, el2, rl2)) << OpName(op) << " then";
                        }
                    }
                    t.setState(t.r.letter, t.r.useno, false);
                }
            }
        }
    }
}

// Code units random source texts are made of: letters, digits, "-", space,
// tilde, control characters, both surrogate halves and the top of the range.
const std::u16string kPool = std::u16string(u"ABCDab019- ~\x0001\r\xD800\xDBFF\xDC00\xFFFF\x3042") +
                             std::u16string(1, u'\0');

std::u16string RandomLetter(std::mt19937& rng, int maxLength) {
    const int n = std::uniform_int_distribution<int>(0, maxLength)(rng);
    std::u16string s;
    for (int i = 0; i < n; ++i) {
        if (!s.empty() && rng() % 4 == 0) {
            s += s[rng() % s.size()];  // repeats are common
        } else {
            s += kPool[rng() % kPool.size()];
        }
    }
    return s;
}

// Up to two F1 presses within the first `span` polls, answered at random.
void RandomScript(Twin& t, std::mt19937& rng, std::int64_t span) {
    std::vector<std::int64_t> presses;
    std::deque<bool> answers;
    if (rng() % 3 == 0) {
        const int k = 1 + static_cast<int>(rng() % 2);
        for (int i = 0; i < k; ++i) {
            presses.push_back(1 + static_cast<std::int64_t>(rng() % static_cast<unsigned>(span)));
            answers.push_back(rng() % 2 == 0);
        }
    }
    t.script(presses, answers);
}

std::int64_t Nodes(int n, int k, bool rep) {
    std::int64_t total = 0;
    for (int d = 0; d <= k; ++d) total += static_cast<std::int64_t>(PermutationCount(n, d, rep));
    return total;
}

TEST(Differential, RandomGenerationsAndOperationSequences) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 1000; ++round) {
        const std::u16string letter = RandomLetter(rng, 6);
        const int n = static_cast<int>(letter.size());
        const bool rep = rng() % 2 == 0;
        int count = 1 + static_cast<int>(rng() % 6);
        while (count > 1 && PermutationCount(n, count, rep) > 2000) --count;
        SCOPED_TRACE("round " + std::to_string(round) + " letter \"" + Utf8(letter) + "\" count " +
                     std::to_string(count) + (rep ? " rep" : ""));

        Twin t;
        t.setInput(letter, count);
        RandomScript(t, rng, Nodes(n, count, rep) + 2);
        ASSERT_TRUE(t.generate(rep));

        bool masked = false;
        const int steps = 1 + static_cast<int>(rng() % 6);
        for (int s = 0; s < steps; ++s) {
            std::vector<Op> allowed;
            for (Op op : kAllOps) {
                if (Allowed(op, t.r.PList, t.r.letter, t.r.useno)) allowed.push_back(op);
            }
            const Op op = allowed[rng() % allowed.size()];
            t.setState(t.r.letter, t.r.useno, masked);
            RandomScript(t, rng, static_cast<std::int64_t>(t.r.PList.size()) + 2);
            const bool done = RunOperation(t.e, t.e.PList, op);
            const bool refDone = RunOperation(t.r, t.r.PList, op);
            ASSERT_TRUE(t.compare(done, refDone, t.e.PList, t.r.PList, OpName(op))) << "step " << s;
            if (op == Op::Mask && done) masked = true;  // as the masking command does
        }
    }
}

// Lists not made by generation: random entries over the session's alphabet.
TEST(Differential, RandomListsThroughEveryOperation) {
    std::mt19937 rng(777);
    for (int round = 0; round < 3000; ++round) {
        std::u16string letter = RandomLetter(rng, 10);
        if (letter.empty()) letter = u"A";
        const int useno = 1 + static_cast<int>(rng() % 10);
        const bool masked = rng() % 4 == 0;
        const Op op = kAllOps[rng() % kAllOps.size()];
        SCOPED_TRACE("round " + std::to_string(round) + " " + OpName(op) + " letter \"" +
                     Utf8(letter) + "\" useno " + std::to_string(useno));

        if (op == Op::NoMatch) letter = letter.substr(0, static_cast<std::size_t>(useno));
        if (op == Op::NoMatch && static_cast<int>(letter.size()) != useno) continue;

        // Entries shaped as the operation expects them.
        std::u16string units = letter;
        if (op != Op::Mask) units += u"0123456789-";
        std::size_t minLen = 0, maxLen = 10;
        if (op == Op::Circular || op == Op::NoMatch) minLen = maxLen = useno;
        if (op == Op::Necklace) minLen = useno, maxLen = std::max<std::size_t>(useno, 11);
        if (IsRewrite(op) && minLen == 0) minLen = 1;

        const std::size_t entries = 1 + rng() % 40;
        reference::List rl;
        for (std::size_t i = 0; i < entries; ++i) {
            const std::size_t len = minLen + rng() % (maxLen - minLen + 1);
            std::u16string s;
            for (std::size_t j = 0; j < len; ++j) s += units[rng() % units.size()];
            // Repeated entries, so that sorting and single-ising have work.
            if (!rl.empty() && rng() % 3 == 0) s = rl[rng() % rl.size()];
            rl.push_back(s);
        }
        Twin t;
        t.setState(letter, useno, masked);
        EntryList el = MakeList(letter, rl);
        RandomScript(t, rng, static_cast<std::int64_t>(rl.size()) + 2);
        ASSERT_TRUE(t.run(op, el, rl));
    }
}

}  // namespace
}  // namespace narabio::testing
