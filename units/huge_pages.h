// Memory for tables of megabytes that are all written as they are built. On Linux it is whole
// 2 MiB pages, aligned, marked for huge pages where the kernel offers them and populated in one
// call (both are hints: without them the pages come one fault per 4 KiB written); elsewhere it
// comes from the heap.
#pragma once

#include <cstddef>

namespace huge_pages {

constexpr std::size_t kPageSize = std::size_t{2} << 20;

// The bytes a block of size takes: whole huge pages.
constexpr std::size_t takenSize(std::size_t size) {
    return (size + kPageSize - 1) / kPageSize * kPageSize;
}

// Throws std::bad_alloc when there is no memory.
void* allocate(std::size_t size);
// Gives back a block allocate(size) returned.
void release(void* memory, std::size_t size) noexcept;

} // namespace huge_pages
