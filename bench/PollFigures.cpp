// What the F1 polls cost and how soon F1 is answered: the polls of the passes
// after an operation's entry loop (sorting, hashing, comparing) against the
// same runs without them, and the time from a press of F1 to the question in
// every operation.

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "bench/Bench.h"
#include "engine/Parallel.h"
#include "engine/PassPoll.h"

namespace narabio::bench {
namespace {

struct Run {
    const char* name;
    Operation op;
    Input input = Input::Generated;
};

// clang-format off
const Run kRuns[] = {
    {"generation",                   Operation::Permutations},
    {"combination",                  Operation::Combination},
    {"circular",                     Operation::Circular},
    {"necklace",                     Operation::Necklace},
    {"masking",                      Operation::Mask},
    {"filter all letters",           Operation::AllLetters},
    {"filter no match",              Operation::NoMatch},
    {"filter adjacent",              Operation::Adjacent},
    {"filter apart",                 Operation::Apart},
    {"sort (ascending input)",       Operation::Sort,   Input::Generated},
    {"sort (descending input)",      Operation::Sort,   Input::Reversed},
    {"sort (circular list)",         Operation::Sort,   Input::Circular},
    {"single-ising",                 Operation::Single, Input::Generated},
    {"single-ising (circular list)", Operation::Single, Input::Circular},
};
// clang-format on

// The generation of the configuration or the operation itself.
bool RunOn(Engine& e, const Run& run, EntryList& input, const Config& c) {
    if (IsGeneration(run.op)) return e.MakePermutations(c.rep);
    return RunOperation(e, input, run.op);
}

// Operations that go on working after their entry loop: the extra polls are
// made there (comparing, sorting, hashing). The filters have no later pass.
bool HasLaterPass(const Run& run) {
    return !IsGeneration(run.op) && run.op != Operation::AllLetters &&
           run.op != Operation::NoMatch && run.op != Operation::Adjacent &&
           run.op != Operation::Apart;
}

// A window that looks at a clock at every read of the latch, as the
// program's window does to pump its events now and then.
class ClockWindow : public ScriptedWindow {
  public:
    ClockWindow() { recordLog = false; }
    bool readF1Latch() override {
        const Clock::time_point now = Clock::now();
        if (now - last_ >= std::chrono::milliseconds(10)) last_ = now;
        return false;
    }
    std::uint32_t quietPolls() override { return 1023; }

  private:
    Clock::time_point last_;
};

// A window on which F1 goes down at a given time. It keeps the longest time
// between two reads of the latch and the time of the question, which it
// answers with OK.
class LatencyWindow : public ScriptedWindow {
  public:
    LatencyWindow(std::u16string_view letter, int count) : ScriptedWindow(letter, count) {
        recordLog = false;
        quiet = 1023;
    }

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
        ++polls;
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

// Nanoseconds that one read of the latch takes on that window, with the
// quiet-poll question that follows a clear read: every poll of a later pass
// reads (it stands for more entries than the quiet polls cover).
double ReadNanoseconds() {
    ClockWindow clockWindow;
    WindowOps& w = clockWindow;
    constexpr int kReads = 10000000;
    std::uint32_t quiet = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < kReads; ++i) {
        if (!w.readF1Latch()) quiet += w.quietPolls();
    }
    const double ns = Seconds(t0) * 1e9 / kReads;
    return quiet == 0 ? -1 : ns;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Sets the engine's workers for the life of the object.
class WorkersFor {
  public:
    explicit WorkersFor(int workers) : before_(parallel::Workers()) {
        parallel::SetWorkers(workers);
    }
    ~WorkersFor() { parallel::SetWorkers(before_); }
    WorkersFor(const WorkersFor&) = delete;
    WorkersFor& operator=(const WorkersFor&) = delete;

  private:
    int before_;
};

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
Latency MeasureLatency(const Config& c, const Run& op, Engine& e, LatencyWindow& w,
                       const EntryList& prepared) {
    struct Outcome {
        bool done;
        bool same;  // the list is as it was
        Clock::time_point start;
        Clock::time_point end;
    };
    // F1 goes down pressAfter into the run; never when it is negative.
    auto run = [&](Clock::duration pressAfter) {
        EntryList input = prepared;
        if (IsGeneration(op.op)) e.PList.clear();
        Outcome r{};
        r.start = Clock::now();
        w.start(r.start, pressAfter < Clock::duration::zero() ? Clock::time_point::max()
                                                              : r.start + pressAfter);
        r.done = RunOn(e, op, input, c);
        r.end = Clock::now();
        w.pressAt = Clock::time_point::max();  // a press after the run is not kept
        r.same = IsGeneration(op.op) || input.sharesStorageWith(prepared) ||
                 std::ranges::equal(input.words(), prepared.words());
        return r;
    };
    auto ms = [](Clock::duration d) { return std::chrono::duration<double>(d).count() * 1000; };
    const Clock::duration never(-1);

    Latency l;
    e.setPassPolls(false);
    const Outcome without = run(never);
    l.gapWithoutMs = std::max(w.longestGap * 1000, ms(without.end - w.lastRead));
    e.setPassPolls(true);
    const Outcome plain = run(never);
    const Clock::duration length = plain.end - plain.start;
    l.runMs = ms(length);
    l.gapMs = w.longestGap * 1000;
    l.tailMs = ms(plain.end - w.lastRead);
    for (double f : {0.05, 0.25, 0.5, 0.75, 0.95}) {
        const auto after = std::chrono::duration_cast<Clock::duration>(length * f);
        const Outcome pressed = run(after);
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

void LatencyTableOn(const Config& c, int workers) {
    const WorkersFor path(workers);
    LatencyWindow w(c.letter, c.count);
    Engine e(w);
    e.MakePermutations(c.rep);
    const EntryList generated = e.PList;
    std::printf("\nTime from F1 to the question: %s, %s (milliseconds)\n", c.label,
                workers == 1 ? "one thread" : "all cores");
    std::printf("%-30s | %8s | %8s %8s | %8s | %14s %7s\n", "operation", "run", "max gap", "tail",
                "gap w/o", "press->ask max", "OK ok");
    std::printf("%s\n", std::string(98, '-').c_str());
    double worst = 0;
    for (const Run& op : kRuns) {
        if (!Applies(op.op, c)) continue;
        const EntryList prepared =
            IsGeneration(op.op) ? EntryList() : MakeInput(e, generated, op.input);
        const Latency l = MeasureLatency(c, op, e, w, prepared);
        e.PList = generated;
        worst = std::max({worst, l.gapMs, l.worstMs});
        char asked[32];
        std::snprintf(asked, sizeof asked, "%.2f (%d/%d)", l.worstMs, l.answered, l.presses);
        std::printf("%-30s | %8.1f | %8.2f %8.2f | %8.1f | %14s %7s\n", op.name, l.runMs, l.gapMs,
                    l.tailMs, l.gapWithoutMs, asked, l.intact ? "yes" : "NO");
    }
    std::printf(
        "max gap: longest time without a read of the F1 latch (the window adds its event\n"
        "interval, 10 ms, on top); tail: after the last read, where a press waits for the\n"
        "next command; gap w/o: the same run without the polls of the later passes;\n"
        "press->ask: F1 at 5, 25, 50, 75 and 95 %% of the run, answered OK (answered/pressed);\n"
        "OK ok: each OK returned false and left the list as it was. Largest: %.2f ms\n",
        worst);
}

}  // namespace

// What the polls of the later passes cost. They are polls of the one-thread
// path (the workers' runs are polled by the calling thread at its interval),
// so the operations run on one thread, each with and without them (processor
// time of the engine's thread, fastest of a few alternating rounds; the
// spread of the rounds without them shows the noise of the machine), and the
// polls are counted: their count times the cost of one read gives the cost
// without the noise.
void PassPollCostTable(const Config& c, int rounds) {
    static const double readNs = ReadNanoseconds();
    const WorkersFor oneThread(1);
    ScriptedWindow w = QuietWindow(c.letter, c.count);
    Engine e(w);
    e.MakePermutations(c.rep);
    const EntryList generated = e.PList;
    std::printf("\nCost of the polls in the later passes: %s, one thread\n", c.label);
    std::printf("(milliseconds of processor time, fastest of %d rounds; one read %.1f ns)\n",
                rounds, readNs);
    std::printf("%-30s | %9s %9s %7s %7s | %11s %9s\n", "operation", "with", "without", "timed",
                "noise", "extra polls", "estimate");
    std::printf("%s\n", std::string(94, '-').c_str());
    double worst = 0;
    for (const Run& op : kRuns) {
        if (!HasLaterPass(op)) continue;
        const EntryList prepared = MakeInput(e, generated, op.input);
        double best[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
        double slowestWithout = 0;
        std::int64_t reads[2] = {0, 0};
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < 2; ++k) {
                const bool on = (k + r) % 2 == 0;
                EntryList input = prepared;
                e.setPassPolls(on);
                w.polls = 0;
                const double t0 = ThreadSeconds();
                RunOn(e, op, input, c);
                const double t = ThreadSeconds() - t0;
                best[on] = std::min(best[on], t);
                if (!on) slowestWithout = std::max(slowestWithout, t);
                reads[on] = w.polls;
            }
        }
        e.setPassPolls(true);
        const std::int64_t extra = reads[1] - reads[0];
        const double timed = (best[1] - best[0]) / best[0] * 100;
        const double noise = (slowestWithout - best[0]) / best[0] * 100;
        const double estimate = static_cast<double>(extra) * readNs * 1e-9 / best[0] * 100;
        worst = std::max(worst, estimate);
        std::printf("%-30s | %9.1f %9.1f %6.2f%% %6.2f%% | %11s %8.3f%%\n", op.name, best[1] * 1000,
                    best[0] * 1000, timed, noise,
                    Count(static_cast<std::size_t>(std::max<std::int64_t>(extra, 0))).c_str(),
                    estimate);
    }
    std::printf(
        "extra polls: one per %zu entries of a later pass, and one a millisecond while the\n"
        "large buffers are freed at the end; estimate: extra polls x one read. Largest\n"
        "estimate %.3f %% (target: at most 3 %%)\n",
        kPassBlock, worst);
}

void LatencyTable(const Config& c) {
    LatencyTableOn(c, parallel::Workers());
    LatencyTableOn(c, 1);
}

}  // namespace narabio::bench
