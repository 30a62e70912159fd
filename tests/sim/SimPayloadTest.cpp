// What the simulated recorder sends, against bytes placed by hand at the records' offsets, and the
// password the command line or the environment gives it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/SimNotify.h"
#include "sim/SimOptions.h"
#include "sim/SimRecorder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A run that passes the end makes at() throw instead of writing outside the buffer. A plain
// literal converts to a string only up to its first zero byte, so runs that contain zeros are
// given with an explicit length.
Bytes Fixture(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& runs) {
    Bytes b(size, 0);
    for (const auto& [at, run] : runs)
        for (std::size_t k = 0; k < run.size(); ++k) b.at(at + k) = static_cast<std::uint8_t>(run[k]);
    return b;
}

// The answer holds 20 names of 32 bytes from 48, then 20 versions of 4 bytes from 688, which ends
// at 768. Entry 17 therefore has its name at 48 + 32 * 17 = 592 and its version at 688 + 4 * 17 =
// 756. The 0x14 at byte 2 is the product number 20 that SimProductNumber gives for family 6.
TEST(SimPayload, LoginAnswerOfTheConfiguredFamily) {
    SimConfig c;
    c.family = 6;
    c.channels = 8;
    SimLoginConfig l;
    l.productMajor = 1;
    l.productMinor = 3;
    l.func1 = 0x10;
    l.func2 = 0x04;
    l.subMajor = 5;
    l.subMinor = 2;
    CSimRecorder rec(c, l);
    const Bytes want = Fixture(768, {{0, std::string("\x04\x08\x14\x01\x03\x00\x08\x00", 8)},
                                     {14, "\x05\x02\x10\x04"},
                                     // The web setup key, then its port 80 low byte first.
                                     {18, "\x01\x23\x45\x67\x89\xab\xcd\xef\x50"},
                                     {48, "boot"},
                                     {80, "system"},
                                     {48 + 32 * 5, "web"},
                                     {48 + 32 * 6, "data"},
                                     // Family 6's named version numbers, entries 17-19.
                                     {592, "UBoot"},
                                     {624, "system"},
                                     {656, "Client"},
                                     {688, std::string("\x01\x00\x00\x00", 4)},
                                     {688 + 4 * 5, std::string("\x01\x00\x00\x05", 4)},
                                     {712, std::string("\x01\x00\x00\x06", 4)},
                                     {756, std::string("\x01\x02\x03\x04", 4)},
                                     {760, std::string("\x02\x00\x01\x05", 4)},
                                     {764, std::string("\x03\x01\x02\x00", 4)}});
    Bytes got = rec.Hello48Payload();
    // Components 1-4 as the loop writes them; only their places are checked here.
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(got[688 + 4 * i], 1) << i;
        EXPECT_EQ(got[688 + 4 * i + 3], i) << i;
        // Cleared once checked, because the expected bytes leave these versions zero and the
        // whole-buffer comparison follows.
        for (int k = 0; k < 4; ++k) got[688 + 4 * i + k] = 0;
    }
    for (std::size_t k = 48 + 32 * 2; k < 48 + 32 * 5; ++k) got[k] = 0;  // "application", "front", "codec"
    EXPECT_EQ(got, want);
    EXPECT_EQ(SimProductNumber(6), 20);
    // An unknown family gives -1, since 0 is a real product number, the one for family 1.
    EXPECT_EQ(SimProductNumber(9), -1);
    EXPECT_EQ(SimProductNumber(1), 0);
}

// Other families carry the data component too, and nothing in family 6's entries 17-19.
TEST(SimPayload, LoginAnswerDataEntryWithoutTheN2150Names) {
    SimConfig c;
    c.family = 3;
    CSimRecorder rec(c, SimLoginConfig{});
    const Bytes got = rec.Hello48Payload();
    // Has to hold before the fixed offsets below are read.
    ASSERT_EQ(got.size(), 768u);
    // 240 is 48 + 32 * 6, the seventh name. Reading it as a C string relies on the zero padding
    // after the four letters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&got[240])), "data");
    EXPECT_EQ(Bytes(got.begin() + 712, got.begin() + 716), (Bytes{0x01, 0x00, 0x00, 0x06}));
    // Three names of 32 bytes, and below them three versions of 4, must stay zero.
    EXPECT_EQ(Bytes(got.begin() + 592, got.begin() + 688), Bytes(96, 0));
    EXPECT_EQ(Bytes(got.begin() + 756, got.begin() + 768), Bytes(12, 0));
}

// covert takes one byte per channel from 4 and titles 32 bytes each from 20, so titles[1] lands at
// 52. The login password fills its 8 bytes with no terminator, and the next field follows directly
// at 540. Family 3 puts the audio channel in that byte and moves the archive password to 541;
// family 1 has the password at 540 and its expected bytes show no audio channel.
TEST(SimPayload, DbChangePutsTheArchivePasswordWhereTheFamilyKeepsIt) {
    SimDbChange d;
    d.word0 = 0x01020304;
    d.covert[2] = 1;
    d.titles[1] = "Yard";
    d.loginPassword = "loginpwXX";  // one past the field: cut at 8
    d.archivePassword = "archive8";
    d.audioChannel = 4;
    const Bytes k7000 = Fixture(
        596,
        {{0, "\x01\x02\x03\x04"}, {4 + 2, "\x01"}, {20 + 32, "Yard"}, {532, "loginpwX"}, {540, "archive8"}});
    EXPECT_EQ(SimDbChangePayload(1, d), k7000);
    const Bytes p6000 = Fixture(596, {{0, "\x01\x02\x03\x04"},
                                      {4 + 2, "\x01"},
                                      {20 + 32, "Yard"},
                                      {532, "loginpwX"},
                                      {540, "\x04"},
                                      {541, "archive8"}});
    EXPECT_EQ(SimDbChangePayload(3, d), p6000);
}

// In family 6 each user has a 76-byte row, and 1900 bytes make 25 of them. Right 3 isn't written
// at byte 3, which is zero for both users, but acts on byte 8, where the id begins: ann holds it
// and keeps her first letter, while bob lacks it and his id is left as a zero followed by "ob".
TEST(SimPayload, RightsOfTheN2150FormShareByteEight) {
    SimUser granted{"ann", "pw1", {1, 0, 1, 1, 1, 0, 1, 1, 1}};
    SimUser lost{"bob", "pw2", {1, 1, 1, 0, 1, 1, 1, 1, 1}};  // right 3 missing: byte 8 becomes 0
    const Bytes want = Fixture(1900, {{0, std::string("\x01\x00\x01\x00\x01\x00\x01\x01", 8)},
                                      {8, "ann"},
                                      {40, "pw1"},
                                      {76, std::string("\x01\x01\x01\x00\x01\x01\x01\x01", 8)},
                                      {76 + 9, "ob"},
                                      {76 + 40, "pw2"}});
    EXPECT_EQ(SimRightsPayload(6, {granted, lost}), want);
    // Other families: 8-byte rows, ids at 72, password entries at 328.
    const Bytes eight = Fixture(584, {{0, "\x01\x01"},
                                      {8 * 1, std::string("\x00\x01", 2)},
                                      {8 * 2, "\x01\x01"},
                                      {8 * 3, "\x01"},
                                      {8 * 4, "\x01\x01"},
                                      {8 * 5, std::string("\x00\x01", 2)},
                                      {8 * 6, "\x01\x01"},
                                      {8 * 7, "\x01\x01"},
                                      {8 * 8, "\x01\x01"},
                                      {72, "ann"},
                                      {104, "bob"},
                                      {328, "pw1"},
                                      {360, "pw2"}});
    EXPECT_EQ(SimRightsPayload(3, {granted, lost}), eight);
}

TEST(SimPayload, PasswordFromTheCommandLineOrTheEnvironment) {
    // args is taken by value because argv needs writable character pointers; they point into these
    // strings and are valid only during the call.
    const auto parse = [](std::vector<std::string> args, const char* env, SimOptions* o, std::string* err) {
        std::vector<char*> argv{const_cast<char*>("dvrsim")};
        for (std::string& a : args) argv.push_back(a.data());
        return ParseSimOptions(static_cast<int>(argv.size()), argv.data(), o, err, env);
    };
    SimOptions o;
    std::string err;
    // With no password among the arguments, the environment's value is used.
    ASSERT_TRUE(parse({"--user", "admin"}, "fromenv", &o, &err));
    EXPECT_EQ(o.config.password, "fromenv");
    ASSERT_TRUE(parse({"--password", "fromargs"}, "fromenv", &o, &err));
    EXPECT_EQ(o.config.password, "fromargs");
    // The same options object is used again, so this also shows that the password from the
    // previous call doesn't survive.
    ASSERT_TRUE(parse({}, nullptr, &o, &err));
    EXPECT_EQ(o.config.password, "");
    // The environment's value is checked too: these 17 characters make the parse fail, and the
    // error text must say something.
    EXPECT_FALSE(parse({}, "12345678901234567", &o, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_NE(std::string(SimUsage()).find("DVRSIM_PASSWORD"), std::string::npos);
    EXPECT_NE(std::string(SimUsage()).find("10 TW7000"), std::string::npos);
}

}  // namespace
