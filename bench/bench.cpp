// Timing and memory figures of the engine's operations on large lists, and the
// same operations on a plain std::vector<std::u16string> port on sizes the
// port can finish. Prints tables; asserts nothing.
//
//   narabio_bench          default run (a few minutes)
//   narabio_bench --big    also generates 10^9 entries (needs about 8 GB)
//   narabio_bench --latency  time from F1 to the question in every operation
//                          (3,628,800 and 10^8 entries; about two minutes)

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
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
    bool readF1Latch() override {
        ++reads;
        return false;
    }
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

    // Reads of the F1 latch so far.
    std::uint64_t reads = 0;

  private:
    std::u16string source_;
    int count_;
};

// A window on which F1 goes down at a given time. It keeps the longest time
// between two reads of the latch and the time of the question, which it
// answers with OK.
class LatencyWindow : public NullWindow {
  public:
    using NullWindow::NullWindow;

    Clock::time_point pressAt = Clock::time_point::max();
    Clock::time_point lastRead;
    Clock::time_point askedAt;
    bool asked = false;
    double longestGap = 0;  // seconds

    // Starts a run at t: the first gap counts from there.
    void start(Clock::time_point t, Clock::time_point press) {
        lastRead = t;
        pressAt = press;
        asked = false;
        longestGap = 0;
    }
    bool readF1Latch() override {
        ++reads;
        const Clock::time_point now = Clock::now();
        longestGap = std::max(longestGap, std::chrono::duration<double>(now - lastRead).count());
        lastRead = now;
        if (now < pressAt) return false;
        pressAt = Clock::time_point::max();
        return true;
    }
    bool askWarning(std::u16string_view) override {
        askedAt = Clock::now();
        asked = true;
        return true;
    }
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
    SortAfterCircular,
    Single,
    SingleAfterCircular,
};

const Op kOps[] = {Op::Generate, Op::Combination,        Op::Circular,       Op::Necklace,
                   Op::Mask,     Op::AllLetters,         Op::NoMatch,        Op::Adjacent,
                   Op::Apart,    Op::SortAscending,      Op::SortDescending, Op::SortAfterCircular,
                   Op::Single,   Op::SingleAfterCircular};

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
        case Op::SortAfterCircular:
            return "sort (circular list)";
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

bool Applies(Op op, const Config& c) {
    return op != Op::NoMatch || static_cast<int>(c.letter.size()) == c.count;
}

// The list an operation starts from, made from the generated list.
EntryList InputFor(Engine& e, Op op) {
    switch (op) {
        case Op::Generate:
            return {};
        case Op::SortDescending: {
            std::vector<EntryWord> words(e.PList.words().rbegin(), e.PList.words().rend());
            return EntryList(e.PList.alphabetPtr(), std::move(words));
        }
        case Op::SortAfterCircular:
        case Op::SingleAfterCircular: {
            EntryList input = e.PList;
            e.MakeCircular(input);
            return input;
        }
        default:
            return e.PList;
    }
}

// Runs one operation on the engine (generation into an empty PList).
bool RunOnEngine(Engine& e, Op op, EntryList& input, bool rep) {
    switch (op) {
        case Op::Generate:
            return e.MakePermutations(rep);
        case Op::Combination:
            return e.MakeCombination(input);
        case Op::Circular:
            return e.MakeCircular(input);
        case Op::Necklace:
            return e.MakeNecklace(input);
        case Op::Mask:
            return e.MaskLetters(input);
        case Op::AllLetters:
            return e.FilterAllLetters(input);
        case Op::NoMatch:
            return e.FilterNoMatch(input);
        case Op::Adjacent:
            return e.FilterAdjacent(input);
        case Op::Apart:
            return e.FilterApart(input);
        case Op::SortAscending:
        case Op::SortDescending:
        case Op::SortAfterCircular:
            return e.SortOrSingle(input, true);
        case Op::Single:
        case Op::SingleAfterCircular:
            return e.SortOrSingle(input, false);
    }
    return false;
}

// Runs every operation on the engine, each on a fresh copy of the generated
// list (a copy shares storage until the operation writes).
std::vector<Figure> RunEngine(const Config& c) {
    NullWindow w(c.letter, c.count);
    Engine e(w);
    std::vector<Figure> figs;
    for (Op op : kOps) {
        if (!Applies(op, c)) {
            figs.push_back({});
            continue;
        }
        EntryList input = InputFor(e, op);
        figs.push_back(Measure([&]() -> std::size_t {
            RunOnEngine(e, op, input, c.rep);
            return op == Op::Generate ? e.PList.size() : input.size();
        }));
        input.clear();
    }
    return figs;
}

// The same on the plain port; the quadratic sorts of a descending and of a
// circular list are run only up to maxDescending entries.
std::vector<Figure> RunPort(const Config& c, std::size_t maxDescending) {
    NullWindow w(c.letter, c.count);
    reference::ReferenceEngine r(w);
    std::vector<Figure> figs;
    for (Op op : kOps) {
        if ((op == Op::NoMatch && static_cast<int>(c.letter.size()) != c.count) ||
            ((op == Op::SortDescending || op == Op::SortAfterCircular) &&
             r.PList.size() > maxDescending)) {
            figs.push_back({});
            continue;
        }
        reference::List input;
        if (op == Op::SortDescending) {
            input.assign(r.PList.rbegin(), r.PList.rend());
        } else if (op == Op::SortAfterCircular || op == Op::SingleAfterCircular) {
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
                case Op::SortAfterCircular:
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

// Operations that go on working after their entry loop: the extra polls are
// made there (comparing, sorting, hashing). The others have no later pass.
const Op kLaterPassOps[] = {
    Op::Combination,        Op::Circular,       Op::Necklace,          Op::Mask,
    Op::SortAscending,      Op::SortDescending, Op::SortAfterCircular, Op::Single,
    Op::SingleAfterCircular};

// A window that looks at a clock at every read of the latch, as the
// program's window does to pump its events now and then.
class ClockWindow : public NullWindow {
  public:
    using NullWindow::NullWindow;
    bool readF1Latch() override {
        const Clock::time_point now = Clock::now();
        if (now - last_ >= std::chrono::milliseconds(25)) last_ = now;
        return false;
    }

  private:
    Clock::time_point last_;
};

// Nanoseconds that one read of the latch takes on that window, with the
// quiet-poll question that follows a clear read: every poll of a later pass
// reads (it stands for more entries than the quiet polls cover).
double ReadNanoseconds() {
    ClockWindow clockWindow(u"", 1);
    WindowOps& w = clockWindow;
    constexpr int kReads = 10000000;
    std::uint32_t quiet = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < kReads; ++i) {
        if (!w.readF1Latch()) quiet += w.quietPolls();
    }
    const double ns = std::chrono::duration<double>(Clock::now() - t0).count() * 1e9 / kReads;
    return quiet == 0 ? -1 : ns;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What the polls of the later passes cost. Each operation runs with and
// without them (processor time of the engine's thread, fastest of a few
// alternating rounds; the spread of the rounds without them shows the noise
// of the machine), and the polls are counted: their count times the cost of
// one read gives the cost without the noise.
void PassPollCostTable(const Config& c, int rounds, double readNs) {
    NullWindow w(c.letter, c.count);
    Engine e(w);
    e.MakePermutations(c.rep);
    std::printf("\nCost of the polls in the later passes: %s\n", c.label);
    std::printf("(milliseconds of processor time, fastest of %d rounds; one read %.1f ns)\n",
                rounds, readNs);
    std::printf("%-30s | %9s %9s %7s %7s | %11s %9s\n", "operation", "with", "without", "timed",
                "noise", "extra polls", "estimate");
    std::printf("%s\n", std::string(94, '-').c_str());
    double worst = 0;
    for (Op op : kLaterPassOps) {
        const EntryList prepared = InputFor(e, op);
        double best[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
        double slowestWithout = 0;
        std::uint64_t reads[2] = {0, 0};
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < 2; ++k) {
                const bool on = (k + r) % 2 == 0;
                EntryList input = prepared;
                e.setPassPolls(on);
                w.reads = 0;
                const double t0 = ThreadSeconds();
                RunOnEngine(e, op, input, c.rep);
                const double t = ThreadSeconds() - t0;
                best[on] = std::min(best[on], t);
                if (!on) slowestWithout = std::max(slowestWithout, t);
                reads[on] = w.reads;
            }
        }
        e.setPassPolls(true);
        const std::uint64_t extra = reads[1] - reads[0];
        const double timed = (best[1] - best[0]) / best[0] * 100;
        const double noise = (slowestWithout - best[0]) / best[0] * 100;
        const double estimate = static_cast<double>(extra) * readNs * 1e-9 / best[0] * 100;
        worst = std::max(worst, estimate);
        std::printf("%-30s | %9.1f %9.1f %6.2f%% %6.2f%% | %11s %8.3f%%\n", Name(op),
                    best[1] * 1000, best[0] * 1000, timed, noise, Count(extra).c_str(), estimate);
    }
    std::printf(
        "extra polls: one per %zu entries of a later pass, and one a millisecond while the\n"
        "large buffers are freed at the end; estimate: extra polls x one read. Largest\n"
        "estimate %.3f %% (target: at most 3 %%)\n",
        kPassBlock, worst);
}

struct Latency {
    double runMs = 0;
    double gapMs = 0;         // longest time between two reads, the start included
    double tailMs = 0;        // from the last read to the end of the operation
    double gapWithoutMs = 0;  // the same without the polls of the later passes
    double worstMs = -1;      // longest time from a press to the question; < 0: never asked
    int presses = 0;
    int answered = 0;
    bool intact = true;  // every OK left the list as it was and the run returned false
};

// Time from F1 to the question in one operation: a run without a press gives
// the longest stretch without a read; then F1 goes down at several points of
// the run and OK is answered.
Latency MeasureLatency(const Config& c, Op op, Engine& e, LatencyWindow& w,
                       const EntryList& prepared) {
    struct Run {
        bool done;
        bool same;  // the list is as it was
        Clock::time_point start;
        Clock::time_point end;
    };
    // F1 goes down pressAfter into the run; never when it is negative.
    auto run = [&](Clock::duration pressAfter) {
        EntryList input = prepared;
        if (op == Op::Generate) e.PList.clear();
        Run r{};
        r.start = Clock::now();
        w.start(r.start, pressAfter < Clock::duration::zero() ? Clock::time_point::max()
                                                              : r.start + pressAfter);
        r.done = RunOnEngine(e, op, input, c.rep);
        r.end = Clock::now();
        w.pressAt = Clock::time_point::max();  // a press after the run is not kept
        r.same = op == Op::Generate || input.sharesStorageWith(prepared) ||
                 std::ranges::equal(input.words(), prepared.words());
        return r;
    };
    auto ms = [](Clock::duration d) { return std::chrono::duration<double>(d).count() * 1000; };
    const Clock::duration never(-1);

    Latency l;
    e.setPassPolls(false);
    const Run without = run(never);
    l.gapWithoutMs = std::max(w.longestGap * 1000, ms(without.end - w.lastRead));
    e.setPassPolls(true);
    const Run plain = run(never);
    const Clock::duration length = plain.end - plain.start;
    l.runMs = ms(length);
    l.gapMs = w.longestGap * 1000;
    l.tailMs = ms(plain.end - w.lastRead);
    for (double f : {0.05, 0.25, 0.5, 0.75, 0.95}) {
        const auto after = std::chrono::duration_cast<Clock::duration>(length * f);
        const Run pressed = run(after);
        // This run may be quicker than the one measured: a press after its end
        // is no press during the operation.
        if (pressed.start + after >= pressed.end) continue;
        ++l.presses;
        if (!w.asked) continue;  // after the last read: the next command would ask
        ++l.answered;
        l.worstMs = std::max(l.worstMs, ms(w.askedAt - (pressed.start + after)));
        l.intact = l.intact && !pressed.done && pressed.same;
    }
    return l;
}

void LatencyTable(const Config& c) {
    LatencyWindow w(c.letter, c.count);
    Engine e(w);
    e.MakePermutations(c.rep);
    std::printf("\nTime from F1 to the question: %s (milliseconds)\n", c.label);
    std::printf("%-30s | %8s | %8s %8s | %8s | %14s %7s\n", "operation", "run", "max gap", "tail",
                "gap w/o", "press->ask max", "OK ok");
    std::printf("%s\n", std::string(98, '-').c_str());
    double worst = 0;
    for (Op op : kOps) {
        if (!Applies(op, c)) continue;
        const EntryList prepared = InputFor(e, op);
        const EntryList generated = e.PList;
        const Latency l = MeasureLatency(c, op, e, w, prepared);
        e.PList = generated;
        worst = std::max({worst, l.gapMs, l.worstMs});
        char asked[32];
        std::snprintf(asked, sizeof asked, "%.2f (%d/%d)", l.worstMs, l.answered, l.presses);
        std::printf("%-30s | %8.1f | %8.2f %8.2f | %8.1f | %14s %7s\n", Name(op), l.runMs, l.gapMs,
                    l.tailMs, l.gapWithoutMs, asked, l.intact ? "yes" : "NO");
    }
    std::printf(
        "max gap: longest time without a read of the F1 latch (the window adds its event\n"
        "interval, 25 ms, on top); tail: after the last read, where a press waits for the\n"
        "next command; gap w/o: the same run without the polls of the later passes;\n"
        "press->ask: F1 at 5, 25, 50, 75 and 95 %% of the run, answered OK (answered/pressed);\n"
        "OK ok: each OK returned false and left the list as it was. Largest: %.2f ms\n",
        worst);
}

}  // namespace

int main(int argc, char** argv) {
    bool big = false;
    bool latency = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--big") == 0) {
            big = true;
        } else if (std::strcmp(argv[i], "--latency") == 0) {
            latency = true;
        } else {
            std::fprintf(stderr, "usage: %s [--big] [--latency]\n", argv[0]);
            return 2;
        }
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const auto t0 = Clock::now();
    std::printf("narabio engine benchmark (entry word %zu bytes)\n", sizeof(EntryWord));

    const Config perms{"10 letters, count 10 (3,628,800)", u"ABCDEFGHIJ", 10, false};
    const Config rep8{"10 letters, count 8, rep (10^8)", u"ABCDEFGHIJ", 8, true};
    if (latency) {
        LatencyTable(perms);
        LatencyTable(rep8);
        std::printf("\ntotal %.1f s\n", std::chrono::duration<double>(Clock::now() - t0).count());
        return 0;
    }

    BigTable(perms, rep8);
    const double readNs = ReadNanoseconds();
    PassPollCostTable(perms, 5, readNs);
    PassPollCostTable(rep8, 3, readNs);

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
