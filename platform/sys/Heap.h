// The allocator's settings the program runs with.
#pragma once

// Large blocks go to the system and back at once. glibc's moving threshold otherwise serves them from
// the heaps once one was freed, and the decode threads' heaps keep what they freed: a hundred
// reconnecting recorders left the program hundreds of MB larger with nothing more in use.
// Called first thing in main; later calls change nothing.
void KeepLargeBlocksOffTheHeap();

// The block size from which a block is the system's.
constexpr int kLargeBlockBytes = 256 * 1024;
