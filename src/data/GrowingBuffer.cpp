#include "GrowingBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace data {

namespace {

constexpr std::size_t kHeapLimit = std::size_t(1) << 20;
constexpr std::size_t kReserved = std::size_t(16) << 30;
// Commits go in steps of a huge page, which the range also asks for: a
// few hundred page faults for a result of hundreds of megabytes.
constexpr std::size_t kStep = std::size_t(2) << 20;

std::size_t roundUp(std::size_t n, std::size_t step)
{
    return (n + step - 1) / step * step;
}

} // namespace

GrowingBuffer::~GrowingBuffer()
{
    if (m_mapping)
        munmap(m_mapping, m_mappingSize);
    else
        std::free(m_data);
}

void GrowingBuffer::growTo(std::size_t needed)
{
    if (needed > kReserved)
        throw std::length_error("buffer beyond its reserved range");
    if (m_mapping) {
        const std::size_t capacity = std::min(roundUp(std::max(needed, m_capacity + m_capacity / 4), kStep),
                                              kReserved);
        if (mprotect(m_data + m_capacity, capacity - m_capacity, PROT_READ | PROT_WRITE) != 0)
            throw std::bad_alloc();
        m_capacity = capacity;
        return;
    }
    if (needed > kHeapLimit && mapFor(needed))
        return;
    // On the heap, by doubling; also where no range can be reserved.
    const std::size_t capacity = std::max({needed, m_capacity * 2, std::size_t(256)});
    void *grown = std::realloc(m_data, capacity);
    if (!grown)
        throw std::bad_alloc();
    m_data = static_cast<char *>(grown);
    m_capacity = capacity;
}

bool GrowingBuffer::mapFor(std::size_t needed)
{
    // PROT_NONE costs no memory and counts against no commit limit; the
    // extra step lets the start sit on a huge-page boundary.
    const std::size_t size = kReserved + kStep;
    void *range = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED)
        return false;
    // The first whole step inside the range, found by its offset so the
    // pointer keeps pointing into the mapping.
    const auto start = reinterpret_cast<std::uintptr_t>(range);
    char *base = static_cast<char *>(range) + (roundUp(start, kStep) - start);
    const std::size_t capacity = roundUp(std::max(needed, m_size * 2), kStep);
    if (mprotect(base, capacity, PROT_READ | PROT_WRITE) != 0) {
        munmap(range, size);
        return false;
    }
    madvise(base, kReserved, MADV_HUGEPAGE);
    if (m_size)
        std::memcpy(base, m_data, m_size);
    std::free(m_data);
    m_mapping = static_cast<char *>(range);
    m_mappingSize = size;
    m_data = base;
    m_capacity = capacity;
    return true;
}

} // namespace data
