// dvrsim's firmware options: the inventory, refusals with their codes, the drop after so many bytes,
// and the older log list's banner and build times; bad values are refused with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/SimOptions.h"

namespace {

// Takes the strings by value because the parser wants writable char pointers: data() points into
// this function's own copies, which live until the parse returns. The program name fills argv[0],
// as on a real command line.
bool SimFwParse(std::vector<std::string> args, SimOptions* o, std::string* err) {
    std::vector<char*> argv{const_cast<char*>("dvrsim")};
    for (std::string& a : args) argv.push_back(a.data());
    return ParseSimOptions(static_cast<int>(argv.size()), argv.data(), o, err);
}

}  // namespace

TEST(SimFirmwareOptions, InventoryRefusalsDropBannerAndTimes) {
    SimOptions o;
    std::string err;
    // Options given twice add up: both images and both refusals must be there afterwards. Numbers
    // may be decimal or hex, so 0x10 is read as 16.
    ASSERT_TRUE(SimFwParse(
        {"--fw-image", "5=APP K7000@2000", "--fw-image", "0=Boot-K70001@0x10", "--fw-refuse", "request=17",
         "--fw-refuse", "write=4", "--fw-drop-after", "8000", "--fw-write-ms", "250", "--fw-stall",
         "2000000@6000", "--fw-banner", "VU-Boot 1.1.4 (Dec  6 2006 - 14:59:59)", "--fw-times", "1,2,0x30,4"},
        &o, &err))
        << err;
    // The highest slot named is 5, so the list has six entries. The slots between that weren't
    // named, such as 3, are there with an empty name.
    ASSERT_EQ(o.firmware.size(), 6u);
    EXPECT_EQ(o.firmware[5].name, "APP K7000");
    EXPECT_EQ(o.firmware[5].time, 2000u);
    EXPECT_EQ(o.firmware[0].name, "Boot-K70001");
    EXPECT_EQ(o.firmware[0].time, 16u);
    EXPECT_TRUE(o.firmware[3].name.empty());
    // request= and write= land in separate fields, and a refusal that wasn't asked for stays 0.
    EXPECT_EQ(o.fwFaults.updateNack, 17);
    EXPECT_EQ(o.fwFaults.updateFail, 4);
    EXPECT_EQ(o.fwFaults.dataRxFail, 0);
    EXPECT_EQ(o.fwFaults.dropAfterBytes, 8000u);
    EXPECT_EQ(o.fwFaults.writeMs, 250);
    EXPECT_EQ(o.fwFaults.stallAfterBytes, 2000000u);
    EXPECT_EQ(o.fwFaults.stallMs, 6000);
    EXPECT_EQ(o.setup.banner, "VU-Boot 1.1.4 (Dec  6 2006 - 14:59:59)");
    EXPECT_EQ(o.setup.versionWords[2], 0x30u);

    // Among these are a slot number of 20, a 32-character name, a 49-character banner, zero where
    // a count or time is needed, and trailing letters. Three and five build times are both
    // refused, so the list must have exactly four.
    const std::vector<std::vector<std::string>> bad = {
        {"--fw-image", "20=APP@1"},
        {"--fw-image", "5=APP"},
        {"--fw-image", "5APP@1"},
        {"--fw-image", "5=APP@-1"},
        {"--fw-image", "5=" + std::string(32, 'x') + "@1"},
        {"--fw-refuse", "request=0"},
        {"--fw-refuse", "later=5"},
        {"--fw-drop-after", "0"},
        {"--fw-drop-after", "12x"},
        {"--fw-write-ms", "0"},
        {"--fw-stall", "2000"},
        {"--fw-stall", "0@100"},
        {"--fw-stall", "2000@0"},
        {"--fw-stall", "20x@100"},
        {"--fw-banner", std::string(49, 'b')},
        {"--fw-times", "1,2,3"},
        {"--fw-times", "1,2,3,4,5"},
    };
    // Fresh options and error text for each row, so a reason left by an earlier row can't pass for
    // this one's.
    for (const auto& args : bad) {
        SimOptions b;
        std::string e;
        EXPECT_FALSE(SimFwParse(args, &b, &e)) << args[1];
        EXPECT_FALSE(e.empty()) << args[1];
    }
}
