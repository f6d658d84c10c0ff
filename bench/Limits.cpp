// The targets of the engine on large lists, each printed as a ratio to a limit
// of this machine measured in the same run: filling fresh memory (just
// allocated, never touched) on all cores, as much as the larger of the list
// the step reads and the list it writes. Absolute times vary from run to run
// on a shared machine, so each round times the fill right before the step,
// and every figure is the median over the rounds. Then the speed-up from one
// core to all of them.

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "engine/Parallel.h"

namespace narabio::bench {
namespace {

int gRounds = 5;
// Only the targets whose name holds this text (all when empty).
std::string gOnly;

bool Chosen(const std::string& work) {
    return gOnly.empty() || work.find(gOnly) != std::string::npos;
}

// ---- the machine's limits ----

volatile EntryWord gSink;

// Rewrites every word of a buffer that is already in memory, on `threads` threads.
double WarmPass(std::vector<EntryWord>& buffer, int threads) {
    EntryWord* p = buffer.data();
    const std::size_t n = buffer.size();
    const auto t0 = Clock::now();
#pragma omp parallel for num_threads(threads) schedule(static)
    for (std::size_t i = 0; i < n; ++i) p[i] = p[i] * 3 + 1;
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

template <typename F>
double MedianOf(int rounds, F&& f) {
    std::vector<double> t;
    for (int r = 0; r < rounds; ++r) t.push_back(f());
    return Median(t);
}

void PrintLimits(int threads) {
    const std::uint64_t bytes = std::uint64_t{100000000} * sizeof(EntryWord);
    std::vector<EntryWord> warm(bytes / 8, 1);
    std::printf("\nLimits of this machine (seconds, median of %d)\n", gRounds);
    std::printf("  fresh fill of %.0f MB: one core %.4f, all %d cores %.4f\n", bytes / 1e6,
                MedianOf(gRounds, [&] { return FreshFill(bytes / 8, 1); }), threads,
                MedianOf(gRounds, [&] { return FreshFill(bytes / 8, threads); }));
    std::printf("  warm read-and-write pass over %.0f MB on all cores: %.4f\n", bytes / 1e6,
                MedianOf(gRounds, [&] { return WarmPass(warm, threads); }));
    std::printf("  arithmetic on each core while all %d compute: %.2f of one core's alone\n",
                threads, MedianOf(gRounds, [] { return Arithmetic(1); }) / MedianOf(gRounds, [&] {
                             return Arithmetic(threads);
                         }));
}

// ---- the targets ----

struct Row {
    std::string work;
    double seconds;
    double peakMB;
    std::uint64_t fillBytes;
    double fillSeconds;
    double ratio;   // the median of the rounds' ratios
    double target;  // the ratio to stay under
};

void PrintRows(const std::vector<Row>& rows) {
    std::printf("%-46s | %9s %8s | %-26s %9s | %6s %9s\n", "work", "seconds", "peak MB",
                "reference", "seconds", "ratio", "target");
    std::printf("%s\n", std::string(126, '-').c_str());
    int over = 0;
    for (const Row& r : rows) {
        const bool ok = r.ratio <= r.target;
        over += ok ? 0 : 1;
        char fill[48];
        std::snprintf(fill, sizeof fill, "all-core fresh fill %.0f MB", r.fillBytes / 1e6);
        std::printf("%-46s | %9.4f %8.0f | %-26s %9.4f | %6.2f <= %-2.0f %s\n", r.work.c_str(),
                    r.seconds, r.peakMB, fill, r.fillSeconds, r.ratio, r.target,
                    ok ? "ok" : "OVER");
    }
    std::printf("%d of %zu over their target\n", over, rows.size());
}

// Rounds of the step, each with the fill of the larger of the list it reads
// and the list it writes timed right before it.
Row TimeAgainstFill(Engine& e, const Lists& lists, const Step& step, int threads) {
    std::vector<double> seconds, fills, ratios;
    double peak = 0;
    std::uint64_t bytes = 0;
    for (int r = 0; r < gRounds; ++r) {
        // The first round tells the size of the result.
        if (r == 0) bytes = std::max(ReadBytes(lists, step), RunStep(e, lists, step).entries * 8);
        const double fill = FreshFill(bytes / sizeof(EntryWord), threads);
        const Figure f = RunStep(e, lists, step);
        seconds.push_back(f.seconds);
        fills.push_back(fill);
        ratios.push_back(fill > 0 ? f.seconds / fill : 0);
        peak = std::max(peak, f.peakMB);
    }
    return {std::string(step.name) + " on " + lists.config.label,
            Median(seconds),
            peak,
            bytes,
            Median(fills),
            Median(ratios),
            step.sortLike ? 4.0 : 2.0};
}

// The generation of 10^9 entries (8 GB), in two rounds.
Row BigGeneration(int threads) {
    ScriptedWindow w = QuietWindow(u"ABCDEFGHIJ", 9);
    Engine e(w);
    const std::uint64_t bytes = PermutationCount(10, 9, true) * sizeof(EntryWord);
    std::vector<double> seconds, fills, ratios;
    double peak = 0;
    for (int r = 0; r < 2; ++r) {
        e.PList.clear();
        const double fill = FreshFill(bytes / sizeof(EntryWord), threads);
        const Figure f = Measure([&] {
            e.MakePermutations(true);
            return e.PList.size();
        });
        seconds.push_back(f.seconds);
        fills.push_back(fill);
        ratios.push_back(f.seconds / fill);
        peak = std::max(peak, f.peakMB);
    }
    return {"generation on 10^9 (peak <= 8,500 MB)",
            Median(seconds),
            peak,
            bytes,
            Median(fills),
            Median(ratios),
            2.0};
}

void Targets(int threads, bool big) {
    const Config sizes[] = {{"3,628,800", u"ABCDEFGHIJ", 10, false},
                            {"10^8", u"ABCDEFGHIJ", 8, true}};
    std::vector<Row> rows;
    PrintUptime();
    for (const Config& c : sizes) {
        const Lists lists(c);
        ScriptedWindow w = QuietWindow(c.letter, c.count);
        Engine e(w);
        e.ReadInput();
        for (const Step& s : Steps()) {
            if (!Chosen(std::string(s.name) + " on " + c.label)) continue;
            rows.push_back(TimeAgainstFill(e, lists, s, threads));
        }
    }
    if (big && Chosen("generation on 10^9")) rows.push_back(BigGeneration(threads));
    std::printf(
        "\nTargets: each step against the all-core fresh fill of the larger of the list it"
        " reads and the list it writes (%d cores; median of %d rounds)\n",
        threads, gRounds);
    PrintRows(rows);
    PrintUptime();
}

void Scaling(int all) {
    std::vector<int> cores = {1, 2, 4, 8, all};
    cores.erase(std::remove_if(cores.begin(), cores.end(), [all](int c) { return c > all; }),
                cores.end());
    std::sort(cores.begin(), cores.end());
    cores.erase(std::unique(cores.begin(), cores.end()), cores.end());

    const Config c{"10^8", u"ABCDEFGHIJ", 8, true};
    const Lists lists(c);
    ScriptedWindow w = QuietWindow(c.letter, c.count);
    Engine e(w);
    e.ReadInput();
    const Step steps[] = {
        {"generation of 10^8", Operation::Permutations, Input::Generated, false},
        {"necklace on 10^8", Operation::Necklace, Input::Generated, false},
        {"single-ising (circular list) on 10^8", Operation::Single, Input::Circular, true},
    };
    std::vector<std::vector<double>> seconds(std::size(steps));
    for (int n : cores) {
        parallel::SetWorkers(n);
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            seconds[i].push_back(MedianOf(3, [&] { return RunStep(e, lists, steps[i]).seconds; }));
        }
    }
    parallel::SetWorkers(all);

    std::printf("\nScaling: seconds on 1 to %d cores (speed-up against one core)\n", all);
    std::printf("%-38s", "work");
    for (int n : cores) std::printf(" | %5d cores     ", n);
    std::printf("\n%s\n", std::string(38 + 19 * cores.size(), '-').c_str());
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        std::printf("%-38s", steps[i].name);
        for (std::size_t j = 0; j < cores.size(); ++j) {
            std::printf(" | %7.3f (%4.1fx)", seconds[i][j], seconds[i][0] / seconds[i][j]);
        }
        std::printf("\n");
    }
}

}  // namespace

void LimitFigures(bool big, bool scaling, const std::string& only, int rounds) {
    gOnly = only;
    gRounds = std::max(1, rounds);
    const int all = parallel::Workers();
    PrintLimits(all);
    Targets(all, big);
    if (scaling) Scaling(all);
}

}  // namespace narabio::bench
