// The Status Info and System Info rows from status answers and login answers written by hand: the size
// texts at their edges, each model type's channel branch, disks with and without details, and the
// system rows per model type.
#include <gtest/gtest.h>

#include <cstring>

#include "logs/InfoRows.h"
#include "platform/base/ByteOrder.h"

namespace {

// Feeds hand-made buffers straight to the row builders and compares the rows, with no window or
// connection. A status answer starts with four big-endian words, the channel mask, state code,
// capacity and free MByte, followed by single bytes for disks and channel codes. The length and
// model type passed along decide which of those bytes are read. The system rows come from a login
// block and version words that SystemInfoInput only points to, so a test can change the buffer and
// ask again.
struct InfoStatusWire {
    // Eight bytes longer than the 56-byte answer, so that a test can place a value past its end.
    BYTE b[64] = {};
    InfoStatusWire(std::uint32_t mask, std::uint32_t code, std::uint32_t capacity, std::uint32_t freeMb) {
        bo::WriteBE32(b, mask);
        bo::WriteBE32(b + 4, code);
        bo::WriteBE32(b + 8, capacity);
        bo::WriteBE32(b + 12, freeMb);
    }
};

// Finds the first row with this name, which for a disk is its temperature row; the Smart row
// follows at + 1. Gives -1 when the disk is not listed.
int InfoFind(const std::vector<InfoRow>& rows, const char* first) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i][0] == first) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST(InfoRows, SizeTexts) {
    // The unit changes at 1024 and at 1048576 MByte. GByte values are cut, so 1048575 stays at
    // 1023, while TByte values are rounded to two places, which takes 0xFFFFFFFF up to 4096.00.
    // The padding is part of the text, and the largest value outgrows it.
    const struct {
        std::uint64_t mb;
        const char* text;
    } cases[] = {
        {0, "    0 MByte"},        {1023, " 1023 MByte"},
        {1024, "    1 GByte"},     {1048575, " 1023 GByte"},
        {1048576, "  1.00 TByte"}, {1049599, "  1.00 TByte"},
        {1572864, "  1.50 TByte"}, {0xFFFFFFFFull, "4096.00 TByte"},
    };
    for (const auto& c : cases) EXPECT_EQ(InfoSizeText(c.mb), c.text) << c.mb;
}

TEST(InfoRows, StatusShortAnswerByModelType) {
    // Channels 1 and 3 record, state code 3 (schedule); free above capacity uses nothing.
    InfoStatusWire w(0x5, 3, 1000, 2000);
    auto rows = StatusInfoRows(w.b, 16, 1, 4);
    ASSERT_EQ(rows.size(), 8u);  // sizes, a blank, four channels: no disk rows
    EXPECT_EQ(rows[0][0], "HDD capacity");
    EXPECT_EQ(rows[0][1], " 1000 MByte");
    EXPECT_EQ(rows[1][1], "    0 MByte");
    // 2000 / 1024 is 1.95, cut to 1.
    EXPECT_EQ(rows[2][1], "    1 GByte");
    EXPECT_EQ(rows[3][0], "");
    EXPECT_EQ(rows[4][0], "CH 01");
    EXPECT_EQ(rows[4][1], "Schedule Recording");
    EXPECT_EQ(rows[5][1], "No Recording");
    EXPECT_EQ(rows[6][1], "Schedule Recording");

    // Model type 6 reads each channel's code; 5 and 7 their own list.
    InfoStatusWire six(0, 0, 2048, 1024);
    // Mask and state code are zero in this answer, so the texts can only come from these bytes.
    // Type 6 knows 0 to 4 and treats 9 as not recording; type 5 reads the same 0 as No Recording
    // and has no text for 4.
    const BYTE codes[6] = {3, 4, 0, 9, 1, 2};
    std::memcpy(six.b + 40, codes, 6);
    rows = StatusInfoRows(six.b, 56, 6, 6);
    EXPECT_EQ(rows[1][1], "    1 GByte");
    EXPECT_EQ(rows[4][1], "Schedule Recording");
    EXPECT_EQ(rows[5][1], "Audio Event Recording");
    EXPECT_EQ(rows[6][1], "Normal (TL) Recording");
    EXPECT_EQ(rows[7][1], "No Recording");
    rows = StatusInfoRows(six.b, 56, 5, 6);
    EXPECT_EQ(rows[4][1], "Event Recording");
    EXPECT_EQ(rows[5][1], "");
    EXPECT_EQ(rows[6][1], "No Recording");
    EXPECT_EQ(rows[8][1], "Continuous Recording");
    // Counts past 16 stop at the answer's 16 codes; an empty answer still shows sizes and channels.
    EXPECT_EQ(StatusInfoRows(six.b, 56, 6, 200).size(), 4u + 16u + 1u);
    EXPECT_EQ(StatusInfoRows(nullptr, 0, 1, 16).size(), 4u + 16u + 1u);
}

TEST(InfoRows, StatusDisksAndExtraDisks) {
    InfoStatusWire w(0, 0, 100, 50);
    // The third disk is present with temperature 0, which means it was not checked, and with Smart
    // code 7, which has no text. The second is absent and gets no rows.
    const BYTE present[4] = {1, 0, 1, 0}, temp[4] = {41, 0, 0, 0}, smart[4] = {2, 0, 7, 0};
    std::memcpy(w.b + 16, present, 4);
    std::memcpy(w.b + 20, temp, 4);
    std::memcpy(w.b + 24, smart, 4);
    // Extra disks have the same three groups at 28, 32 and 36, so 29, 33 and 37 belong to the
    // second one.
    w.b[28] = 0, w.b[29] = 1, w.b[33] = 38, w.b[37] = 1;  // extra disk 2
    w.b[56] = 0xFF;                                       // past 56: not read
    auto rows = StatusInfoRows(w.b, 64, 1, 1);
    // Four size rows, one channel, a blank and two rows for each of two disks. Model type 1
    // ignores the extra disk although its bytes are in the answer.
    ASSERT_EQ(rows.size(), 4u + 1u + 1u + 4u);
    const int h1 = InfoFind(rows, "HDD1");
    ASSERT_GE(h1, 0);
    EXPECT_EQ(rows[h1][1], "Temperature");
    EXPECT_EQ(rows[h1][2], "41 (C)");
    EXPECT_EQ(rows[h1 + 1][1], "Smart");
    EXPECT_EQ(rows[h1 + 1][2], "Good");
    EXPECT_EQ(rows[h1 + 2][0], "HDD3");
    EXPECT_EQ(rows[h1 + 2][2], "Not Checked");
    EXPECT_EQ(rows[h1 + 3][2], "");
    EXPECT_EQ(InfoFind(rows, "HDD2"), -1);

    rows = StatusInfoRows(w.b, 56, 7, 1);
    ASSERT_EQ(rows.size(), 4u + 1u + 1u + 6u);
    // The extra disk comes after the built-in ones and takes its own number, 2.
    EXPECT_EQ(rows[10][0], "HDD2");
    EXPECT_EQ(rows[10][2], "38 (C)");
    EXPECT_EQ(rows[11][2], "Bad");
}

TEST(InfoRows, SystemRowsPerModelType) {
    BYTE hello[768] = {};
    DWORD firm[20] = {};
    hello[3] = 0, hello[4] = 2;  // version 0.2: a Player row where the type has one
    const BYTE mac[6] = {0x00, 0x1a, 0xbc, 0x0d, 0xef, 0x99};
    std::memcpy(hello + 8, mac, 6);
    std::memcpy(hello + 48, "UB-1.0", 6);
    std::memset(hello + 112, 'P', 32);  // 32 characters, no terminator
    std::memcpy(hello + 144, "OS-2", 4);
    std::memcpy(hello + 176, "CL-3", 4);
    std::memcpy(hello + 208, "APP-4", 5);
    std::memcpy(hello + 240, "DATA-5", 6);
    std::memcpy(hello + 592, "Kernel", 6);
    std::memcpy(hello + 624, "Front", 5);
    std::memcpy(hello + 656, "Codec", 5);
    firm[0] = 1700000000;  // 2023-11-14 22:13
    firm[3] = 0x80000000;  // negative: 1970
    // The words behind the three dotted versions. 0xFF000010 checks that the parts are unsigned:
    // 255.0.0.16.
    firm[17] = 0x01020304, firm[18] = 0xFF000010, firm[19] = 0;

    SystemInfoInput in;
    in.present = true;
    in.hello = hello;
    in.helloLen = 768;
    in.firmVer = firm;
    in.siteKey = "10.1.2.3:9000";
    in.name = "Gate house";
    in.port = 9000;
    in.modelType = 1;
    auto rows = SystemInfoRows(in);
    ASSERT_EQ(rows.size(), 5u + 6u);
    EXPECT_EQ(rows[0][0], "IP");
    // The part of the key after the colon is cut off; the port row takes its value from in.port.
    EXPECT_EQ(rows[0][1], "10.1.2.3");
    EXPECT_EQ(rows[1][1], "9000");
    EXPECT_EQ(rows[2][1], "Gate house");
    EXPECT_EQ(rows[3][0], "Mac address");
    EXPECT_EQ(rows[3][1], "00:1A:BC:0D:EF:99");
    EXPECT_EQ(rows[5][0], "UBoot version");
    EXPECT_EQ(rows[5][1], "2023  1114  2213");
    EXPECT_EQ(rows[5][2], "UB-1.0");
    EXPECT_EQ(rows[6][0], "OS version");
    EXPECT_EQ(rows[6][1], "1970  0101  0000");
    EXPECT_EQ(rows[7][0], "Client version");
    EXPECT_EQ(rows[8][0], "Player version");
    EXPECT_EQ(rows[8][2], std::string(32, 'P').c_str());
    EXPECT_EQ(rows[9][0], "APP version");
    EXPECT_EQ(rows[10][0], "Data version");
    EXPECT_EQ(rows[10][2], "DATA-5");

    in.modelType = 3;  // no Player row
    EXPECT_EQ(SystemInfoRows(in).size(), 10u);
    // Five site rows and three version rows remain.
    in.modelType = 7;  // no Player, APP or Data
    EXPECT_EQ(SystemInfoRows(in).size(), 8u);
    in.modelType = 1;
    hello[4] = 1;  // version 0.1: no Player row
    EXPECT_EQ(SystemInfoRows(in).size(), 10u);

    in.modelType = 6;
    in.siteKey = "dvr.example";  // no colon: the whole key
    rows = SystemInfoRows(in);
    // As many rows as for type 7 but different ones: the names come from bytes 592, 624 and 656
    // and the values from words 17 to 19.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0][1], "dvr.example");
    EXPECT_EQ(rows[5][0], "Kernel");
    EXPECT_EQ(rows[5][1], "1.2.3.4");
    EXPECT_EQ(rows[6][0], "Front");
    EXPECT_EQ(rows[6][1], "255.0.0.16");
    EXPECT_EQ(rows[7][1], "0.0.0.0");

    in.present = false;
    EXPECT_TRUE(SystemInfoRows(in).empty());
    in.present = true;
    // A login block too short for its fields gives no rows at all, not just the site rows.
    in.helloLen = 100;
    EXPECT_TRUE(SystemInfoRows(in).empty());
}
