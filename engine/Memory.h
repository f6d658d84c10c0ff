#pragma once

#include <cstddef>

namespace narabio {

// Tells the system that a freshly reserved buffer of many entries will be
// filled at once, so it may back it with large pages. Does nothing where the
// system has no such hint.
void AdviseLargeBuffer(void* data, std::size_t bytes);

}  // namespace narabio
