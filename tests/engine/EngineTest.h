#pragma once

// Shared by the engine tests: the ten list operations, lists built from
// strings and the work state set by hand.

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "control/CommandTable.h"
#include "engine/Engine.h"
#include "engine/Parallel.h"
#include "tests/support/ReferenceEngine.h"
#include "tests/support/SameLog.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/Text.h"

namespace narabio::testing {

using Strings = std::vector<std::u16string>;
using Op = Operation;

// The ten operations on a list: every operation but the two generations.
inline constexpr std::array<Op, 10> kAllOps = [] {
    std::array<Op, 10> ops{};
    std::size_t n = 0;
    for (int i = 0; i <= static_cast<int>(Op::Apart); ++i) {
        if (!IsGeneration(static_cast<Op>(i))) ops.at(n++) = static_cast<Op>(i);
    }
    return ops;
}();

// What the command that runs op makes of the list ("masking").
inline const char* OpName(Op op) {
    for (const CommandRow& row : kCommandTable) {
        if (row.operation == op) return row.what;
    }
    return "?";
}

// In-place rewrites (backup restored on interruption) versus new-list operations.
inline bool IsRewrite(Op op) {
    return op == Op::Combination || op == Op::Circular || op == Op::Necklace || op == Op::Mask;
}

// A list in the alphabet of a session with the given source string.
inline EntryList MakeList(std::u16string_view letter, const Strings& entries) {
    return EntryList::FromStrings(std::make_shared<const Alphabet>(letter), entries);
}

// The work state the operations read, set the way ReadInput would leave it.
template <class E>
void SetState(E& e, std::u16string_view letter, int useno, bool masked = false) {
    e.letter = std::u16string(letter);
    e.letterno = static_cast<int>(letter.size());
    e.useno = useno;
    e.InFukumen = masked;
}

// How the engine spreads large lists over threads, for the life of one object;
// the settings that were in force come back afterwards.
class ParallelSettings {
  public:
    ParallelSettings()
        : workers_(parallel::Workers()),
          threshold_(parallel::Threshold()),
          taskSize_(parallel::TaskSize()),
          cacheBytes_(parallel::CacheBytes()),
          interval_(parallel::PollInterval()) {}
    ~ParallelSettings() {
        parallel::SetWorkers(workers_);
        parallel::SetThreshold(threshold_);
        parallel::SetTaskSize(taskSize_);
        parallel::SetCacheBytes(cacheBytes_);
        parallel::SetPollInterval(interval_);
    }
    ParallelSettings(const ParallelSettings&) = delete;
    ParallelSettings& operator=(const ParallelSettings&) = delete;

    void workers(int n) { parallel::SetWorkers(n); }
    void threshold(std::size_t entries) { parallel::SetThreshold(entries); }
    void taskSize(std::size_t entries) { parallel::SetTaskSize(entries); }
    void cacheBytes(std::size_t bytes) { parallel::SetCacheBytes(bytes); }
    void pollInterval(std::chrono::milliseconds interval) { parallel::SetPollInterval(interval); }

  private:
    int workers_;
    std::size_t threshold_;
    std::size_t taskSize_;
    std::size_t cacheBytes_;
    std::chrono::milliseconds interval_;
};

// A list made by the engine's own generation on one thread, without a log.
inline EntryList GeneratedList(std::u16string_view letter, int count, bool rep) {
    ParallelSettings one;
    one.workers(1);
    ScriptedWindow fw;
    fw.recordLog = false;
    fw.source = std::u16string(letter);
    fw.downButton = count;
    Engine e(fw);
    EXPECT_TRUE(e.MakePermutations(rep));
    return e.PList;
}

// The list after op on one thread, for inputs that are another step's result.
inline EntryList Rewritten(EntryList list, Op op, std::u16string_view letter, int useno) {
    ParallelSettings one;
    one.workers(1);
    ScriptedWindow fw;
    fw.recordLog = false;
    Engine e(fw);
    SetState(e, letter, useno);
    EXPECT_TRUE(RunOperation(e, list, op));
    return list;
}

// The entries in the opposite order.
inline EntryList Reversed(const EntryList& list) {
    std::vector<EntryWord> w(list.words().begin(), list.words().end());
    std::reverse(w.begin(), w.end());
    return EntryList(list.alphabetPtr(), w);
}

inline std::string Show(const Strings& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) s += ", ";
        s += '"';
        s += Utf8(v[i]);
        s += '"';
    }
    return s + "]";
}

}  // namespace narabio::testing
