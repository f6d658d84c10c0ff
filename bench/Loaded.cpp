// Every step on 3,628,800 entries while busy threads of the benchmark's own
// keep every core of the machine busy: the time against the same step on the
// quiet machine (the rounds alternate, so that both see the same load from
// other programs) and against the one-thread path under the same load.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/Bench.h"
#include "engine/Parallel.h"

namespace narabio::bench {
namespace {

// Threads that compute without pause, one per processor, until destroyed.
class BusyThreads {
  public:
    BusyThreads() {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i) {
            threads_.emplace_back([this, i] {
                std::uint64_t x = i + 1;
                while (!stop_.load(std::memory_order_relaxed)) {
                    for (int k = 0; k < 1000; ++k) x = (x ^ (x >> 29)) * 0x9E3779B97F4A7C15ULL + k;
                }
                sink_.fetch_add(x, std::memory_order_relaxed);
            });
        }
        // Every busy thread has had a processor before the step starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;
    ~BusyThreads() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }
    std::size_t count() const { return threads_.size(); }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sink_{0};
    std::vector<std::thread> threads_;
};

}  // namespace

void LoadedFigures(const std::string& only, int rounds) {
    const Config c{"3,628,800", u"ABCDEFGHIJ", 10, false};
    const Lists lists(c);
    ScriptedWindow w = QuietWindow(c.letter, c.count);
    Engine e(w);
    e.ReadInput();
    const int all = parallel::Workers();
    const unsigned busy = std::max(1u, std::thread::hardware_concurrency());

    PrintUptime();
    std::printf(
        "\nOn a loaded machine: %u busy threads (one per processor) beside each step on %s"
        " entries; %d workers; median of %d rounds\n",
        busy, c.label, all, rounds);
    std::printf("%-30s | %9s %9s %9s | %13s %14s\n", "step", "quiet", "loaded", "1 thread",
                "loaded/quiet", "loaded/1 thread");
    std::printf("%s\n", std::string(98, '-').c_str());
    int over = 0;
    for (const Step& s : Steps()) {
        if (!only.empty() && std::string(s.name).find(only) == std::string::npos) continue;
        std::vector<double> quiet, loaded, alone;
        for (int r = 0; r < rounds; ++r) {
            quiet.push_back(RunStep(e, lists, s).seconds);
            const BusyThreads load;
            loaded.push_back(RunStep(e, lists, s).seconds);
            parallel::SetWorkers(1);
            alone.push_back(RunStep(e, lists, s).seconds);
            parallel::SetWorkers(all);
        }
        const double q = Median(quiet), l = Median(loaded), a = Median(alone);
        const bool ok = l <= 4 * q && l <= a;
        over += ok ? 0 : 1;
        std::printf("%-30s | %9.4f %9.4f %9.4f | %6.2f (<= 4) %7.2f (<= 1) %s\n", s.name, q, l, a,
                    l / q, l / a, ok ? "ok" : "OVER");
    }
    std::printf("%d steps over (slower than 4x quiet or than the one-thread path)\n", over);
    PrintUptime();
}

}  // namespace narabio::bench
