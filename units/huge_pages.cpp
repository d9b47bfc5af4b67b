/*
 * Serves large blocks, on Linux by mapping more than needed and trimming to a 2 MiB boundary,
 * elsewhere straight from the heap.
 */
#include "units/huge_pages.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace huge_pages {

#if defined(__linux__)
void* allocate(std::size_t size) {
    const std::size_t taken = takenSize(size);
    void* reserved = mmap(nullptr, taken + kPageSize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(reserved);
    // A start at 3 MiB rounds up to 4 MiB, and 1 MiB is unmapped on either side. An aligned start
    // has no head to cut, and the whole extra page goes at the tail.
    const std::uintptr_t aligned = (start + kPageSize - 1) / kPageSize * kPageSize;
    if (aligned > start)
        munmap(reserved, aligned - start);
    munmap(reinterpret_cast<void*>(aligned + taken), start + kPageSize - aligned);
    void* memory = reinterpret_cast<void*>(aligned);
    madvise(memory, taken, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    madvise(memory, taken, MADV_POPULATE_WRITE);
#endif
    return memory;
}

// size must be the one given to allocate(), since the mapped length is worked out from it again.
void release(void* memory, std::size_t size) noexcept {
    munmap(memory, takenSize(size));
}
#else
void* allocate(std::size_t size) {
    return ::operator new(size);
}

void release(void* memory, std::size_t) noexcept {
    ::operator delete(memory);
}
#endif

} // namespace huge_pages
