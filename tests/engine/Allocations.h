#pragma once

// The engine tests' own operator new: it counts the bytes in use and their
// peak, and it can make large allocations fail.

#include <cstddef>

namespace narabio::testing::allocations {

// Allocations of at least this many bytes throw std::bad_alloc; 0: none do.
void FailFrom(std::size_t bytes);
// While on, every allocation on a thread other than the one that turned it on
// throws std::bad_alloc.
void FailOnOtherThreads(bool on);
// Bytes allocated with operator new and not yet freed.
std::size_t InUse();
// The highest InUse() since the last ResetPeak().
std::size_t Peak();
void ResetPeak();

}  // namespace narabio::testing::allocations
