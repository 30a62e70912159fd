// Large zeroed blocks cost memory only where they are written, however many came and went before:
// a connection's 6 MB live buffer made by calloc after an earlier one was freed was written whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sys/ZeroPages.h"

namespace {

long ZeroPagesResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

TEST(ZeroPages, BlocksReadZeroAndCostOnlyWhatIsWrittenAfterOthersWereFreed) {
    constexpr std::size_t kSize = 6 << 20;
    // One block written whole and freed, as a closed connection leaves it.
    BYTE* first = AllocZeroPages(kSize);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0x5A, kSize);
    FreeZeroPages(first, kSize);

    const long before = ZeroPagesResidentKb();
    std::vector<BYTE*> blocks;
    for (int i = 0; i < 20; ++i) {
        BYTE* b = AllocZeroPages(kSize);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b[0], 0);
        EXPECT_EQ(b[kSize - 1], 0);
        b[4096] = 1;  // a little of it in use
        blocks.push_back(b);
    }
    const long after = ZeroPagesResidentKb();
    for (BYTE* b : blocks) FreeZeroPages(b, kSize);
    FreeZeroPages(nullptr, kSize);
    EXPECT_EQ(AllocZeroPages(0), nullptr);
    // Twenty blocks written whole would be 120 MB; the pages touched are well under 8 MB.
    EXPECT_LT(after - before, 8 * 1024) << before << " -> " << after << " KB";
}

}  // namespace
