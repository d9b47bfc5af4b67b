/*
 * Adds up allocated heap blocks, by walking the heaps on Windows and from malloc's counters
 * elsewhere.
 */
#include "tools/test_host/heap_usage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <malloc.h>
#endif

size_t heapBytesInUse() {
#ifdef _WIN32
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    size_t total = 0;
    for (DWORD i = 0; i < count && i < 256; ++i) {
        PROCESS_HEAP_ENTRY entry = {};
        // Keeps other threads from changing the heap during the walk.
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                total += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return total;
#else
    const struct mallinfo2 info = mallinfo2();
    // Blocks malloc maps separately count only in hblkhd.
    return info.uordblks + info.hblkhd;
#endif
}
