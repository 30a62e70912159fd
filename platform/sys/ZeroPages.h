// Whole pages that read as zero, taken from the system only when touched and given back when freed.
// malloc cannot promise that for a large block: once one is freed, glibc raises its mmap threshold and
// serves the next from the heap, whose calloc writes every byte, so each new block costs its whole size.
#pragma once

#include <cstddef>

#include "platform/base/Types.h"

// Null when the system has no address space left.
BYTE* AllocZeroPages(std::size_t size);
// `size` as given to AllocZeroPages; null is ignored.
void FreeZeroPages(BYTE* pages, std::size_t size);
