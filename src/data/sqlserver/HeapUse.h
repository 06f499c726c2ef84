#pragma once

#include <cstddef>
#include <optional>

namespace data {

// Bytes the process holds from its allocator now, over all threads: what
// db-lib allocates for a value it is still reading counts here long before
// any row reaches a result. Empty where the platform cannot say.
std::optional<std::size_t> heapInUse();

} // namespace data
