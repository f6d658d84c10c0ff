// How long the explanation takes over large lists: the paragraphs of a
// circular rewrite and of the single-ising after it (counted on the
// explanation window's thread), and the search for the entries behind an
// entry (made on the window's own thread, at each move of the caret).

#include <cstdio>

#include "bench/Bench.h"
#include "control/Explanation.h"

namespace narabio::bench {

void ExplanationTable() {
    const Config configs[] = {
        {"10 letters, count 7 (604,800)", u"ABCDEFGHIJ", 7, false},
        {"10 letters, count 10 (3,628,800)", u"ABCDEFGHIJ", 10, false},
        {"10 letters, count 7, rep (10^7)", u"ABCDEFGHIJ", 7, true},
        {"10 letters, count 8, rep (10^8)", u"ABCDEFGHIJ", 8, true},
    };
    std::printf(
        "\nexplanation (s)                       rewrite    single-ising  entries behind\n");
    for (const Config& c : configs) {
        ScriptedWindow w = QuietWindow(c.letter, c.count);
        Engine e(w);
        e.MakePermutations(c.rep);
        ExplainedHistory h{e.letter, e.useno, {}};
        h.steps.push_back(
            {c.rep ? Operation::PermutationsWithRepetition : Operation::Permutations, e.PList});
        EntryList list = e.PList;
        e.MakeCircular(list);
        h.steps.push_back({Operation::Circular, list});
        e.SortOrSingle(list, false);
        h.steps.push_back({Operation::Single, list});

        auto t0 = Clock::now();
        ExplainStep(h, 1);
        const double rewrite = Seconds(t0);
        t0 = Clock::now();
        ExplainStep(h, 2);
        const double single = Seconds(t0);
        t0 = Clock::now();
        const EntryOrigins o = OriginsOf(h, 2, list.entry(0));
        const double behind = Seconds(t0);
        std::printf("%-36s %8.3f %12.3f %12.4f%s\n", c.label, rewrite, single, behind,
                    o.refused ? " (refused)" : "");
    }
}

}  // namespace narabio::bench
