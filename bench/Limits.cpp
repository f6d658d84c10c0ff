// The targets of the engine on large lists, each printed as a ratio to a limit
// of this machine measured in the same run: filling fresh memory (just
// allocated, never touched) of the result's size on one core and on all
// cores, and a warm read-and-write pass over a list on all cores. Absolute
// times vary from run to run on a shared machine; every time here is the best
// of a few runs. Then the speed-up from one core to all of them.

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "engine/Parallel.h"

namespace narabio::bench {
namespace {

int gRepeat = 3;
// Only the targets whose name holds this text (all when empty).
std::string gOnly;

bool Chosen(const std::string& work) {
    return gOnly.empty() || work.find(gOnly) != std::string::npos;
}

// The best of `repeat` runs of work, each after its own untimed setup. When
// a reference is given, it runs in every round as well, right before the
// work, so that both are measured under the same conditions of a shared
// machine; *referenceBest receives its best time.
Figure Best(const std::function<void()>& setup, const std::function<std::size_t()>& work,
            int repeat = gRepeat, const std::function<double()>& reference = {},
            double* referenceBest = nullptr) {
    Figure best;
    double ref = 1e30;
    for (int r = 0; r < repeat; ++r) {
        setup();
        if (reference) ref = std::min(ref, reference());
        const Figure f = Measure(work);
        if (best.seconds < 0 || f.seconds < best.seconds) best = f;
    }
    if (referenceBest) *referenceBest = reference ? ref : 0;
    return best;
}

// ---- the machine's limits ----

volatile EntryWord gSink;

// Fills `words` words of freshly allocated memory on `threads` threads.
double FreshFill(std::size_t words, int threads) {
    const auto t0 = Clock::now();
    EntryWord* p = new EntryWord[words];
#pragma omp parallel for num_threads(threads) schedule(static)
    for (std::size_t i = 0; i < words; ++i) p[i] = i;
    const double t = Seconds(t0);
    gSink = p[words / 2];
    delete[] p;
    return t;
}

// Rewrites every word of a buffer that is already in memory, on `threads` threads.
double WarmPass(std::vector<EntryWord>& buffer, int threads, bool read) {
    EntryWord* p = buffer.data();
    const std::size_t n = buffer.size();
    const auto t0 = Clock::now();
    if (read) {
#pragma omp parallel for num_threads(threads) schedule(static)
        for (std::size_t i = 0; i < n; ++i) p[i] = p[i] * 3 + 1;
    } else {
#pragma omp parallel for num_threads(threads) schedule(static)
        for (std::size_t i = 0; i < n; ++i) p[i] = i;
    }
    const double t = Seconds(t0);
    gSink = p[n / 2];
    return t;
}

// Wall time of a fixed amount of arithmetic on each of `threads` threads,
// with no memory traffic: on cores of their own the time stays that of one
// thread; cores that share their units with others (as the virtual cores of a
// shared machine may) take longer.
double Arithmetic(int threads) {
    double worst = 0;
#pragma omp parallel num_threads(threads) reduction(max : worst)
    {
        const auto t0 = Clock::now();
        // Four independent chains, so that one core keeps several units busy.
        std::uint64_t a = 1, b = 2, c = 3, d = 4;
        for (std::uint64_t i = 0; i < 20'000'000; ++i) {
            a = (a ^ (a >> 29)) * 0x9E3779B97F4A7C15ULL + i;
            b = (b ^ (b >> 31)) * 0xBF58476D1CE4E5B9ULL + i;
            c = (c ^ (c >> 27)) * 0x94D049BB133111EBULL + i;
            d = (d ^ (d >> 30)) * 0xD6E8FEB86659FD93ULL + i;
        }
        gSink = a + b + c + d;
        worst = Seconds(t0);
    }
    return worst;
}

class Limits {
  public:
    explicit Limits(int threads) : threads_(threads) {}
    int threads() const { return threads_; }

    // Best of a few fills of fresh memory of that many bytes.
    double freshAll(std::uint64_t bytes) { return fresh(bytes, threads_, freshAll_); }
    double freshOne(std::uint64_t bytes) { return fresh(bytes, 1, freshOne_); }
    // A read-and-write pass on all cores over memory already in use.
    double warmAll(std::uint64_t bytes) { return warm(bytes, threads_, true); }
    // How fast each core computes while all of them do, against one alone.
    double sharedRate() {
        double one = 1e30;
        double all = 1e30;
        for (int r = 0; r < gRepeat; ++r) {
            one = std::min(one, Arithmetic(1));
            all = std::min(all, Arithmetic(threads_));
        }
        return one / all;
    }

  private:
    double fresh(std::uint64_t bytes, int threads, std::map<std::uint64_t, double>& cache) {
        if (bytes == 0) return 0;
        auto it = cache.find(bytes);
        if (it != cache.end()) return it->second;
        double best = 1e30;
        for (int r = 0; r < gRepeat; ++r) best = std::min(best, FreshFill(bytes / 8, threads));
        cache[bytes] = best;
        return best;
    }
    double warm(std::uint64_t bytes, int threads, bool read) {
        std::vector<EntryWord> buffer(bytes / 8, 1);
        double best = 1e30;
        for (int r = 0; r < gRepeat + 2; ++r)
            best = std::min(best, WarmPass(buffer, threads, read));
        return best;
    }
    int threads_;
    std::map<std::uint64_t, double> freshAll_;
    std::map<std::uint64_t, double> freshOne_;
};

std::string MBText(std::uint64_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f MB", bytes / 1e6);
    return buf;
}

// ---- the targets ----

struct Row {
    std::string work;
    Figure figure;
    std::string reference;
    double referenceSeconds;
    double target;  // the ratio to stay under
    std::string note;
};

void PrintRows(const std::vector<Row>& rows) {
    std::printf("%-44s | %9s %8s | %-34s %9s | %7s %7s\n", "work", "seconds", "peak MB",
                "reference", "seconds", "ratio", "target");
    std::printf("%s\n", std::string(133, '-').c_str());
    for (const Row& r : rows) {
        char ratio[32] = "-";
        const char* verdict = "";
        if (r.referenceSeconds > 0) {
            const double x = r.figure.seconds / r.referenceSeconds;
            std::snprintf(ratio, sizeof ratio, "%.2f", x);
            verdict = x <= r.target ? "ok" : "OVER";
        }
        std::printf("%-44s | %9.4f %8.0f | %-34s %9.4f | %7s %4s%-3.0f %s%s%s\n", r.work.c_str(),
                    r.figure.seconds, r.figure.peakMB, r.reference.c_str(), r.referenceSeconds,
                    ratio, "<= ", r.target, verdict, r.note.empty() ? "" : "  ", r.note.c_str());
    }
}

struct Step {
    const char* name;
    Operation op;
    Input input;
    bool sortLike;  // sort or single-ising (target 10 instead of 4)
};

// clang-format off
const Step kSteps[] = {
    {"combination",                       Operation::Combination, Input::Generated, false},
    {"circular",                          Operation::Circular,    Input::Generated, false},
    {"necklace",                          Operation::Necklace,    Input::Generated, false},
    {"masking",                           Operation::Mask,        Input::Generated, false},
    {"filter all letters",                Operation::AllLetters,  Input::Generated, false},
    {"filter no match (letter ABCDEFGH)", Operation::NoMatch,     Input::Generated, false},
    {"filter adjacent",                   Operation::Adjacent,    Input::Generated, false},
    {"filter apart",                      Operation::Apart,       Input::Generated, false},
    {"sort (ascending input)",            Operation::Sort,        Input::Generated, true},
    {"sort (descending input)",           Operation::Sort,        Input::Reversed,  true},
    {"sort (shuffled input)",             Operation::Sort,        Input::Shuffled,  true},
    {"single-ising (plain list)",         Operation::Single,      Input::Generated, true},
    {"single-ising (circular list)",      Operation::Single,      Input::Circular,  true},
};
// clang-format on

// The lists on 10^8 entries that the steps start from.
struct Lists {
    EntryList plain;  // the generation, in ascending order
    EntryList descending;
    EntryList shuffled;
    EntryList circular;

    const EntryList& of(Input input) const {
        switch (input) {
            case Input::Reversed:
                return descending;
            case Input::Shuffled:
                return shuffled;
            case Input::Circular:
                return circular;
            case Input::Generated:
                break;
        }
        return plain;
    }
};

// Runs one step on a fresh copy of its input (a copy shares storage until the
// step puts its result in place); returns the entries of the result.
std::size_t RunStep(Engine& e, const Step& step, EntryList& input) {
    if (step.op == Operation::NoMatch) {
        // The filter compares with letter position by position, so the
        // source string must have as many letters as the entries.
        const std::u16string letter = e.letter;
        const int letterno = e.letterno;
        e.letter = u"ABCDEFGH";
        e.letterno = 8;
        e.FilterNoMatch(input);
        e.letter = letter;
        e.letterno = letterno;
    } else {
        RunOperation(e, input, step.op);
    }
    return input.size();
}

// Times a step; with a reference (given the entries of the step's result),
// that reference is timed in the same rounds.
Figure TimeStep(Engine& e, const Lists& lists, const Step& step, int repeat = gRepeat,
                const std::function<double(std::size_t)>& reference = {},
                double* referenceBest = nullptr) {
    EntryList input;
    auto setup = [&] { input = lists.of(step.input); };
    auto work = [&] { return RunStep(e, step, input); };
    if (!reference) return Best(setup, work, repeat);
    // A first run tells the size of the result.
    setup();
    const std::size_t entries = work();
    return Best(
        setup, work, repeat, [&] { return reference(entries); }, referenceBest);
}

Figure TimeGeneration(const std::u16string& letter, int count, bool rep, int repeat = gRepeat,
                      const std::function<double()>& reference = {},
                      double* referenceBest = nullptr) {
    ScriptedWindow w = QuietWindow(letter, count);
    Engine e(w);
    return Best([&] { e.PList.clear(); },
                [&] {
                    e.MakePermutations(rep);
                    return e.PList.size();
                },
                repeat, reference, referenceBest);
}

Lists MakeLists(Engine& e, bool all) {
    e.MakePermutations(true);
    Lists lists;
    lists.plain = e.PList;
    if (all) {
        lists.descending = MakeInput(e, lists.plain, Input::Reversed);
        lists.shuffled = MakeInput(e, lists.plain, Input::Shuffled);
    }
    lists.circular = MakeInput(e, lists.plain, Input::Circular);
    return lists;
}

void Targets(Limits& limits, bool big) {
    const int all = limits.threads();
    std::vector<Row> rows;
    auto fill = [all](std::uint64_t bytes) { return bytes == 0 ? 0.0 : FreshFill(bytes / 8, all); };

    // One core, 3,628,800 entries.
    if (Chosen("generation of 3,628,800 (one core)")) {
        parallel::SetWorkers(1);
        const std::uint64_t smallBytes = PermutationCount(10, 10, false) * sizeof(EntryWord);
        std::vector<EntryWord> warm(smallBytes / 8, 1);
        double smallRef = 0;
        const Figure small = TimeGeneration(
            u"ABCDEFGHIJ", 10, false, gRepeat + 2, [&] { return WarmPass(warm, 1, false); },
            &smallRef);
        parallel::SetWorkers(all);
        rows.push_back({"generation of 3,628,800 (one core)", small,
                        "1-core warm write of " + MBText(smallBytes), smallRef, 4, ""});
    }

    // Every step on 10^8 entries.
    ScriptedWindow w = QuietWindow(u"ABCDEFGHIJ", 8);
    Engine e(w);
    Lists lists = MakeLists(e, true);
    const std::uint64_t listBytes = lists.plain.size() * sizeof(EntryWord);

    if (Chosen("generation of 10^8")) {
        double genRef = 0;
        const Figure gen = TimeGeneration(
            u"ABCDEFGHIJ", 8, true, gRepeat, [&] { return fill(listBytes); }, &genRef);
        rows.push_back({"generation of 10^8", gen, "all-core fresh fill of " + MBText(listBytes),
                        genRef, 2, "(not a target)"});
    }
    for (const Step& s : kSteps) {
        if (!Chosen(std::string(s.name) + " on 10^8")) continue;
        double ref = 0;
        const Figure f = TimeStep(
            e, lists, s, gRepeat,
            [&](std::size_t entries) { return fill(entries * sizeof(EntryWord)); }, &ref);
        const std::uint64_t resultBytes = f.entries * sizeof(EntryWord);
        std::string note;
        if (resultBytes < listBytes) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.2f x the fill of the list",
                          f.seconds / limits.freshAll(listBytes));
            note = buf;
        }
        rows.push_back({std::string(s.name) + " on 10^8", f,
                        "all-core fresh fill of " + MBText(resultBytes), ref,
                        s.sortLike ? 10.0 : 4.0, note});
    }
    lists = {};
    e.PList.clear();

    if (big && Chosen("generation of 10^9")) {
        const std::uint64_t bytes = PermutationCount(10, 9, true) * sizeof(EntryWord);
        double ref = 0;
        const Figure g = TimeGeneration(
            u"ABCDEFGHIJ", 9, true, 2, [&] { return fill(bytes); }, &ref);
        char note[64];
        std::snprintf(note, sizeof note, "peak %.0f MB (<= 8,500)", g.peakMB);
        rows.push_back(
            {"generation of 10^9", g, "all-core fresh fill of " + MBText(bytes), ref, 2, note});
    }

    std::printf(
        "\nTargets: each time against a limit of this machine measured in this run"
        " (%d cores; best of %d)\n",
        all, gRepeat);
    PrintRows(rows);
}

void Scaling(int all) {
    std::vector<int> cores = {1, 2, 4, 8, all};
    cores.erase(std::remove_if(cores.begin(), cores.end(), [all](int c) { return c > all; }),
                cores.end());
    std::sort(cores.begin(), cores.end());
    cores.erase(std::unique(cores.begin(), cores.end()), cores.end());

    ScriptedWindow w = QuietWindow(u"ABCDEFGHIJ", 8);
    Engine e(w);
    const Lists lists = MakeLists(e, false);
    const Step necklace{"necklace", Operation::Necklace, Input::Generated, false};
    const Step single{"single-ising", Operation::Single, Input::Circular, true};

    struct Line {
        const char* name;
        std::vector<double> seconds;
    };
    std::vector<Line> lines = {{"generation of 10^8", {}},
                               {"necklace on 10^8", {}},
                               {"single-ising (circular list) on 10^8", {}}};
    for (int c : cores) {
        parallel::SetWorkers(c);
        lines[0].seconds.push_back(TimeGeneration(u"ABCDEFGHIJ", 8, true, 2).seconds);
        lines[1].seconds.push_back(TimeStep(e, lists, necklace, 2).seconds);
        lines[2].seconds.push_back(TimeStep(e, lists, single, 2).seconds);
    }
    parallel::SetWorkers(all);

    std::printf("\nScaling: seconds on 1 to %d cores (speed-up against one core)\n", all);
    std::printf("%-38s", "work");
    for (int c : cores) std::printf(" | %5d cores     ", c);
    std::printf("\n%s\n", std::string(38 + 19 * cores.size(), '-').c_str());
    for (const Line& l : lines) {
        std::printf("%-38s", l.name);
        for (std::size_t i = 0; i < cores.size(); ++i) {
            std::printf(" | %7.3f (%4.1fx)", l.seconds[i], l.seconds[0] / l.seconds[i]);
        }
        std::printf("\n");
    }
}

void PrintLimits(Limits& limits) {
    const std::uint64_t list = std::uint64_t{100000000} * sizeof(EntryWord);
    std::printf("\nLimits of this machine (seconds, best of %d)\n", gRepeat);
    std::printf("  fresh fill of %s: one core %.4f, all %d cores %.4f\n", MBText(list).c_str(),
                limits.freshOne(list), limits.threads(), limits.freshAll(list));
    std::printf("  warm read-and-write pass over %s on all cores: %.4f\n", MBText(list).c_str(),
                limits.warmAll(list));
    std::printf("  arithmetic on each core while all %d compute: %.2f of one core's alone\n",
                limits.threads(), limits.sharedRate());
}

}  // namespace

void LimitFigures(bool big, bool scaling, const std::string& only) {
    gOnly = only;
    const int all = parallel::Workers();
    Limits limits(all);
    PrintLimits(limits);
    Targets(limits, big);
    if (scaling) Scaling(all);
}

}  // namespace narabio::bench
