#include "platform/sys/Heap.h"

#include <malloc.h>

void KeepLargeBlocksOffTheHeap() {
    // A threshold set by hand also stops glibc moving it (and the trim threshold with it).
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
}
