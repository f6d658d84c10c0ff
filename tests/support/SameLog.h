/*
 * Walks two logs to their first mismatch and prints the calls around it.
 */
#pragma once

// Equality of two event logs for GoogleTest, reporting the first difference.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ScriptedWindow.h"

namespace narabio::testing {

inline ::testing::AssertionResult SameLog(const std::vector<Event>& actual,
                                          const std::vector<Event>& expected) {
    const std::size_t n = std::min(actual.size(), expected.size());
    std::size_t i = 0;
    while (i < n && actual[i] == expected[i]) ++i;
    // Equal contents up to the shorter length aren't enough; a log that is a mere prefix of the
    // other fails.
    if (i == n && actual.size() == expected.size()) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    r << "logs differ at call " << i << " (actual " << actual.size() << " calls, expected "
      << expected.size() << ")\n";
    // Three calls before the mismatch and three after: a difference at 5 shows 2 to 8, with a dash
    // where a log has ended.
    const std::size_t from = i >= 3 ? i - 3 : 0;
    for (std::size_t j = from; j < i + 4; ++j) {
        r << "  #" << j << "  actual: " << (j < actual.size() ? Describe(actual[j]) : "-")
          << "   expected: " << (j < expected.size() ? Describe(expected[j]) : "-") << "\n";
    }
    return r;
}

}  // namespace narabio::testing
