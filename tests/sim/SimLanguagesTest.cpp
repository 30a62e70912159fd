// dvrsim's language lists on the command line and in the two messages' bytes, against bytes written
// out by hand: codes at the start of SYS_ETC_INFO, 16-byte names at the start of SYS_ETC_INFO_EX.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/SimNotify.h"
#include "sim/SimOptions.h"

namespace {

TEST(DvrSimLanguages, Options) {
    // The last three columns are compared only for rows that parse. Empty items differ between the
    // lists: an empty code is refused, while an empty name is kept as a name in its place. 256
    // doesn't fit the one byte a code has in the message, and the refused name is 17 bytes long
    // where a slot holds 16.
    const struct {
        std::vector<const char*> args;
        bool ok;
        std::vector<int> codes;
        std::vector<std::string> names;
        bool recording;
    } cases[] = {
        {{}, true, {}, {}, false},
        {{"--languages", "1,0,3"}, true, {1, 0, 3}, {}, false},
        {{"--languages", "200"}, true, {200}, {}, false},
        {{"--languages", "1,,3"}, false, {}, {}, false},
        {{"--languages", "256"}, false, {}, {}, false},
        {{"--language-names", "English,,Deutsch"}, true, {}, {"English", "", "Deutsch"}, false},
        {{"--language-names", "SeventeenBytesXYZ"}, false, {}, {}, false},
        {{"--recording", "--languages", "2"}, true, {2}, {}, true},
    };
    for (const auto& c : cases) {
        std::vector<char*> a{const_cast<char*>("dvrsim")};
        for (const char* s : c.args) a.push_back(const_cast<char*>(s));
        SimOptions o;
        std::string err;
        const bool ok = ParseSimOptions(static_cast<int>(a.size()), a.data(), &o, &err);
        EXPECT_EQ(ok, c.ok) << (c.args.empty() ? "" : c.args.back()) << ": " << err;
        if (!ok) continue;
        EXPECT_EQ(o.setup.languages, c.codes);
        EXPECT_EQ(o.setup.languageNames, c.names);
        EXPECT_EQ(o.setup.recording, c.recording);
    }
    std::vector<char*> many{const_cast<char*>("dvrsim"), const_cast<char*>("--languages")};
    std::string list = "1";
    // The pointer to the list is taken after this loop, because appending may move the string's
    // buffer.
    for (int i = 0; i < 64; ++i) list += ",1";  // 65 codes
    many.push_back(list.data());
    SimOptions o;
    std::string err;
    EXPECT_FALSE(ParseSimOptions(static_cast<int>(many.size()), many.data(), &o, &err));
    for (const char* opt : {"--languages", "--language-names", "--recording"})
        EXPECT_NE(std::string(SimUsage()).find(opt), std::string::npos) << opt;
}

// Both buffers start as 0xEE so that a write outside the language area shows, as does a byte
// inside it that was left uncleared.
TEST(DvrSimLanguages, MessageBytes) {
    std::vector<std::uint8_t> info(320, 0xEE);
    SimSetEtcLanguages(info, {1, 0, 3});
    std::vector<std::uint8_t> want(320, 0xEE);
    // One byte per code in a 64-byte area: 1, 0, 3 become 01 00 03 and then 61 zeros. Code 0 at
    // index 1 looks the same as an unused byte.
    std::fill(want.begin(), want.begin() + 64, 0);
    want[0] = 1;
    want[2] = 3;
    EXPECT_EQ(info, want);

    std::vector<std::uint8_t> ex(3200, 0xEE);
    SimSetEtcLanguageNames(ex, {"English", "", "ABCDEFGHIJKLMNOP"});
    std::vector<std::uint8_t> wantEx(3200, 0xEE);
    // 1024 bytes are 64 slots of 16. The empty second name leaves bytes 16 to 31 zero, so the
    // third still starts at 32. It fills its slot to the last byte, with no terminating zero.
    std::fill(wantEx.begin(), wantEx.begin() + 1024, 0);
    std::memcpy(wantEx.data(), "English", 7);
    std::memcpy(wantEx.data() + 32, "ABCDEFGHIJKLMNOP", 16);
    EXPECT_EQ(ex, wantEx);
    EXPECT_EQ(SimLanguageName(3), "French");
    EXPECT_EQ(SimLanguageName(13), "Japanese");
    // A code past the last known name gives an empty string.
    EXPECT_EQ(SimLanguageName(14), "");
}

}  // namespace
