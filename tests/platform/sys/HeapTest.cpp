#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

#include "platform/sys/Heap.h"

namespace {

std::size_t SystemBlocks() {
    return mallinfo2().hblkhd;
}

// Once a large block was freed, glibc served the next smaller large one from the heap, where it stayed
// once freed: each reconnect's decoders left their buffers there.
TEST(Heap, LargeBlocksStayTheSystemsAfterABiggerOneWasFreed) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's allocator is not glibc's";
#endif
    KeepLargeBlocksOffTheHeap();
    void* big = std::malloc(8 << 20);
    ASSERT_NE(big, nullptr);
    std::free(big);
    for (std::size_t size : {std::size_t{4} << 20, std::size_t{1} << 20, std::size_t{kLargeBlockBytes}}) {
        const std::size_t before = SystemBlocks();
        void* p = std::malloc(size);
        ASSERT_NE(p, nullptr);
        EXPECT_GE(SystemBlocks(), before + size) << size;
        std::free(p);
        EXPECT_EQ(SystemBlocks(), before) << size;
    }
}

}  // namespace
