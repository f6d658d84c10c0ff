// Timing and memory figures of the engine's operations on large lists.
//
// The targets are printed as ratios to limits of this machine measured in the
// same run: filling fresh memory (just allocated, never touched) of the
// result's size on one core and on all cores, and a warm read-and-write pass
// over a list on all cores. Absolute times vary from run to run on a shared
// machine; every time here is the best of a few runs.
//
//   narabio_bench          targets on 10^8 entries and scaling (a few minutes)
//   narabio_bench --big    also generates 10^9 entries (needs about 17 GB free)
//   narabio_bench --port   also compares with a plain string-list port on small lists

#include <omp.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ReferenceEngine.h"
#include "engine/Engine.h"
#include "engine/Parallel.h"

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

double Seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

int gRepeat = 3;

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

class Limits {
  public:
    explicit Limits(int threads) : threads_(threads) {}
    int threads() const { return threads_; }

    // Best of a few fills of fresh memory of that many bytes.
    double freshAll(std::uint64_t bytes) { return fresh(bytes, threads_, freshAll_); }
    double freshOne(std::uint64_t bytes) { return fresh(bytes, 1, freshOne_); }
    // A read-and-write pass on all cores over memory already in use.
    double warmAll(std::uint64_t bytes) { return warm(bytes, threads_, true); }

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

std::string Count(std::size_t n) {
    const std::u16string g = GroupedNumber(n);
    return std::string(g.begin(), g.end());
}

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

enum class Step {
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
    SortShuffled,
    SinglePlain,
    SingleCircular,
};

struct StepInfo {
    Step step;
    const char* name;
    bool sortLike;  // sort or single-ising (target 10 instead of 4)
};

// clang-format off
const StepInfo kSteps[] = {
    {Step::Combination, "combination", false},
    {Step::Circular, "circular", false},
    {Step::Necklace, "necklace", false},
    {Step::Mask, "masking", false},
    {Step::AllLetters, "filter all letters", false},
    {Step::NoMatch, "filter no match (letter ABCDEFGH)", false},
    {Step::Adjacent, "filter adjacent", false},
    {Step::Apart, "filter apart", false},
    {Step::SortAscending, "sort (ascending input)", true},
    {Step::SortDescending, "sort (descending input)", true},
    {Step::SortShuffled, "sort (shuffled input)", true},
    {Step::SinglePlain, "single-ising (plain list)", true},
    {Step::SingleCircular, "single-ising (circular list)", true},
};
// clang-format on

// The lists on 10^8 entries that the steps start from.
struct Lists {
    EntryList plain;  // the generation, in ascending order
    EntryList descending;
    EntryList shuffled;
    EntryList circular;
};

EntryList Reordered(const EntryList& list, bool shuffle) {
    std::vector<EntryWord> w(list.words().begin(), list.words().end());
    if (shuffle) {
        std::mt19937_64 rng(12345);
        std::shuffle(w.begin(), w.end(), rng);
    } else {
        std::reverse(w.begin(), w.end());
    }
    return EntryList(list.alphabetPtr(), w);
}

// Runs one step on a fresh copy of its input (a copy shares storage until the
// step puts its result in place); returns the entries of the result.
std::size_t RunStep(Engine& e, const Lists& lists, Step step, EntryList& input) {
    switch (step) {
        case Step::Combination:
            e.MakeCombination(input);
            break;
        case Step::Circular:
            e.MakeCircular(input);
            break;
        case Step::Necklace:
            e.MakeNecklace(input);
            break;
        case Step::Mask:
            e.MaskLetters(input);
            break;
        case Step::AllLetters:
            e.FilterAllLetters(input);
            break;
        case Step::NoMatch: {
            // The filter compares with letter position by position, so the
            // source string must have as many letters as the entries.
            const std::u16string letter = e.letter;
            const int letterno = e.letterno;
            e.letter = u"ABCDEFGH";
            e.letterno = 8;
            e.FilterNoMatch(input);
            e.letter = letter;
            e.letterno = letterno;
            break;
        }
        case Step::Adjacent:
            e.FilterAdjacent(input);
            break;
        case Step::Apart:
            e.FilterApart(input);
            break;
        case Step::SortAscending:
        case Step::SortDescending:
        case Step::SortShuffled:
            e.SortOrSingle(input, true);
            break;
        case Step::SinglePlain:
        case Step::SingleCircular:
            e.SortOrSingle(input, false);
            break;
    }
    (void)lists;
    return input.size();
}

const EntryList& InputOf(const Lists& lists, Step step) {
    switch (step) {
        case Step::SortDescending:
            return lists.descending;
        case Step::SortShuffled:
            return lists.shuffled;
        case Step::SingleCircular:
            return lists.circular;
        default:
            return lists.plain;
    }
}

// Times a step; with a reference (given the entries of the step's result),
// that reference is timed in the same rounds.
Figure TimeStep(Engine& e, const Lists& lists, Step step, int repeat = gRepeat,
                const std::function<double(std::size_t)>& reference = {},
                double* referenceBest = nullptr) {
    EntryList input;
    auto setup = [&] { input = InputOf(lists, step); };
    auto work = [&] { return RunStep(e, lists, step, input); };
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
    NullWindow w(letter, count);
    Engine e(w);
    return Best([&] { e.PList.clear(); },
                [&] {
                    e.MakePermutations(rep);
                    return e.PList.size();
                },
                repeat, reference, referenceBest);
}

void Targets(Limits& limits, bool big) {
    const int all = limits.threads();
    std::vector<Row> rows;
    auto fill = [all](std::uint64_t bytes) { return bytes == 0 ? 0.0 : FreshFill(bytes / 8, all); };

    // One core, 3,628,800 entries.
    parallel::SetWorkers(1);
    const std::uint64_t smallBytes = PermutationCount(10, 10, false) * sizeof(EntryWord);
    std::vector<EntryWord> warm(smallBytes / 8, 1);
    double smallRef = 0;
    const Figure small = TimeGeneration(
        u"ABCDEFGHIJ", 10, false, gRepeat + 2, [&] { return WarmPass(warm, 1, false); }, &smallRef);
    parallel::SetWorkers(all);
    rows.push_back({"generation of 3,628,800 (one core)", small,
                    "1-core warm write of " + MBText(smallBytes), smallRef, 4, ""});

    // Every step on 10^8 entries.
    NullWindow w(u"ABCDEFGHIJ", 8);
    Engine e(w);
    e.MakePermutations(true);
    Lists lists;
    lists.plain = e.PList;
    lists.descending = Reordered(lists.plain, false);
    lists.shuffled = Reordered(lists.plain, true);
    lists.circular = lists.plain;
    e.MakeCircular(lists.circular);
    const std::uint64_t listBytes = lists.plain.size() * sizeof(EntryWord);

    double genRef = 0;
    const Figure gen = TimeGeneration(
        u"ABCDEFGHIJ", 8, true, gRepeat, [&] { return fill(listBytes); }, &genRef);
    rows.push_back({"generation of 10^8", gen, "all-core fresh fill of " + MBText(listBytes),
                    genRef, 2, "(not a target)"});
    for (const StepInfo& s : kSteps) {
        double ref = 0;
        const Figure f = TimeStep(
            e, lists, s.step, gRepeat,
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

    if (big) {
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

    NullWindow w(u"ABCDEFGHIJ", 8);
    Engine e(w);
    e.MakePermutations(true);
    Lists lists;
    lists.plain = e.PList;
    lists.circular = lists.plain;
    e.MakeCircular(lists.circular);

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
        lines[1].seconds.push_back(TimeStep(e, lists, Step::Necklace, 2).seconds);
        lines[2].seconds.push_back(TimeStep(e, lists, Step::SingleCircular, 2).seconds);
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
    bool port = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--big") == 0) {
            big = true;
        } else if (std::strcmp(argv[i], "--port") == 0) {
            port = true;
        } else {
            std::fprintf(stderr, "usage: %s [--big] [--port]\n", argv[0]);
            return 2;
        }
    }
    const auto t0 = Clock::now();
    const int all = parallel::Workers();
    std::printf(
        "narabio engine benchmark (entry word %zu bytes, %d cores, parallel from %s entries)\n",
        sizeof(EntryWord), all, Count(parallel::Threshold()).c_str());
    Limits limits(all);
    PrintLimits(limits);
    Targets(limits, big);
    Scaling(all);
    if (port) {
        CompareTable({"8 letters, count 8 (40,320)", u"ABCDEFGH", 8, false}, 1000000);
        CompareTable({"9 letters, count 9 (362,880)", u"ABCDEFGHI", 9, false}, 100000);
    }
    std::printf("\ntotal %.1f s\n", Seconds(t0));
    return 0;
}
