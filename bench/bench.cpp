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

#include "ReferenceEngine.h"
#include "engine/Engine.h"

namespace {

using namespace narabio;
using Clock = std::chrono::steady_clock;

// A window that never interrupts and has memory to spare.
class NullWindow : public WindowOps {
  public:
    NullWindow(std::u16string source, int count) : source_(std::move(source)), count_(count) {}
    void setProgressMax(int) override {}
    void setProgressPosition(int) override {}
    void setStepLabel(std::u16string_view) override {}
    void setF1HintVisible(bool) override {}
    void setBusyCursor(bool) override {}
    void processPendingMessages() override {}
    bool readF1Latch() override { return false; }
    // As the real window: the latch is looked at every 1024th poll.
    std::uint32_t quietPolls() override { return 1023; }
    void beep() override {}
    bool askWarning(std::u16string_view) override { return false; }
    void showWarning(std::u16string_view text) override {
        std::printf("  (warning shown: %zu code units)\n", text.size());
    }
    std::u16string sourceText() override { return source_; }
    void setSourceText(std::u16string_view text) override { source_ = text; }
    bool countButtonDown(int i) override { return i == count_; }
    void setPMEnabled(bool) override {}
    void setPM2Enabled(bool) override {}
    void clearResults() override {}
    std::uint64_t availableMemory() override { return std::numeric_limits<std::uint64_t>::max(); }

  private:
    std::u16string source_;
    int count_;
};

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

// ---- the operations, by name, on both implementations ----

enum class Op {
    Generate,
    Combination,
    Circular,
    Necklace,
    Mask,
    AllLetters,
    NoMatch,
    Adjacent,
    Apart,
    SortAscending,
    SortDescending,
    Single,
    SingleAfterCircular,
};

const Op kOps[] = {
    Op::Generate,       Op::Combination, Op::Circular,           Op::Necklace, Op::Mask,
    Op::AllLetters,     Op::NoMatch,     Op::Adjacent,           Op::Apart,    Op::SortAscending,
    Op::SortDescending, Op::Single,      Op::SingleAfterCircular};

const char* Name(Op op) {
    switch (op) {
        case Op::Generate:
            return "generation";
        case Op::Combination:
            return "combination";
        case Op::Circular:
            return "circular";
        case Op::Necklace:
            return "necklace";
        case Op::Mask:
            return "masking";
        case Op::AllLetters:
            return "filter all letters";
        case Op::NoMatch:
            return "filter no match";
        case Op::Adjacent:
            return "filter adjacent";
        case Op::Apart:
            return "filter apart";
        case Op::SortAscending:
            return "sort (ascending input)";
        case Op::SortDescending:
            return "sort (descending input)";
        case Op::Single:
            return "single-ising";
        case Op::SingleAfterCircular:
            return "single-ising (circular list)";
    }
    return "?";
}

struct Config {
    const char* label;
    std::u16string letter;
    int count;
    bool rep;
};

// Runs every operation on the engine, each on a fresh copy of the generated
// list (a copy shares storage until the operation writes).
std::vector<Figure> RunEngine(const Config& c) {
    NullWindow w(c.letter, c.count);
    Engine e(w);
    std::vector<Figure> figs;
    for (Op op : kOps) {
        if (op == Op::NoMatch && static_cast<int>(c.letter.size()) != c.count) {
            figs.push_back({});
            continue;
        }
        EntryList input;
        if (op == Op::SortDescending) {
            std::vector<EntryWord> words(e.PList.words().rbegin(), e.PList.words().rend());
            input = EntryList(e.PList.alphabetPtr(), std::move(words));
        } else if (op == Op::SingleAfterCircular) {
            input = e.PList;
            e.MakeCircular(input);
        } else if (op != Op::Generate) {
            input = e.PList;
        }
        figs.push_back(Measure([&]() -> std::size_t {
            switch (op) {
                case Op::Generate:
                    e.MakePermutations(c.rep);
                    return e.PList.size();
                case Op::Combination:
                    e.MakeCombination(input);
                    break;
                case Op::Circular:
                    e.MakeCircular(input);
                    break;
                case Op::Necklace:
                    e.MakeNecklace(input);
                    break;
                case Op::Mask:
                    e.MaskLetters(input);
                    break;
                case Op::AllLetters:
                    e.FilterAllLetters(input);
                    break;
                case Op::NoMatch:
                    e.FilterNoMatch(input);
                    break;
                case Op::Adjacent:
                    e.FilterAdjacent(input);
                    break;
                case Op::Apart:
                    e.FilterApart(input);
                    break;
                case Op::SortAscending:
                case Op::SortDescending:
                    e.SortOrSingle(input, true);
                    break;
                case Op::Single:
                case Op::SingleAfterCircular:
                    e.SortOrSingle(input, false);
                    break;
            }
            return input.size();
        }));
        input.clear();
    }
    return figs;
}

// The same on the plain port; the quadratic sort of a descending list is run
// only up to maxDescending entries.
std::vector<Figure> RunPort(const Config& c, std::size_t maxDescending) {
    NullWindow w(c.letter, c.count);
    reference::ReferenceEngine r(w);
    std::vector<Figure> figs;
    for (Op op : kOps) {
        if ((op == Op::NoMatch && static_cast<int>(c.letter.size()) != c.count) ||
            (op == Op::SortDescending && r.PList.size() > maxDescending)) {
            figs.push_back({});
            continue;
        }
        reference::List input;
        if (op == Op::SortDescending) {
            input.assign(r.PList.rbegin(), r.PList.rend());
        } else if (op == Op::SingleAfterCircular) {
            input = r.PList;
            r.MakeCircular(input);
        } else if (op != Op::Generate) {
            input = r.PList;
        }
        figs.push_back(Measure([&]() -> std::size_t {
            switch (op) {
                case Op::Generate:
                    r.MakePermutations(c.rep);
                    return r.PList.size();
                case Op::Combination:
                    r.MakeCombination(input);
                    break;
                case Op::Circular:
                    r.MakeCircular(input);
                    break;
                case Op::Necklace:
                    r.MakeNecklace(input);
                    break;
                case Op::Mask:
                    r.MaskLetters(input);
                    break;
                case Op::AllLetters:
                    r.FilterAllLetters(input);
                    break;
                case Op::NoMatch:
                    r.FilterNoMatch(input);
                    break;
                case Op::Adjacent:
                    r.FilterAdjacent(input);
                    break;
                case Op::Apart:
                    r.FilterApart(input);
                    break;
                case Op::SortAscending:
                case Op::SortDescending:
                    r.SortOrSingle(input, true);
                    break;
                case Op::Single:
                case Op::SingleAfterCircular:
                    r.SortOrSingle(input, false);
                    break;
            }
            return input.size();
        }));
    }
    return figs;
}

std::string Seconds(const Figure& f) {
    if (f.seconds < 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", f.seconds);
    return buf;
}

std::string Millis(const Figure& f) {
    if (f.seconds < 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", f.seconds * 1000);
    return buf;
}

std::string MB(const Figure& f) {
    if (f.seconds < 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", f.peakMB);
    return buf;
}

std::string Ratio(const Figure& engine, const Figure& port) {
    if (engine.seconds < 0 || port.seconds <= 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", engine.seconds / port.seconds);
    return buf;
}

std::string Count(std::size_t n) {
    const std::u16string g = GroupedNumber(n);
    return std::string(g.begin(), g.end());
}

void BigTable(const Config& a, const Config& b) {
    const double before = RssMB();
    const auto fa = RunEngine(a);
    const auto fb = RunEngine(b);
    std::printf("\nEngine on large lists (seconds; peak resident MB during the phase%s)\n",
                gPeakResettable ? "" : ", process peak: the system keeps no per-phase peak");
    std::printf("%-30s | %28s | %28s\n", "", a.label, b.label);
    std::printf("%-30s | %9s %8s %9s | %9s %8s %9s\n", "operation", "seconds", "peak MB", "result",
                "seconds", "peak MB", "result");
    std::printf("%s\n", std::string(92, '-').c_str());
    for (std::size_t i = 0; i < std::size(kOps); ++i) {
        std::printf("%-30s | %9s %8s %9s | %9s %8s %9s\n", Name(kOps[i]), Seconds(fa[i]).c_str(),
                    MB(fa[i]).c_str(), fa[i].seconds < 0 ? "-" : Count(fa[i].entries).c_str(),
                    Seconds(fb[i]).c_str(), MB(fb[i]).c_str(),
                    fb[i].seconds < 0 ? "-" : Count(fb[i].entries).c_str());
    }
    std::printf("bytes per entry in the list: %zu (resident before the runs: %.0f MB)\n",
                sizeof(EntryWord), before);
}

void CompareTable(const Config& c, std::size_t maxDescending) {
    const auto fe = RunEngine(c);
    const auto fp = RunPort(c, maxDescending);
    std::printf("\nEngine against the plain port: %s (milliseconds)\n", c.label);
    std::printf("%-30s | %10s %10s %12s | %9s\n", "operation", "engine", "port", "engine/port",
                "port MB");
    std::printf("%s\n", std::string(80, '-').c_str());
    for (std::size_t i = 0; i < std::size(kOps); ++i) {
        std::printf("%-30s | %10s %10s %12s | %9s\n", Name(kOps[i]), Millis(fe[i]).c_str(),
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
        NullWindow w(u"ABCDEFGHIJ", 9);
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
