// Timing and memory figures of the engine's operations on large lists. Prints
// tables; asserts nothing.
//
// The targets are printed as ratios to limits of this machine measured in the
// same run (Limits.cpp); every command of the window's table is timed on both
// the engine and a plain std::vector<std::u16string> port (here); the cost of
// the F1 polls after the entry loops and the time from F1 to the question are
// measured in PollFigures.cpp.
//
//   narabio_bench            targets, scaling, every command, poll cost (a few minutes)
//   narabio_bench --big      also generates 10^9 entries (needs about 9 GB free)
//   narabio_bench --port     also compares with the plain port on small lists
//   narabio_bench --latency  only the time from F1 to the question in every
//                            operation (3,628,800 and 10^8 entries)
//   narabio_bench --explanation  only what the explanation takes over large lists
//   narabio_bench --targets  only the targets (--only TEXT: those whose name
//                            holds TEXT; --rounds N: the median of N, 5 by default)
//   narabio_bench --loaded   only the steps on 3,628,800 entries with every
//                            core busy, against quiet and against one thread

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "engine/Parallel.h"
#include "platform/MemoryLimits.h"
#include "tests/support/ReferenceEngine.h"

namespace narabio::bench {

ScriptedWindow QuietWindow(std::u16string_view letter, int count) {
    ScriptedWindow w(letter, count);
    w.recordLog = false;
    w.quiet = 1023;
    return w;
}

bool Applies(Operation op, const Config& c) {
    return op != Operation::NoMatch || static_cast<int>(c.letter.size()) == c.count;
}

// ---- memory figures (Linux: /proc/self/status) ----

namespace {

long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
    }
    return -1;
}

// Starts a new peak measurement; false when the system cannot reset the peak.
bool ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

bool gPeakResettable = false;

double PeakMB() {
    long kib = StatusKiB("VmHWM:");
    if (kib < 0) {
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        kib = ru.ru_maxrss;
    }
    return kib / 1024.0;
}

}  // namespace

double RssMB() { return StatusKiB("VmRSS:") / 1024.0; }
bool PeakResettable() { return gPeakResettable; }

Figure Measure(const std::function<std::size_t()>& work) {
    gPeakResettable = ResetPeak();
    const auto t0 = Clock::now();
    Figure f;
    f.entries = work();
    f.seconds = Seconds(t0);
    f.peakMB = PeakMB();
    return f;
}

double Seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

EntryList MakeInput(Engine& e, const EntryList& generated, Input input) {
    switch (input) {
        case Input::Generated:
            return generated;
        case Input::Reversed:
        case Input::Shuffled: {
            std::vector<EntryWord> w(generated.words().begin(), generated.words().end());
            if (input == Input::Shuffled) {
                std::shuffle(w.begin(), w.end(), std::mt19937_64(12345));
            } else {
                std::reverse(w.begin(), w.end());
            }
            return EntryList(generated.alphabetPtr(), std::move(w));
        }
        case Input::Circular: {
            EntryList list = generated;
            e.MakeCircular(list);
            return list;
        }
        case Input::Combined: {
            EntryList list = generated;
            e.MakeCombination(list);
            return list;
        }
    }
    return generated;
}

std::string Count(std::size_t n) {
    const std::u16string g = GroupedNumber(n);
    return std::string(g.begin(), g.end());
}

namespace {

// ---- every command of the window, on both engines ----

struct Run {
    const char* name;
    Operation op;
    Input input = Input::Generated;
};

// The generation, every command's operation on its list, and the inputs that
// cost the sort and the single-ising most.
std::vector<Run> Runs(bool withRepetition) {
    std::vector<Run> runs{{"generation", withRepetition ? Operation::PermutationsWithRepetition
                                                        : Operation::Permutations}};
    for (const CommandRow& row : kCommandTable) {
        if (!row.generates()) runs.push_back({row.what, row.operation});
    }
    runs.push_back({"dictionary sort (descending input)", Operation::Sort, Input::Reversed});
    runs.push_back({"single-ising (circular list)", Operation::Single, Input::Circular});
    return runs;
}

reference::List Reversed(const reference::List& list) { return {list.rbegin(), list.rend()}; }

template <class E>
auto InputOf(E& e, Input input) {
    if constexpr (std::is_same_v<E, Engine>) {
        return MakeInput(e, e.PList, input);
    } else {
        reference::List list = e.PList;
        if (input == Input::Reversed) list = Reversed(list);
        if (input == Input::Circular) e.MakeCircular(list);
        return list;
    }
}

// Runs every operation on the engine E (the Engine or the plain port), each on
// a fresh copy of the generated list (an Engine copy shares storage until the
// operation writes). The sort of a descending list, quadratic in the port, is
// run only up to maxDescending entries.
template <class E>
std::vector<Figure> RunAll(const Config& c, std::size_t maxDescending) {
    ScriptedWindow w = QuietWindow(c.letter, c.count);
    E e(w);
    std::vector<Figure> figs;
    for (const Run& run : Runs(c.rep)) {
        if (!Applies(run.op, c) ||
            (run.input == Input::Reversed && e.PList.size() > maxDescending)) {
            figs.push_back({});
            continue;
        }
        decltype(e.PList) input;
        if (!IsGeneration(run.op)) input = InputOf(e, run.input);
        figs.push_back(Measure([&]() -> std::size_t {
            RunOperation(e, input, run.op);
            return IsGeneration(run.op) ? e.PList.size() : input.size();
        }));
        for (const std::u16string& text : w.warnings) {
            std::printf("  (warning shown: %zu code units)\n", text.size());
        }
        w.warnings.clear();
    }
    return figs;
}

// value in the given printf format; "-" for a figure that was not run.
std::string Shown(bool run, const char* format, double value) {
    if (!run) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

std::string SecondsText(const Figure& f) { return Shown(f.seconds >= 0, "%.3f", f.seconds); }
std::string Millis(const Figure& f) { return Shown(f.seconds >= 0, "%.2f", f.seconds * 1000); }
std::string MB(const Figure& f) { return Shown(f.seconds >= 0, "%.0f", f.peakMB); }
std::string Ratio(const Figure& engine, const Figure& port) {
    return Shown(engine.seconds >= 0 && port.seconds > 0, "%.4f", engine.seconds / port.seconds);
}

void BigTable(const Config& a, const Config& b) {
    const double before = RssMB();
    const auto fa = RunAll<Engine>(a, SIZE_MAX);
    const auto fb = RunAll<Engine>(b, SIZE_MAX);
    const std::vector<Run> runs = Runs(a.rep);
    std::printf("\nEvery command on large lists (seconds; peak resident MB during the phase%s)\n",
                PeakResettable() ? "" : ", process peak: the system keeps no per-phase peak");
    std::printf("%-34s | %28s | %28s\n", "", a.label, b.label);
    std::printf("%-34s | %9s %8s %9s | %9s %8s %9s\n", "operation", "seconds", "peak MB", "result",
                "seconds", "peak MB", "result");
    std::printf("%s\n", std::string(96, '-').c_str());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::printf("%-34s | %9s %8s %9s | %9s %8s %9s\n", runs[i].name, SecondsText(fa[i]).c_str(),
                    MB(fa[i]).c_str(), fa[i].seconds < 0 ? "-" : Count(fa[i].entries).c_str(),
                    SecondsText(fb[i]).c_str(), MB(fb[i]).c_str(),
                    fb[i].seconds < 0 ? "-" : Count(fb[i].entries).c_str());
    }
    std::printf("bytes per entry in the list: %zu (resident before the runs: %.0f MB)\n",
                sizeof(EntryWord), before);
}

void CompareTable(const Config& c, std::size_t maxDescending) {
    const auto fe = RunAll<Engine>(c, SIZE_MAX);
    const auto fp = RunAll<reference::ReferenceEngine>(c, maxDescending);
    const std::vector<Run> runs = Runs(c.rep);
    std::printf("\nEngine against the plain port: %s (milliseconds)\n", c.label);
    std::printf("%-34s | %10s %10s %12s | %9s\n", "operation", "engine", "port", "engine/port",
                "port MB");
    std::printf("%s\n", std::string(84, '-').c_str());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::printf("%-34s | %10s %10s %12s | %9s\n", runs[i].name, Millis(fe[i]).c_str(),
                    Millis(fp[i]).c_str(), Ratio(fe[i], fp[i]).c_str(), MB(fp[i]).c_str());
    }
}

}  // namespace
}  // namespace narabio::bench

int main(int argc, char** argv) {
    using namespace narabio;
    using namespace narabio::bench;
    // The threads share one heap, as in the program.
    platform::BoundThreadHeaps();
    bool big = false;
    bool port = false;
    bool latency = false;
    bool explanation = false;
    bool targetsOnly = false;
    bool loaded = false;
    int rounds = 5;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--big") == 0) {
            big = true;
        } else if (std::strcmp(argv[i], "--port") == 0) {
            port = true;
        } else if (std::strcmp(argv[i], "--latency") == 0) {
            latency = true;
        } else if (std::strcmp(argv[i], "--explanation") == 0) {
            explanation = true;
        } else if (std::strcmp(argv[i], "--targets") == 0) {
            targetsOnly = true;
        } else if (std::strcmp(argv[i], "--loaded") == 0) {
            loaded = true;
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
            targetsOnly = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--big] [--port] [--latency] [--explanation] [--targets]"
                         " [--loaded] [--rounds N] [--only TEXT]\n",
                         argv[0]);
            return 2;
        }
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const auto t0 = Clock::now();
    std::printf(
        "narabio engine benchmark (entry word %zu bytes, %d cores, parallel from %s entries)\n",
        sizeof(EntryWord), parallel::Workers(), Count(parallel::Threshold()).c_str());

    const Config perms{"10 letters, count 10 (3,628,800)", u"ABCDEFGHIJ", 10, false};
    const Config rep8{"10 letters, count 8, rep (10^8)", u"ABCDEFGHIJ", 8, true};
    if (explanation) {
        ExplanationTable();
        std::printf("\ntotal %.1f s\n", Seconds(t0));
        return 0;
    }
    if (latency) {
        LatencyTable(perms);
        LatencyTable(rep8);
        std::printf("\ntotal %.1f s\n", Seconds(t0));
        return 0;
    }

    if (loaded) {
        LoadedFigures(only, rounds);
        std::printf("\ntotal %.1f s\n", Seconds(t0));
        return 0;
    }

    LimitFigures(big, !targetsOnly, only, rounds);
    if (targetsOnly) {
        std::printf("\ntotal %.1f s\n", Seconds(t0));
        return 0;
    }
    BigTable(perms, rep8);
    PassPollCostTable(perms, 5);
    PassPollCostTable(rep8, 3);
    if (port) {
        CompareTable({"8 letters, count 8 (40,320)", u"ABCDEFGH", 8, false}, 1000000);
        CompareTable({"9 letters, count 9 (362,880)", u"ABCDEFGHI", 9, false}, 100000);
    }
    std::printf("\ntotal %.1f s\n", Seconds(t0));
    return 0;
}
