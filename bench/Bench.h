#pragma once

// What the parts of the benchmark share: the quiet window, the memory and
// time figures, the lists the operations start from.

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "control/CommandTable.h"
#include "engine/Engine.h"
#include "tests/support/ScriptedWindow.h"

namespace narabio::bench {

using Clock = std::chrono::steady_clock;
using testing::ScriptedWindow;

// A window that never interrupts, has memory to spare and keeps no log; as
// the real window, it looks at the latch every 1024th poll.
ScriptedWindow QuietWindow(std::u16string_view letter, int count);

struct Config {
    const char* label;
    std::u16string letter;
    int count;
    bool rep;
};

// Whether the operation can run on lists of that configuration: the no-match
// filter needs as many letters as the count.
bool Applies(Operation op, const Config& c);

// ---- memory and time ----

struct Figure {
    double seconds = -1;  // < 0: not run
    double peakMB = -1;
    std::size_t entries = 0;
};

// Times work, which returns the entries of its result, and reads the peak
// resident memory during it.
Figure Measure(const std::function<std::size_t()>& work);
// Whether the last Measure could start a peak of its own (else the peak is the process's).
bool PeakResettable();
double RssMB();
double Seconds(Clock::time_point t0);

// ---- the lists an operation starts from, made from the generated list ----

enum class Input { Generated, Reversed, Shuffled, Circular, Combined };
EntryList MakeInput(Engine& e, const EntryList& generated, Input input);

// 3,628,800 -> "3,628,800".
std::string Count(std::size_t n);

// ---- the steps of the targets and the loaded figures (Steps.cpp) ----

struct Step {
    const char* name;
    Operation op;  // the generation of the configuration for Permutations
    Input input;
    bool sortLike;  // sort or single-ising: target 4 instead of 2
};
// The generation, every rewrite and filter, and the sort and single-ising
// of every input order.
std::span<const Step> Steps();

// The lists of one configuration that the steps start from.
struct Lists {
    explicit Lists(const Config& c);
    const EntryList& of(Input input) const;
    Config config;
    EntryList plain;  // the generation, in ascending order
    EntryList descending;
    EntryList shuffled;
    EntryList circular;
    EntryList combined;
};

// One run of a step (e has read the configuration's input), on a fresh copy
// of its list.
Figure RunStep(Engine& e, const Lists& lists, const Step& step);
// The bytes of the list the step reads (0 for the generation).
std::uint64_t ReadBytes(const Lists& lists, const Step& step);

// Fills `words` words of freshly allocated memory on `threads` threads; seconds.
double FreshFill(std::size_t words, int threads);
double Median(std::vector<double> values);
// Prints the output of uptime(1): the load of the machine the figures come from.
void PrintUptime();

// ---- the parts ----

// The machine's limits, every target as a ratio to them, and the scaling
// over the cores (Limits.cpp). only: the targets whose name holds this text
// (all when empty).
void LimitFigures(bool big, bool scaling, const std::string& only, int rounds);
// Every step on 3,628,800 entries with busy threads on every core against
// the quiet machine and against the one-thread path (Loaded.cpp).
void LoadedFigures(const std::string& only, int rounds);
// What the polls of the later passes cost, and the time from F1 to the
// question (PollFigures.cpp).
void PassPollCostTable(const Config& c, int rounds);
void LatencyTable(const Config& c);
// What the explanation takes over large lists (ExplanationFigures.cpp).
void ExplanationTable();

}  // namespace narabio::bench
