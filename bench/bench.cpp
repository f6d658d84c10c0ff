// Timing and memory figures of the engine's operations on large lists, and the
// same operations on a plain std::vector<std::u16string> port on sizes the
// port can finish. Prints tables; asserts nothing.
//
//   narabio_bench          default run (about a minute)
//   narabio_bench --big    also generates 10^9 entries (needs about 8 GB)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "control/CommandTable.h"
#include "engine/Engine.h"
#include "tests/support/ReferenceEngine.h"
#include "tests/support/ScriptedWindow.h"

namespace {

using namespace narabio;
using narabio::testing::ScriptedWindow;
using Clock = std::chrono::steady_clock;

// A window that never interrupts, has memory to spare and keeps no log.
ScriptedWindow QuietWindow(std::u16string_view letter, int count) {
    ScriptedWindow w(letter, count);
    w.recordLog = false;
    // As the real window: the latch is looked at every 1024th poll.
    w.quiet = 1023;
    return w;
}

// ---- memory figures (Linux: /proc/self/status) ----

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

double RssMB() { return StatusKiB("VmRSS:") / 1024.0; }

struct Figure {
    double seconds = -1;  // < 0: not run
    double peakMB = -1;
    std::size_t entries = 0;
};

Figure Measure(const std::function<std::size_t()>& work) {
    gPeakResettable = ResetPeak();
    const auto t0 = Clock::now();
    Figure f;
    f.entries = work();
    f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    f.peakMB = PeakMB();
    return f;
}

// ---- what is timed ----

// The list an operation is timed on, made from the generated one.
enum class Input { Generated, Reversed, Circular };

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

struct Config {
    const char* label;
    std::u16string letter;
    int count;
    bool rep;
};

EntryList Reversed(const EntryList& list) {
    std::vector<EntryWord> words(list.words().rbegin(), list.words().rend());
    return EntryList(list.alphabetPtr(), std::move(words));
}

reference::List Reversed(const reference::List& list) { return {list.rbegin(), list.rend()}; }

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
        if ((run.op == Operation::NoMatch && static_cast<int>(c.letter.size()) != c.count) ||
            (run.input == Input::Reversed && e.PList.size() > maxDescending)) {
            figs.push_back({});
            continue;
        }
        decltype(e.PList) input;
        if (run.input == Input::Reversed) {
            input = Reversed(e.PList);
        } else if (run.input == Input::Circular) {
            input = e.PList;
            e.MakeCircular(input);
        } else if (!IsGeneration(run.op)) {
            input = e.PList;
        }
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

std::string Seconds(const Figure& f) { return Shown(f.seconds >= 0, "%.3f", f.seconds); }

std::string Millis(const Figure& f) { return Shown(f.seconds >= 0, "%.2f", f.seconds * 1000); }

std::string MB(const Figure& f) { return Shown(f.seconds >= 0, "%.0f", f.peakMB); }

std::string Ratio(const Figure& engine, const Figure& port) {
    return Shown(engine.seconds >= 0 && port.seconds > 0, "%.4f", engine.seconds / port.seconds);
}

std::string Count(std::size_t n) {
    const std::u16string g = GroupedNumber(n);
    return std::string(g.begin(), g.end());
}

void BigTable(const Config& a, const Config& b) {
    const double before = RssMB();
    const auto fa = RunAll<Engine>(a, SIZE_MAX);
    const auto fb = RunAll<Engine>(b, SIZE_MAX);
    const std::vector<Run> runs = Runs(a.rep);
    std::printf("\nEngine on large lists (seconds; peak resident MB during the phase%s)\n",
                gPeakResettable ? "" : ", process peak: the system keeps no per-phase peak");
    std::printf("%-34s | %28s | %28s\n", "", a.label, b.label);
    std::printf("%-34s | %9s %8s %9s | %9s %8s %9s\n", "operation", "seconds", "peak MB", "result",
                "seconds", "peak MB", "result");
    std::printf("%s\n", std::string(96, '-').c_str());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::printf("%-34s | %9s %8s %9s | %9s %8s %9s\n", runs[i].name, Seconds(fa[i]).c_str(),
                    MB(fa[i]).c_str(), fa[i].seconds < 0 ? "-" : Count(fa[i].entries).c_str(),
                    Seconds(fb[i]).c_str(), MB(fb[i]).c_str(),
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

int main(int argc, char** argv) {
    bool big = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--big") == 0) {
            big = true;
        } else {
            std::fprintf(stderr, "usage: %s [--big]\n", argv[0]);
            return 2;
        }
    }
    const auto t0 = Clock::now();
    std::printf("narabio engine benchmark (entry word %zu bytes)\n", sizeof(EntryWord));

    BigTable({"10 letters, count 10 (3,628,800)", u"ABCDEFGHIJ", 10, false},
             {"10 letters, count 8, rep (10^8)", u"ABCDEFGHIJ", 8, true});

    CompareTable({"8 letters, count 8 (40,320)", u"ABCDEFGH", 8, false}, 1000000);
    CompareTable({"9 letters, count 9 (362,880)", u"ABCDEFGHI", 9, false}, 100000);

    if (big) {
        std::printf("\nGeneration of 10^9 entries (10 letters, count 9, with repetition)\n");
        ScriptedWindow w = QuietWindow(u"ABCDEFGHIJ", 9);
        Engine e(w);
        const Figure f = Measure([&] {
            e.MakePermutations(true);
            return e.PList.size();
        });
        std::printf("  entries %s, %.2f s, peak %.0f MB (targets: under 15 s and 8.5 GB)\n",
                    Count(f.entries).c_str(), f.seconds, f.peakMB);
    }
    std::printf("\ntotal %.1f s\n", std::chrono::duration<double>(Clock::now() - t0).count());
    return 0;
}
