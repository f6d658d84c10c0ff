/*
 * Turns the recorded steps of a run into Japanese text that tells how the entry counts came about,
 * and traces a single entry back to the lines it was made from. ReadHistory first gathers the data
 * into an ExplainedHistory; the other entry points work from that alone and need neither Commands
 * nor Engine objects. Step 0 is the generation and is explained by its own formula, while a later
 * step is explained by comparing its list with the one before it. Group counting can be cancelled
 * or can exceed its limit: the first abandons the explanation, the second leaves a sentence saying
 * that the figure was not counted.
 */
#include "control/Explanation.h"

#include <stdexcept>

#include "control/Commands.h"
#include "control/ExplanationCounts.h"
#include "engine/Engine.h"

namespace narabio {

using explanation::CountGroups;
using explanation::Formula;
using explanation::Groups;
using explanation::Number;

namespace {

// The name of each step in the texts, and what a rewrite makes alike or a
// filter keeps.
struct StepText {
    Operation operation;
    std::u16string_view name;
    // A whole sentence for a rewrite, but only a condition for a filter, which ExplainStep sets in
    // 「」 inside its own sentence. Empty where the step's text is composed elsewhere.
    std::u16string_view detail;
};

// clang-format off
constexpr StepText kStepTexts[] = {
    {Operation::Permutations,               u"順列",       u""},
    {Operation::PermutationsWithRepetition, u"重複順列",   u""},
    {Operation::Combination,                u"組合せ化",   u"各データの文字を小さい順に並べ替えたので、使う文字が同じで順序だけが違うデータが同じ表記になりました。"},
    {Operation::Circular,                   u"円順列化",   u"各データを回して最も小さい並びに置き換え、末尾に「-」を付けたので、円に並べて回すと重なるデータが同じ表記になりました。"},
    {Operation::Necklace,                   u"数珠順列化", u"各データを回したり裏返したりして最も小さい並びに置き換え、末尾に「-」を付けたので、数珠に通して回しても裏返しても重なるデータが同じ表記になりました。"},
    {Operation::Mask,                       u"文字覆面化", u"各データの文字を、現れた順に 0, 1, 2… の数字に置き換えたので、同じ文字と違う文字の並び方（模様）が同じデータが同じ表記になりました。"},
    {Operation::Sort,                       u"辞書順整列", u""},
    {Operation::Single,                     u"単一化",     u""},
    {Operation::AllLetters,                 u"全文字使用", u"元の文字をすべて使っている"},
    {Operation::NoMatch,                    u"完全不一致", u"どの位置でも元の文字列と同じ文字にならない"},
    {Operation::Adjacent,                   u"同文字隣接", u"同じ文字がすべて隣り合っている"},
    {Operation::Apart,                      u"同文字分離", u"同じ文字が隣り合っていない"},
};
// clang-format on

// Combination of masked entries keeps only how often each digit occurs.
constexpr std::u16string_view kMaskedCombination =
    u"覆面化した各データを、多く現れる数字から順に 0, 1, 2… と並べた、数字の個数だけの模様に置き"
    u"換えたので、同じ文字が何個ずつあるかが同じデータが同じ表記になりました。";

// Looks at steps 1 to k - 1 only: step 0 is a generation, and a masking at k itself does not count
// as earlier.
bool MaskedBefore(const ExplainedHistory& h, int k) {
    for (int i = 1; i < k; ++i) {
        if (h.steps[static_cast<std::size_t>(i)].operation == Operation::Mask) return true;
    }
    return false;
}

const StepText& TextOf(Operation op) {
    for (const StepText& t : kStepTexts) {
        if (t.operation == op) return t;
    }
    return kStepTexts[0];
}

// The steps that replace entries in place. ExplainStep reports their count as unchanged, and
// OriginsOf relies on entry i staying entry i, so an operation that drops or reorders entries must
// not be added here.
bool IsRewrite(Operation op) {
    return op == Operation::Combination || op == Operation::Circular || op == Operation::Necklace ||
           op == Operation::Mask;
}

bool IsFilter(Operation op) {
    return op == Operation::AllLetters || op == Operation::NoMatch || op == Operation::Adjacent ||
           op == Operation::Apart;
}

std::u16string NotCounted(std::u16string_view what) {
    return std::u16string(what) + u"は数えていません（" + Number(kMaxCountedEntries) +
           u" 件を超えるため）。";
}

// "4 個の組が 2, 2 個の組が 1" or, for groups of one size,
// "24 → 6: 4 個ずつ同じ (24 ÷ 4 = 6)".
std::u16string Folding(std::uint64_t before, const Groups& g) {
    // One group size means that a plain division explains the result. Mixed sizes are listed
    // instead: two groups of 4 and one of 2 come from 10 entries and leave 3 distinct ones.
    if (g.sizes.size() == 1) {
        const std::uint64_t size = g.sizes.begin()->first;
        if (size == 1) return Number(before) + u" → " + Number(g.distinct) + u": 同じデータはなし";
        return Number(before) + u" → " + Number(g.distinct) + u": " + Number(size) +
               u" 個ずつ同じ (" + Number(before) + u" ÷ " + Number(size) + u" = " +
               Number(g.distinct) + u")";
    }
    std::u16string text = Number(before) + u" → " + Number(g.distinct) + u": ";
    bool first = true;
    for (const auto& [size, count] : g.sizes) {
        if (!first) text += u", ";
        first = false;
        text += Number(size) + u" 個の組が " + Number(count);
    }
    return text;
}

// The formula measured against the true count, and the groups that make any
// difference.
std::u16string Verdict(const ExplainedHistory& h, const Formula& f, std::uint64_t actual,
                       const std::optional<Groups>& groups, const EntryList& grouped) {
    // A group size of 0 in the formula means that it predicts none, so uneven groups are not held
    // against it.
    const bool oddGroups = groups && f.group != 0 && groups->oddCount != 0;
    if (f.value == actual && !oddGroups) {
        return f.name + u"の式 " + f.text + u" と一致します。";
    }
    std::u16string text;
    if (f.value == actual) {
        text = f.name + u"の式 " + f.text + u" と数は一致しますが、組の大きさは揃っていません。";
    } else {
        text =
            f.name + u"の式では " + f.text + u" ですが、実際は " + Number(actual) + u" 通りです。";
    }
    // Reached only when the count or the group sizes disagree with the formula; repeated source
    // letters are then given as the reason.
    const std::u16string repeated = explanation::RepeatedLetters(h.letter);
    if (!repeated.empty()) {
        text += u"元の文字列に同じ文字があるため（" + repeated +
                u"）、すべての文字が異なるという式の前提が成り立ちません。";
    }
    if (oddGroups) {
        text += Number(f.group) + u" 個ずつにならない組: ";
        bool first = true;
        for (const auto& [word, size] : groups->odd) {
            if (!first) text += u", ";
            first = false;
            // The groups hold encoded words, so grouped must be the very list they were counted
            // from; another alphabet would decode them to other letters.
            text += DecodeEntry(grouped.alphabet(), word) + u" (" + Number(size) + u" 個)";
        }
        // The odd list may hold fewer groups than oddCount, so the remainder is given as a number.
        if (groups->oddCount > groups->odd.size()) {
            text += u" ほか " + Number(groups->oddCount - groups->odd.size()) + u" 組";
        }
        text += u"。";
    }
    return text;
}

// Needs at least one step in h. On cancellation it sets cancelled and returns an empty text, which
// the caller must discard.
std::u16string Generation(const ExplainedHistory& h, const std::atomic<bool>* cancel,
                          std::size_t maxCounted, bool& cancelled) {
    const ExplainedStep& step = h.steps[0];
    const int n = static_cast<int>(h.letter.size());
    const int r = h.useno;
    const bool repetition = step.operation == Operation::PermutationsWithRepetition;
    using explanation::Subscript;
    using explanation::Superscript;

    std::u16string text;
    const std::uint64_t count = PermutationCount(n, r, repetition);
    if (repetition) {
        text = Number(n) + Superscript(r) + u" = " + Number(count) + u"。" + Number(n) +
               u" 文字から重複を許して " + Number(r) + u" 個を並べました。";
    } else if (r > n) {
        text = Number(n) + u" 文字から " + Number(r) + u" 個を選ぶ並びはないので 0 件です。";
    } else {
        // Writes out the falling product: n = 4 and r = 3 give 4 × 3 × 2 = 24. With r = 1 the
        // single factor is already the result, so no second equals sign follows.
        text = Subscript(n) + u"P" + Subscript(r) + u" = ";
        for (int i = 0; i < r; ++i) {
            if (i > 0) text += u" × ";
            text += Number(n - i);
        }
        if (r > 1) text += u" = " + Number(count);
        text += u"。" + Number(n) + u" 文字から " + Number(r) + u" 個を選んで並べました。";
    }

    const std::u16string repeated = explanation::RepeatedLetters(h.letter);
    // Without repeated letters no two entries are alike, and an empty list has nothing to group,
    // so the formula alone is enough.
    if (repeated.empty() || step.entries.empty()) return text;
    text += u"元の文字列には同じ文字があります（" + repeated +
            u"）。文字の位置を区別して並べたので、同じ並びができています。";
    const std::optional<Formula> formula = explanation::MultisetFormula(h.letter, r);
    // For the source AAB with r = 2, the 6 entries are AA, AB and BA twice each, so Folding
    // reports 6 → 3 with 2 alike in each group.
    const std::optional<Groups> groups =
        CountGroups(step.entries, formula ? formula->group : 0, cancel, maxCounted);
    if (!groups) {
        // CountGroups gives no result both when cancelled and when the list is over the limit; the
        // flag tells the two apart. The assignment inside the condition is intended, as it also
        // reports the outcome to the caller.
        if ((cancelled = cancel && cancel->load())) return {};
        return text + NotCounted(u"同じ並びの組の大きさ");
    }
    text += u"異なる並びは " + Folding(step.entries.size(), *groups) + u"。";
    if (formula) text += Verdict(h, *formula, groups->distinct, groups, step.entries);
    return text;
}

}  // namespace

// The operations and lists come from the snapshots, but letter and useno are the engine's present
// values, so call this while they still are the input that step 0 was generated from.
ExplainedHistory ReadHistory(const Commands& commands, const Engine& engine) {
    ExplainedHistory h;
    h.letter = engine.letter;
    h.useno = engine.useno;
    const History& history = commands.history();
    for (int k = 0; k < history.size(); ++k)
        h.steps.push_back({history[k].command->operation, history[k].entries});
    return h;
}

// Returns nullopt only when cancelled; a k outside the history gives an empty text. A null cancel
// means that the work cannot be interrupted.
std::optional<std::u16string> ExplainStep(const ExplainedHistory& h, int k,
                                          const std::atomic<bool>* cancel, std::size_t maxCounted) {
    if (k < 0 || k >= static_cast<int>(h.steps.size())) return std::u16string();
    const ExplainedStep& step = h.steps[static_cast<std::size_t>(k)];
    const StepText& st = TextOf(step.operation);
    const std::uint64_t count = step.entries.size();
    std::u16string text = std::u16string(st.name) + u"（" + Number(count) + u" 件）：";
    bool cancelled = false;

    if (k == 0) {
        text += Generation(h, cancel, maxCounted, cancelled);
        if (cancelled) return std::nullopt;
        return text;
    }
    const EntryList& before = h.steps[static_cast<std::size_t>(k - 1)].entries;
    const Operation op = step.operation;
    if (IsRewrite(op)) {
        text += u"件数は " + Number(count) + u" のまま変わりません。";
        // After masking the entries are digits, so combining them yields a pattern of digit counts
        // and the usual sentence about sorted letters would not fit.
        text += op == Operation::Combination && MaskedBefore(h, k)
                    ? std::u16string(kMaskedCombination)
                    : std::u16string(st.detail);
        const auto was = CountGroups(before, 0, cancel, maxCounted);
        // The second count is skipped when the first gave nothing, since the sentence needs both.
        // The flag is checked before the results are used, so that a cancelled count is not
        // reported as too large.
        const auto now = was ? CountGroups(step.entries, 0, cancel, maxCounted) : std::nullopt;
        if (cancel && cancel->load()) return std::nullopt;
        if (was && now) {
            text += u"異なる表記は " + Number(was->distinct) + u" → " + Number(now->distinct) +
                    u" 通りになりました。";
        } else {
            text += NotCounted(u"異なる表記の数");
        }
    } else if (op == Operation::Sort) {
        text += u"並び順だけを辞書順に変えました。件数 " + Number(count) +
                u" も、どのデータが何個あるかも変わりません。";
    } else if (op == Operation::Single) {
        const std::optional<Formula> formula = explanation::FormulaBefore(h, k);
        // Groups are counted in the list before the step, because the repeated entries are gone
        // from the list after it.
        const auto groups = CountGroups(before, formula ? formula->group : 0, cancel, maxCounted);
        if (cancel && cancel->load()) return std::nullopt;
        if (groups) {
            text += Folding(before.size(), *groups) + u"。";
        } else {
            // Both totals are known from the list sizes, so they are shown even when the groups
            // were not counted. The formula can still be checked against count below.
            text += Number(before.size()) + u" → " + Number(count) + u": " +
                    NotCounted(u"同じデータの組の大きさ");
        }
        if (formula) text += Verdict(h, *formula, count, groups, before);
    } else if (IsFilter(op)) {
        text += u"条件「" + std::u16string(st.detail) + u"」に合うデータだけを残しました: 残り " +
                Number(count) + u", 除いた " + Number(before.size() - count) + u" (" +
                Number(before.size()) + u" 件のうち)。";
    }
    return text;
}

std::vector<std::u16string> Explain(const ExplainedHistory& h, std::size_t maxCounted) {
    std::vector<std::u16string> paragraphs;
    for (int k = 0; k < static_cast<int>(h.steps.size()); ++k) {
        // Dereferencing is sound here because, with a null cancel, ExplainStep has no path that
        // returns nullopt.
        paragraphs.push_back(*ExplainStep(h, k, nullptr, maxCounted));
    }
    return paragraphs;
}

EntryOrigins OriginsOf(const ExplainedHistory& h, int k, std::u16string_view entry,
                       std::size_t limit, std::size_t maxSearched) {
    EntryOrigins o;
    if (k < 0 || k >= static_cast<int>(h.steps.size())) return o;
    // Finds the latest rewrite at or before k. Sorting, single-ising and filtering leave the
    // spelling of entries alone, so an entry seen at k is spelled the same in that rewrite's
    // output. With Combination at 1, Sort at 2 and Single at 3, k = 3 gives rewrite 1: list 1 is
    // searched and list 0 supplies the origins.
    for (int i = k; i >= 1; --i) {
        if (IsRewrite(h.steps[static_cast<std::size_t>(i)].operation)) {
            o.rewrite = i;
            break;
        }
    }
    // The rewrite keeps the number and the order of the entries: entry i of
    // the list before it became entry i of the list after it.
    const std::size_t after = o.rewrite < 0 ? 0 : static_cast<std::size_t>(o.rewrite);
    const EntryList& image = h.steps[after].entries;
    // Without a rewrite both references are the generated list, so an entry's origins are its own
    // occurrences there.
    const EntryList& source = h.steps[o.rewrite < 0 ? 0 : after - 1].entries;
    if (image.size() > maxSearched) {
        o.refused = true;
        return o;
    }
    EntryWord word = 0;
    try {
        word = EncodeEntry(image.alphabet(), entry);
    } catch (const std::invalid_argument&) {
        // Text that cannot be encoded in this alphabet cannot be in the list, so the result is
        // simply nothing found.
        return o;
    }
    const std::span<const EntryWord> words = image.words();
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] != word) continue;
        // The limit caps only the stored positions and texts; total goes on counting, which lets
        // DescribeOrigins say that more exist.
        if (o.at.size() < limit) {
            o.at.push_back(i);
            o.texts.push_back(source.entry(i));
        }
        ++o.total;
    }
    return o;
}

// Expects o to be the result of OriginsOf for the same h, k and entry, since o.rewrite is used as
// an index into h.steps.
std::u16string DescribeOrigins(const ExplainedHistory& h, int k, std::u16string_view entry,
                               const EntryOrigins& o) {
    const std::u16string quoted = u"「" + std::u16string(entry) + u"」";
    if (o.refused) {
        return quoted + u"のもとになったデータは探しません（一覧が " + Number(kMaxCountedEntries) +
               u" 件を超えるため）。";
    }
    std::u16string where;
    if (o.rewrite < 0) {
        where = u"生成した一覧の同じデータ";
    } else {
        where =
            std::u16string(TextOf(h.steps[static_cast<std::size_t>(o.rewrite)].operation).name) +
            u"の前の一覧で、これになったデータ";
    }
    if (k < 0 || o.total == 0) return quoted + u"は" + where + u"に見つかりません。";
    std::u16string text = quoted + u": " + where + u"は " + Number(o.total) + u" 件";
    if (o.total > o.texts.size()) text += u"（はじめの " + Number(o.texts.size()) + u" 件を表示）";
    text += u"。\n";
    for (std::size_t i = 0; i < o.texts.size(); ++i) {
        if (i > 0) text += u", ";
        // Positions are stored from 0 and shown as line numbers from 1.
        text += o.texts[i] + u" (" + Number(o.at[i] + 1) + u" 行目)";
    }
    return text;
}

}  // namespace narabio
