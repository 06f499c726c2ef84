#include "HeapUse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace data {

std::optional<std::size_t> heapInUse()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd; // small blocks in use plus blocks mapped on their own
#else
    return std::nullopt;
#endif
}

} // namespace data
