/*
 * Takes private anonymous mappings straight from mmap and returns them with munmap; size 0 gives
 * null.
 */
#include "platform/sys/ZeroPages.h"

#include <sys/mman.h>

BYTE* AllocZeroPages(std::size_t size) {
    if (size == 0) return nullptr;
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<BYTE*>(p);
}

void FreeZeroPages(BYTE* pages, std::size_t size) {
    if (pages) munmap(pages, size);
}
