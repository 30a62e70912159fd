// Firmware image files: the header and descriptor against hand-written bytes, each check of a header
// image over fixtures whose CRCs zlib computes, the banner time, the name table, rows and types, and
// the candidate rule.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "devices/firmware/FwImage.h"
#include "records/ModelFamily.h"

namespace {

// One crc32 call seeded with 0 covers the whole range, and n is narrowed to zlib's uInt, which the
// small fixtures here fit easily.
std::uint32_t FwZlibCrc(const std::uint8_t* p, std::size_t n) {
    return static_cast<std::uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
}

// Stores the highest byte first, so 0x27051956 at 0 becomes 27 05 19 56. The bytes are set in
// place without a bounds check, so b must already reach at + 4.
void FwPutBE32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = v >> 24;
    b[at + 1] = (v >> 16) & 0xFF;
    b[at + 2] = (v >> 8) & 0xFF;
    b[at + 3] = v & 0xFF;
}

// A leading-header image: magic, time 0x5F000000, `data` bytes, name "TORVANE APP", CRCs from zlib.
std::vector<std::uint8_t> FwLeadingImage(std::size_t data) {
    // Starting from zeros matters twice: the name is padded with NULs, and the header CRC field at
    // 4 is still zero when the header is summed at the end.
    std::vector<std::uint8_t> f(64 + data, 0);
    for (std::size_t i = 0; i < data; ++i) f[64 + i] = static_cast<std::uint8_t>(i * 7 + 3);
    FwPutBE32(f, 0, 0x27051956);
    FwPutBE32(f, 8, 0x5F000000);
    FwPutBE32(f, 12, static_cast<std::uint32_t>(data));
    // The data CRC lies inside the 64 header bytes, so it has to be in place before the header CRC
    // is taken; the other way round the header CRC would be stale.
    FwPutBE32(f, 24, FwZlibCrc(f.data() + 64, data));
    std::memcpy(f.data() + 32, "TORVANE APP", 11);
    FwPutBE32(f, 4, FwZlibCrc(f.data(), 64));
    return f;
}

// The CRC at offset 4 lies within the bytes it covers, so it is zeroed before summing; otherwise
// the old CRC would feed the new one. Tests call this after changing a header field, so that a
// later check fails rather than the header CRC.
void FwReseal(std::vector<std::uint8_t>& f, std::size_t at = 0) {
    FwPutBE32(f, at + 4, 0);
    FwPutBE32(f, at + 4, FwZlibCrc(f.data() + at, 64));
}

// The reader holds a reference to f, so the vector must outlive every call made through it.
FwFileReader FwReaderOf(const std::vector<std::uint8_t>& f) {
    return [&f](std::uint64_t off, void* out, std::size_t n) {
        // Comparing n with what is left avoids off + n, which could wrap, and the first test keeps
        // the subtraction from going below zero. For a 164-byte file, offset 64 takes n = 100 and
        // refuses 101.
        if (off > f.size() || n > f.size() - off) return false;
        std::memcpy(out, f.data() + off, n);
        return true;
    };
}

TEST(FwImage, HeaderAndDescriptorFieldsByByte) {
    const std::vector<std::uint8_t> f = FwLeadingImage(16);
    const FwImageHeader h = FwImageHeader::Read(f.data());
    EXPECT_EQ(h.magic, 0x27051956u);
    EXPECT_EQ(h.time, 0x5F000000u);
    EXPECT_EQ(h.dataSize, 16u);
    EXPECT_EQ(h.Name(), "TORVANE APP");
    std::uint8_t back[64];
    h.Write(back);
    // Writing back must reproduce all 64 bytes, which also covers the fields that have no
    // assertion of their own, such as the two CRCs.
    EXPECT_EQ(std::memcmp(back, f.data(), 64), 0);
    // A name that fills its field has no NUL: it stops at the field.
    FwImageHeader full = h;
    std::memset(full.name, 'A', sizeof full.name);
    EXPECT_EQ(full.Name(), std::string(32, 'A'));

    FwImageDescriptor d;
    d.time = 0x01020304;
    d.type = 5;
    std::memcpy(d.name, "APP", 3);
    std::uint8_t w[56];
    d.Write(w);
    std::uint8_t want[56] = {};
    // The time sits at 4 to 7, highest byte first, and the type at 16. The name starts at 21, not
    // at a multiple of four. Comparing all 56 bytes also requires the gaps between the fields to
    // be zero.
    want[4] = 0x01, want[5] = 0x02, want[6] = 0x03, want[7] = 0x04, want[16] = 5;
    want[21] = 'A', want[22] = 'P', want[23] = 'P';
    EXPECT_EQ(std::memcmp(w, want, 56), 0);
    EXPECT_EQ(FwImageDescriptor::Read(w).time, 0x01020304u);
}

TEST(FwImage, ChecksOfAHeaderImage) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::uint64_t headerAt;
        FwImageCheck want;
    };
    std::vector<Case> cases;
    cases.push_back({"good", FwLeadingImage(100), 0, FwImageCheck::Ok});
    cases.push_back({"no data", FwLeadingImage(0), 0, FwImageCheck::Ok});
    auto badHeader = FwLeadingImage(100);
    badHeader[9] ^= 1;  // the time changed after sealing
    cases.push_back({"bad header CRC", badHeader, 0, FwImageCheck::BadHeaderCrc});
    auto badMagic = FwLeadingImage(100);
    badMagic[0] = 0x28;
    // Without a new seal the header CRC would be wrong too, and the case could not single out the
    // magic.
    FwReseal(badMagic);
    cases.push_back({"bad magic, right header CRC", badMagic, 0, FwImageCheck::BadMagic});
    auto badData = FwLeadingImage(100);
    // This is byte 50 of the data. The header is untouched and its own CRC still matches, so only
    // the data CRC can fail.
    badData[64 + 50] ^= 0xFF;
    cases.push_back({"bad data CRC", badData, 0, FwImageCheck::BadDataCrc});
    auto past = FwLeadingImage(100);
    // The value is chosen to overflow: 0xFFFFFFF0 + 64 is 0x30 (48) in 32 bits, which would seem
    // to fit in the 164-byte file. The sum must therefore not be taken in 32 bits.
    FwPutBE32(past, 12, 0xFFFFFFF0u);  // a lying size
    FwReseal(past);
    cases.push_back({"size past the end", past, 0, FwImageCheck::SizePastEnd});
    auto cut = FwLeadingImage(100);
    // The header still promises 100 data bytes, but only 120 - 64 = 56 are left.
    cut.resize(120);
    cases.push_back({"cut short", cut, 0, FwImageCheck::SizePastEnd});
    cases.push_back({"shorter than a header", std::vector<std::uint8_t>(63, 0), 0, FwImageCheck::Short});
    cases.push_back({"empty", {}, 0, FwImageCheck::Short});
    // Trailer form: 14 00 00 EA, data, then the header in the last 64 bytes; the data CRC is not read.
    std::vector<std::uint8_t> trailer(200, 0x55);
    trailer[0] = 0x14, trailer[1] = 0x00, trailer[2] = 0x00, trailer[3] = 0xEA;
    {
        auto h = FwLeadingImage(0);
        // 136 is 200 - 64, the data in front of the header, and it is also the headerAt given for
        // this case.
        FwPutBE32(h, 12, 136);
        FwPutBE32(h, 24, 0x12345678);
        FwReseal(h);
        std::copy(h.begin(), h.begin() + 64, trailer.end() - 64);
    }
    cases.push_back({"trailer", trailer, 136, FwImageCheck::Ok});
    for (const Case& c : cases) {
        FwImageHeader h;
        EXPECT_EQ(CheckFwHeaderImage(FwReaderOf(c.file), c.file.size(), c.headerAt, &h), c.want) << c.what;
    }
    // A file that cannot be read as far as it claims.
    const auto good = FwLeadingImage(100);
    // The claimed size is 264 for a 164-byte file. The check still passes because the header's own
    // size, 100, bounds what has to be read, and the reader would refuse anything past 164.
    EXPECT_EQ(CheckFwHeaderImage(FwReaderOf(good), good.size() + 100, 0, nullptr), FwImageCheck::Ok);
    const FwFileReader failing = [](std::uint64_t, void*, std::size_t) { return false; };
    // 1000 bytes is more than a header needs, so the failed read decides the result and not the
    // size.
    EXPECT_EQ(CheckFwHeaderImage(failing, 1000, 0, nullptr), FwImageCheck::Unreadable);
}

// TZ belongs to the whole process, so the fixture saves it, pins UTC for the test and puts it
// back; otherwise later tests in the same run would parse local times in a changed zone.
class FwBannerTz : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_had = tz != nullptr;
        // The text is copied because the pointer from getenv may no longer be valid once setenv
        // has run.
        if (tz) m_old = tz;
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Keeps an unset TZ apart from an empty one, so that an unset variable is removed again and
    // not restored as "".
    bool m_had = false;
    std::string m_old;
};

TEST_F(FwBannerTz, BannerTimeReadsOnlyTheBytesGiven) {
    const char banner[] = "U-Boot 1.1.4 (Dec  6 2006 - 14:59:59)";
    std::time_t t = 0;
    ASSERT_EQ(ParseBootBannerTime(banner, sizeof banner - 1, &t), 0);
    EXPECT_EQ(t, 1165417199);
    const char lower[] = "U-Boot 1.1.4 (dec  6 2006 - 14:59:59)";
    EXPECT_EQ(ParseBootBannerTime(lower, sizeof lower - 1, &t), -1);
    EXPECT_EQ(ParseBootBannerTime("no parenthesis", 14, &t), -1);
    // The "(" beyond the bytes read, and a banner that ends before its seconds.
    EXPECT_EQ(ParseBootBannerTime(banner, 13, &t), -1);
    // Dropping the NUL and the last three characters leaves the text ending in "14:59:". The line
    // before passes 13 bytes, which stop just short of the "(" at index 13.
    EXPECT_EQ(ParseBootBannerTime(banner, sizeof banner - 4, &t), -1);
    // Local time: at UTC+9 the same banner is 32,400 s earlier.
    setenv("TZ", "JST-9", 1);
    tzset();
    ASSERT_EQ(ParseBootBannerTime(banner, sizeof banner - 1, &t), 0);
    EXPECT_EQ(t, 1165417199 - 32400);
    // The parse skips leading blanks, stops at the first character that is not a digit and accepts
    // a minus sign. Text with no leading number gives 0, not an error.
    EXPECT_EQ(ParseN2150Time("  1234567x"), 1234567);
    EXPECT_EQ(ParseN2150Time("dec       "), 0);
    EXPECT_EQ(ParseN2150Time("-5        "), -5);
}

TEST(FwImage, NameTableRowsTypesAndCandidates) {
    EXPECT_EQ(GetImageKindByName("vuboot600"), 0);
    EXPECT_EQ(GetImageKindByName("FPGA K3021"), 1);
    EXPECT_EQ(GetImageKindByName("AMBREL KERNEL"), 2);
    EXPECT_EQ(GetImageKindByName("RAMDISK K2150"), 3);
    EXPECT_EQ(GetImageKindByName("APP K3020"), 4);
    // Matching is case-sensitive: "APP K3020" is kind 4, but its lower-case form finds nothing.
    EXPECT_EQ(GetImageKindByName("app k3020"), -1);
    EXPECT_EQ(GetImageKindByName(""), -1);

    // M7000 0.1: no player row; 0.2: the player row.
    const FwRowLayout without = FwRowLayoutOf(MF_M7000, 0, 1), with = FwRowLayoutOf(MF_M7000, 0, 2);
    EXPECT_EQ(without, FwRowLayout::WithoutPlayer);
    EXPECT_EQ(with, FwRowLayout::WithPlayer);
    EXPECT_EQ(FwRowLayoutOf(MF_P6000, 3, 0), FwRowLayout::WithoutPlayer);
    EXPECT_EQ(FwRowLayoutOf(MF_N2150, 3, 0), FwRowLayout::N2150);
    // The player row is type 2 at row 3. Without it types 5 and 6 move up one row, to 3 and 4.
    // Type 1 has no row in either layout.
    const int withTypes[] = {0, 3, 4, 2, 5, 6, -1};
    const int withoutTypes[] = {0, 3, 4, 5, 6, -1, -1};
    // Row 6 lies past the end of both layouts and must give -1. The way back from type to row is
    // checked only where the row has a type.
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(GetIdxToType(with, row), withTypes[row]) << row;
        EXPECT_EQ(GetIdxToType(without, row), withoutTypes[row]) << row;
        if (withTypes[row] >= 0) {
            EXPECT_EQ(GetTypeToIdx(with, withTypes[row]), row);
        }
        if (withoutTypes[row] >= 0) {
            EXPECT_EQ(GetTypeToIdx(without, withoutTypes[row]), row);
        }
    }
    EXPECT_EQ(GetTypeToIdx(without, 2), -1);
    EXPECT_EQ(GetTypeToIdx(with, 1), -1);
    EXPECT_EQ(GetIdxToType(FwRowLayout::N2150, 2), 2);
    EXPECT_EQ(GetIdxToType(FwRowLayout::N2150, 3), -1);
    EXPECT_EQ(GetIdxToType(with, -1), -1);

    // 100 then 200 against the recorder's 150: the second; against 250: neither; ties keep the first.
    struct Case {
        std::uint32_t recorder;
        std::uint32_t first, second;
        int want;  // 0 none, 1 first, 2 second
    } cases[] = {{150, 100, 200, 2}, {250, 100, 200, 0}, {50, 200, 200, 1}, {50, 200, 100, 1}};
    for (const Case& c : cases) {
        bool present = false;
        std::uint32_t time = 0;
        int got = 0;
        const std::uint32_t files[2] = {c.first, c.second};
        // Replays a scan by hand: a file must be newer than the recorder and, once one is held,
        // newer than that too. With {50, 200, 100}, 200 is taken; 100 beats 50 but not 200, so the
        // first stays.
        for (int i = 0; i < 2; ++i)
            if (FwTakesCandidate(present, time, c.recorder, files[i])) {
                present = true;
                time = files[i];
                got = i + 1;
            }
        EXPECT_EQ(got, c.want) << c.recorder << " " << c.first << " " << c.second;
    }
    // Unsigned: a time past 2^31 is newer, not negative.
    EXPECT_TRUE(FwTakesCandidate(false, 0, 0x7FFFFFFF, 0x80000000u));
}

}  // namespace
