// The e-map file against hand-written bytes: the header block, record order, the reading rules and the
// disk writes.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "devices/emap/EMapFile.h"
#include "support/ByteFixture.h"
#include "support/TestSupport.h"

namespace {

using EMapFileBytes = std::vector<std::uint8_t>;

// Lowest byte first, as the file stores its numbers: 29204 is 0x7214 and comes out as 14 72 00 00,
// the opening bytes the header tests expect.
EMapFileBytes EMapFileLe(std::uint32_t v) {
    return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
}

// A record at its table offset, fields at their record offsets, written out by number.
void EMapFilePutRecord(EMapFileBytes& block, int index, BYTE used, BYTE selected, int l, int t, int r, int b,
                       int direction, int channel, int port, const std::string& address) {
    // The table starts after the 4-byte size, 292 bytes a record: index 0 begins at 4, index 99 at
    // 28912, and that one ends at 29204, the length of the block.
    const std::size_t at = 4 + static_cast<std::size_t>(index) * 292;
    block.at(at + 0) = used;
    block.at(at + 1) = selected;
    const int fields[] = {l, t, r, b, direction, channel, port};
    // The seven numbers lie 4 bytes apart: l at record offset 4, t at 8, r at 12, b at 16,
    // direction at 20, channel at 24, port at 28. Offsets 2 and 3 keep what the block held.
    for (int k = 0; k < 7; ++k) {
        const EMapFileBytes v = EMapFileLe(static_cast<std::uint32_t>(fields[k]));
        std::copy(v.begin(), v.end(), block.begin() + static_cast<long>(at + 4 + 4 * k));
    }
    // No NUL is written, so the block must be zeroed beforehand for the text to end. The field has
    // 292 - 32 = 260 bytes: a 260-character address fills it without a terminator, and a longer
    // one would spill into the next record.
    std::copy(address.begin(), address.end(), block.begin() + static_cast<long>(at + 32));
}

CGridItem EMapFileIcon(const char* address, int port, int channel, int left, int top, bool on = false,
                       int direction = 0) {
    CGridItem icon;
    icon.m_rect = CRect(left, top, left + 21, top + 22);
    icon.m_strText = address;
    icon.m_nValue = port;
    icon.m_nIndex = channel;
    icon.m_nDirection = direction;
    icon.m_bOn = on;
    return icon;
}

EMapFileBytes EMapFileRead(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return EMapFileBytes(std::istreambuf_iterator<char>(in), {});
}

void EMapFileWrite(const std::filesystem::path& p, const EMapFileBytes& b) {
    // The stream is a temporary: opening it truncates the file, and its end at the semicolon
    // flushes and closes it, so a read right after sees the whole content.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

}  // namespace

TEST(EMapFileHeader, EmptyMapIsTheSizeThenZeros) {
    const std::vector<BYTE> block = BuildEMapHeader({});
    EXPECT_EQ(block, ztest::Fixture(29204, {{0, {0x14, 0x72, 0x00, 0x00}}}));
}

TEST(EMapFileHeader, OneAddedIconIsRecordZero) {
    // Added through the window: centred in the map area, selected, "Camera ID" 03.
    const std::vector<BYTE> block = BuildEMapHeader({EMapFileIcon("127.0.0.1", 2000, 2, 372, 221, true)});
    // 372 is 0x174 and 221 is 0xDD; the far corner is 372 + 21 = 393 (0x189) and 221 + 22 = 243
    // (0xF3). Channel 2 counts from zero, hence "Camera ID" 03, and port 2000 is 0x7D0.
    const EMapFileBytes expected = ztest::Fixture(
        29204, {{0, {0x14, 0x72, 0x00, 0x00}},
                {4, {0x01, 0x01, 0x00, 0x00, 0x74, 0x01, 0x00, 0x00, 0xDD, 0x00, 0x00, 0x00, 0x89, 0x01,
                     0x00, 0x00, 0xF3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                     0xD0, 0x07, 0x00, 0x00, '1',  '2',  '7',  '.',  '0',  '.',  '0',  '.',  '1',  0x00}}});
    EXPECT_EQ(block, expected);
}

TEST(EMapFileHeader, LongAddressStaysTerminatedAndHundredIconsAtMost) {
    std::list<CGridItem> icons;
    // Ports run from 1 to 101, so a record's port tells which icon landed there.
    for (int i = 0; i < 101; ++i) icons.push_back(EMapFileIcon("h", i + 1, 0, 124, 27));
    // 300 characters meet a 260-byte field: 259 are kept and the NUL takes the last byte, at
    // record offset 32 + 259 = 291.
    icons.front().m_strText = std::string(300, 'a').c_str();
    const std::vector<BYTE> block = BuildEMapHeader(icons);
    ASSERT_EQ(block.size(), 29204u);
    EXPECT_EQ(block[4 + 32 + 258], 'a');
    EXPECT_EQ(block[4 + 32 + 259], 0);
    EXPECT_EQ(block[4 + 99 * 292 + 28], 100);  // the 100th icon's port; the 101st has no room
}

TEST(EMapFileRead, UsedRecordsInReverseOrderLastSelectedWins) {
    EMapFileBytes file(29204, 0);
    EMapFilePutRecord(file, 0, 1, 0, 200, 100, 221, 122, 3, 0, 2000, "10.0.0.1");   // A
    EMapFilePutRecord(file, 1, 2, 0, 210, 110, 231, 132, 0, 1, 2001, "10.0.0.2");   // B: used byte 2
    EMapFilePutRecord(file, 2, 1, 1, 220, 120, 241, 142, 1, 2, 2002, "10.0.0.3");   // C
    EMapFilePutRecord(file, 3, 1, 1, 230, 130, 251, 152, 7, 15, 2003, "10.0.0.4");  // D
    // B drops out because its used byte is 2, not 1. C and D are both marked selected, yet only D,
    // the later record, stays on.
    const std::list<CGridItem> icons = ReadEMapIcons(file.data(), file.size());
    ASSERT_EQ(icons.size(), 3u);
    auto it = icons.begin();
    EXPECT_STREQ(it->m_strText, "10.0.0.4");
    EXPECT_TRUE(it->m_bOn);
    EXPECT_EQ(it->m_rect, CRect(230, 130, 251, 152));
    EXPECT_EQ(it->m_nDirection, 7);
    EXPECT_EQ(it->m_nIndex, 15);
    EXPECT_EQ(it->m_nValue, 2003);
    ++it;
    EXPECT_STREQ(it->m_strText, "10.0.0.3");
    EXPECT_FALSE(it->m_bOn);
    ++it;
    EXPECT_STREQ(it->m_strText, "10.0.0.1");
    EXPECT_FALSE(it->m_bOn);

    // Saved right after: D, C, A at the front, only D selected.
    EMapFileBytes expected(29204, 0);
    expected[0] = 0x14, expected[1] = 0x72;
    EMapFilePutRecord(expected, 0, 1, 1, 230, 130, 251, 152, 7, 15, 2003, "10.0.0.4");
    EMapFilePutRecord(expected, 1, 1, 0, 220, 120, 241, 142, 1, 2, 2002, "10.0.0.3");
    EMapFilePutRecord(expected, 2, 1, 0, 200, 100, 221, 122, 3, 0, 2000, "10.0.0.1");
    // Saving keeps the list's order, so a read followed by a save reverses the table. The gap B
    // left closes, and C's selected byte goes to 0.
    EXPECT_EQ(BuildEMapHeader(icons), expected);
}

TEST(EMapFileRead, LengthsAndPicturePart) {
    EMapFileBytes file(29204, 0);
    EMapFilePutRecord(file, 0, 1, 0, 300, 200, 321, 222, 0, 0, 80, "a");
    EMapFilePutRecord(file, 99, 1, 0, 300, 200, 321, 222, 0, 0, 81, "b");
    // Exactly the block: icons, no picture.
    EXPECT_EQ(ReadEMapIcons(file.data(), file.size()).size(), 2u);
    EXPECT_TRUE(EMapPictureBytes(file.data(), file.size()).empty());
    // Shorter: the cut-off records are empty.
    EXPECT_EQ(ReadEMapIcons(file.data(), 29204 - 292).size(), 1u);
    EXPECT_TRUE(EMapPictureBytes(file.data(), 100).empty());
    EXPECT_TRUE(ReadEMapIcons(nullptr, 0).empty());
    // Offset 0 plays no part in reading.
    file[0] = 0xDE, file[1] = 0xAD, file[2] = 0xBE, file[3] = 0xEF;
    EXPECT_EQ(ReadEMapIcons(file.data(), file.size()).size(), 2u);
    file.insert(file.end(), {0x47, 0x49, 0x46});
    EXPECT_EQ(EMapPictureBytes(file.data(), file.size()), (std::vector<BYTE>{0x47, 0x49, 0x46}));
}

TEST(EMapFileRead, HostileRecords) {
    struct Case {
        const char* what;
        BYTE used;
        int l, t, r, b, direction, channel;
        std::size_t kept;
        CRect rect;
    };
    // A record is kept when its used byte is exactly 1, its direction is 0 to 7 and its channel 0
    // to 15; otherwise it is dropped whole, not corrected. A bad rectangle is corrected instead:
    // "huge" keeps its corner at 130, 30 and gets the icon size, 130 + 21 = 151 and 30 + 22 = 52.
    const Case cases[] = {
        {"plain", 1, 300, 200, 321, 222, 0, 0, 1, CRect(300, 200, 321, 222)},
        {"used 0xFF", 0xFF, 300, 200, 321, 222, 0, 0, 0, {}},
        {"direction 8", 1, 300, 200, 321, 222, 8, 0, 0, {}},
        {"direction -1", 1, 300, 200, 321, 222, -1, 0, 0, {}},
        {"channel 16", 1, 300, 200, 321, 222, 0, 16, 0, {}},
        {"channel -1", 1, 300, 200, 321, 222, 0, -1, 0, {}},
        {"far left and up", 1, INT_MIN, INT_MIN, INT_MIN + 21, INT_MIN + 22, 0, 0, 1,
         CRect(124, 27, 145, 49)},
        {"far right and down", 1, INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0, 0, 1, CRect(620, 416, 641, 438)},
        {"huge", 1, 130, 30, INT_MAX, INT_MAX, 0, 0, 1, CRect(130, 30, 151, 52)},
    };
    for (const Case& c : cases) {
        EMapFileBytes file(29204, 0);
        // The extreme corners matter because plain int arithmetic overflows on them: "far right
        // and down" has its left at INT_MAX and its right at INT_MIN.
        EMapFilePutRecord(file, 5, c.used, 0, c.l, c.t, c.r, c.b, c.direction, c.channel, 1, "x");
        const std::list<CGridItem> icons = ReadEMapIcons(file.data(), file.size());
        ASSERT_EQ(icons.size(), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(icons.front().m_rect, c.rect) << c.what;
        }
    }
    // An address without its NUL ends within its 260 bytes, whatever follows (here records whose used
    // byte is 0x41, skipped).
    EMapFileBytes file(29204 + 10, 0x41);
    // Clears the size and record 0 only. Record 1 starts right behind the address field, so 0x41
    // follows the last 'z' and no NUL is near to end the text.
    std::fill(file.begin(), file.begin() + 4 + 292, 0);
    EMapFilePutRecord(file, 0, 1, 0, 300, 200, 321, 222, 0, 0, 1, std::string(260, 'z'));
    const std::list<CGridItem> icons = ReadEMapIcons(file.data(), file.size());
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons.front().m_strText.str(), std::string(259, 'z'));
}

TEST(EMapFileDrag, ClampKeepsSizeFlushWithTheCrossedEdge) {
    struct Case {
        CRect moved, expected;
    };
    // The map area runs from 124 to 641 across and 27 to 438 down. Left 110 is 14 short, so both
    // sides move by 14, to 124 and 145. Bottom 450 is 12 over, which gives 416 and 438. The third
    // case crosses two edges and is moved on both axes.
    const Case cases[] = {
        {CRect(110, 200, 131, 222), CRect(124, 200, 145, 222)},  // left 110
        {CRect(300, 428, 321, 450), CRect(300, 416, 321, 438)},  // bottom 450
        {CRect(630, 10, 651, 32), CRect(620, 27, 641, 49)},      // right and top
        {CRect(300, 200, 321, 222), CRect(300, 200, 321, 222)},  // inside
    };
    for (const Case& c : cases) EXPECT_EQ(ClampEMapIconRect(c.moved), c.expected);
}

TEST(EMapFileDisk, NewFileIsBlockThenPictureAndBoundSaveRewritesOnlyTheBlock) {
    ztest::TempDir dir;
    const std::filesystem::path p = dir.path() / "site.cef";
    const std::vector<BYTE> picture = {0xFF, 0xD8, 0xFF, 0xE0, 0x01, 0x02, 0xFF, 0xD9};
    ASSERT_TRUE(WriteNewEMapFile(p.c_str(), BuildEMapHeader({}), picture));
    EMapFileBytes expected = ztest::Fixture(29204, {{0, {0x14, 0x72, 0x00, 0x00}}});
    expected.insert(expected.end(), picture.begin(), picture.end());
    EXPECT_EQ(EMapFileRead(p), expected);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "site.cef.tmp"));

    // Bound: only the block changes; the picture behind it is left as it is.
    EMapFileBytes changed = EMapFileRead(p);
    // One picture byte is changed on disk, so a save that put the first picture back would show up
    // in the comparison below.
    changed.back() = 0x00;
    EMapFileWrite(p, changed);
    ASSERT_TRUE(
        RewriteEMapHeader(p.c_str(), BuildEMapHeader({EMapFileIcon("127.0.0.1", 2000, 2, 372, 221, true)})));
    const EMapFileBytes after = EMapFileRead(p);
    ASSERT_EQ(after.size(), changed.size());
    EXPECT_EQ(after[4], 0x01);
    EXPECT_TRUE(std::equal(after.begin() + 29204, after.end(), changed.begin() + 29204));

    std::vector<BYTE> back;
    ASSERT_TRUE(ReadEMapFileBytes(p.c_str(), back));
    EXPECT_EQ(back, after);
    // The file has 29212 bytes. The vector still holds them from the read before, so a refusal has
    // to empty it too.
    EXPECT_FALSE(ReadEMapFileBytes(p.c_str(), back, 100));  // past the cap: refused, nothing taken
    EXPECT_TRUE(back.empty());
}

TEST(EMapFileDisk, FailedWritesLeaveNoFile) {
    ztest::TempDir dir;
    const std::filesystem::path missing = dir.path() / "no" / "such" / "site.cef";
    // Missing folders are not created on the way: the parent must still be absent after the
    // failure.
    EXPECT_FALSE(WriteNewEMapFile(missing.c_str(), BuildEMapHeader({}), {}));
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
    // A bound file that went away is not created again by a Save.
    const std::filesystem::path gone = dir.path() / "gone.cef";
    EXPECT_FALSE(RewriteEMapHeader(gone.c_str(), BuildEMapHeader({})));
    EXPECT_FALSE(std::filesystem::exists(gone));
    std::vector<BYTE> bytes;
    EXPECT_FALSE(ReadEMapFileBytes(gone.c_str(), bytes));
}
