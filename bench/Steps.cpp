// The steps that the targets and the loaded figures time, the lists they start
// from, and what every figure of those tables is made of: the median of
// several rounds, each against a fill of fresh memory timed in the same round.

#include <omp.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>

#include "bench/Bench.h"

namespace narabio::bench {

namespace {

volatile EntryWord gSink;

// clang-format off
const Step kSteps[] = {
    {"generation",                   Operation::Permutations, Input::Generated, false},
    {"combination",                  Operation::Combination,  Input::Generated, false},
    {"circular",                     Operation::Circular,     Input::Generated, false},
    {"necklace",                     Operation::Necklace,     Input::Generated, false},
    {"masking",                      Operation::Mask,         Input::Generated, false},
    {"filter all letters",           Operation::AllLetters,   Input::Generated, false},
    {"filter no match",              Operation::NoMatch,      Input::Generated, false},
    {"filter adjacent",              Operation::Adjacent,     Input::Generated, false},
    {"filter apart",                 Operation::Apart,        Input::Generated, false},
    {"sort (ascending input)",       Operation::Sort,         Input::Generated, true},
    {"sort (descending input)",      Operation::Sort,         Input::Reversed,  true},
    {"sort (shuffled input)",        Operation::Sort,         Input::Shuffled,  true},
    {"sort (circular list)",         Operation::Sort,         Input::Circular,  true},
    {"single-ising (ascending)",     Operation::Single,       Input::Generated, true},
    {"single-ising (descending)",    Operation::Single,       Input::Reversed,  true},
    {"single-ising (shuffled)",      Operation::Single,       Input::Shuffled,  true},
    {"single-ising (circular list)", Operation::Single,       Input::Circular,  true},
    {"single-ising (combinations)",  Operation::Single,       Input::Combined,  true},
};
// clang-format on

}  // namespace

std::span<const Step> Steps() { return kSteps; }

// The pages come straight from the system: glibc would hand out a block of up
// to 32 MB from pages it kept after an earlier free (its mmap threshold grows
// with every large block freed), and a 3.6 M list's fill would then be warm.
double FreshFill(std::size_t words, int threads) {
    if (words == 0) return 0;
    const std::size_t bytes = words * sizeof(EntryWord);
    const auto t0 = Clock::now();
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return 0;
    auto* q = static_cast<EntryWord*>(block);
#pragma omp parallel for num_threads(threads) schedule(static)
    for (std::size_t i = 0; i < words; ++i) q[i] = i;
    const double t = Seconds(t0);
    gSink = q[words / 2];
    munmap(block, bytes);
    return t;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t m = values.size() / 2;
    return values.size() % 2 == 1 ? values[m] : (values[m - 1] + values[m]) / 2;
}

void PrintUptime() {
    std::fflush(stdout);
    if (std::FILE* p = popen("uptime", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p) != nullptr) std::printf("uptime:%s", line);
        pclose(p);
    }
}

Lists::Lists(const Config& c) : config(c) {
    ScriptedWindow w = QuietWindow(c.letter, c.count);
    Engine e(w);
    e.MakePermutations(c.rep);
    plain = e.PList;
    descending = MakeInput(e, plain, Input::Reversed);
    shuffled = MakeInput(e, plain, Input::Shuffled);
    circular = MakeInput(e, plain, Input::Circular);
    combined = MakeInput(e, plain, Input::Combined);
}

const EntryList& Lists::of(Input input) const {
    switch (input) {
        case Input::Reversed:
            return descending;
        case Input::Shuffled:
            return shuffled;
        case Input::Circular:
            return circular;
        case Input::Combined:
            return combined;
        case Input::Generated:
            break;
    }
    return plain;
}

Figure RunStep(Engine& e, const Lists& lists, const Step& step) {
    const Config& c = lists.config;
    if (IsGeneration(step.op)) {
        e.PList.clear();
        return Measure([&] {
            e.MakePermutations(c.rep);
            return e.PList.size();
        });
    }
    // A copy shares storage until the step puts its result in place.
    EntryList input = lists.of(step.input);
    return Measure([&] {
        if (step.op == Operation::NoMatch) {
            // The filter compares with the letters position by position, so
            // the source string must have as many letters as the entries.
            const std::u16string letter = e.letter;
            const int letterno = e.letterno;
            e.letter = c.letter.substr(0, static_cast<std::size_t>(c.count));
            e.letterno = c.count;
            e.FilterNoMatch(input);
            e.letter = letter;
            e.letterno = letterno;
        } else {
            RunOperation(e, input, step.op);
        }
        return input.size();
    });
}

std::uint64_t ReadBytes(const Lists& lists, const Step& step) {
    return IsGeneration(step.op) ? 0 : lists.of(step.input).size() * sizeof(EntryWord);
}

}  // namespace narabio::bench
