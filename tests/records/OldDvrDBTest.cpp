/*
 * Checks how database images of many lengths are turned into one of two fixed records and back
 * again. The form and the image length together give the version; ConvertOldDbImage then spreads
 * the image over the record and leaves multi-byte fields in host order. SerializeOldDbImage
 * reverses this for a given length, and BuildOldDbUpdate puts a checksum before the result. Tests
 * that look at raw record bytes against the image first call ToNetworkOrder. The images are
 * pseudo-random with fixed seeds, so a failure comes back the same way on the next run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/Crc32.h"
#include "records/OldDvrDB.h"

namespace {

std::vector<BYTE> RandomImage(std::size_t length, unsigned seed) {
    std::vector<BYTE> v(length);
    std::mt19937 g(seed);
    // The standard fixes the output of mt19937 for a given seed, so the images are the same with
    // every library. The cast keeps the low 8 bits of each number.
    for (auto& b : v) b = static_cast<BYTE>(g());
    return v;
}

struct LengthCase {
    DbLayout form;
    std::size_t length;
    int version;
};

// Version numbers belong to a form: version 2 is 1744 bytes in the long form and 1052 in the short
// one. The last length of each form, 2200 or 1280, fills the whole record.
constexpr LengthCase kLengths[] = {
    {DbLayout::Long2200, 1744, 2},  {DbLayout::Long2200, 1752, 3},  {DbLayout::Long2200, 1816, 4},
    {DbLayout::Long2200, 1836, 5},  {DbLayout::Long2200, 1964, 6},  {DbLayout::Long2200, 1968, 7},
    {DbLayout::Long2200, 2196, 8},  {DbLayout::Long2200, 2200, 9},  {DbLayout::Short1280, 1048, 1},
    {DbLayout::Short1280, 1052, 2}, {DbLayout::Short1280, 1072, 3}, {DbLayout::Short1280, 1088, 4},
    {DbLayout::Short1280, 1108, 5}, {DbLayout::Short1280, 1140, 6}, {DbLayout::Short1280, 1144, 7},
    {DbLayout::Short1280, 1276, 8}, {DbLayout::Short1280, 1280, 9},
};

void Convert(DbLayout form, const std::vector<BYTE>& image, DvrDB2200& l, DvrDB1280& s, DbRecord*& rec,
             bool& ok, int& version) {
    // The caller owns both records, and rec points at the one that was filled, so it is valid only
    // as long as they are. The casts are needed because the two record pointers have no common
    // type for the conditional operator.
    rec = form == DbLayout::Long2200 ? static_cast<DbRecord*>(&l) : static_cast<DbRecord*>(&s);
    ok = ConvertOldDbImage(*rec, image.data(), image.size(), version);
}

}  // namespace

TEST(OldDvrDB, RecordFormBySubType) {
    EXPECT_EQ(OldDbLayoutForSubType(1), DbLayout::Long2200);
    EXPECT_EQ(OldDbLayoutForSubType(3), DbLayout::Long2200);
    for (int t : {0, 2, 4, 7}) EXPECT_EQ(OldDbLayoutForSubType(t), DbLayout::Short1280) << t;
}

TEST(OldDvrDB, VersionByLengthAndTheImageComesBackUnchanged) {
    for (const auto& c : kLengths) {
        EXPECT_EQ(OldDbVersionForLength(c.form, c.length), c.version) << c.length;
        const auto image = RandomImage(c.length, static_cast<unsigned>(c.length));
        DvrDB2200 l;
        DvrDB1280 s;
        DbRecord* rec;
        bool ok;
        int version = 0;
        Convert(c.form, image, l, s, rec, ok, version);
        ASSERT_TRUE(ok) << c.length;
        EXPECT_EQ(version, c.version);
        EXPECT_TRUE(rec->InHostOrder());

        // With a null buffer of size 0 the call writes nothing and just reports the length it
        // needs.
        EXPECT_EQ(SerializeOldDbImage(*rec, c.length, nullptr, 0), c.length);
        // The buffer is ten bytes too long and filled with 0xEE, so a write past the image would
        // show.
        std::vector<BYTE> back(c.length + 10, 0xEE);
        EXPECT_EQ(SerializeOldDbImage(*rec, c.length, back.data(), back.size()), c.length);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), back.begin())) << c.length;
        EXPECT_EQ(back[c.length], 0xEE);  // nothing past the image
    }
}

// Some shorter images lack bytes in the middle of the record, so their tail moves up and the hole
// has to stay zero. The 1744-byte image leaves 72 bytes, 972 to 1043. The 1752-byte one has 8
// bytes more and leaves 64.
TEST(OldDvrDB, SplitVersionsLeaveTheirGapZero) {
    const struct {
        DbLayout form;
        std::size_t length;
        int gapFirst, gapLast;
    } cases[] = {
        {DbLayout::Long2200, 1744, 972, 1043}, {DbLayout::Long2200, 1752, 972, 1035},
        {DbLayout::Short1280, 1048, 300, 339}, {DbLayout::Short1280, 1052, 334, 337},
        {DbLayout::Short1280, 1072, 316, 331},
    };
    for (const auto& c : cases) {
        const auto image = RandomImage(c.length, 5);
        DvrDB2200 l;
        DvrDB1280 s;
        DbRecord* rec;
        bool ok;
        int version;
        Convert(c.form, image, l, s, rec, ok, version);
        ASSERT_TRUE(ok);
        rec->ToNetworkOrder();
        for (int k = c.gapFirst; k <= c.gapLast; ++k) ASSERT_EQ(rec->Bytes()[k], 0) << c.length << " @" << k;
    }
    // 1,052 bytes: image 302..303 live at record 338..339.
    const auto image = RandomImage(1052, 6);
    DvrDB1280 s;
    int version;
    ASSERT_TRUE(ConvertOldDbImage(s, image.data(), image.size(), version));
    // Without this step the 16-bit and 32-bit fields would be in host order, and on a
    // little-endian machine their bytes would not match the image.
    s.ToNetworkOrder();
    EXPECT_EQ(s.Bytes()[338], image[302]);
    EXPECT_EQ(s.Bytes()[339], image[303]);
    EXPECT_EQ(s.Bytes()[332], image[300]);
    // 1,744 bytes: image 972.. sits at record 1044..
    const auto longImage = RandomImage(1744, 7);
    DvrDB2200 l;
    ASSERT_TRUE(ConvertOldDbImage(l, longImage.data(), longImage.size(), version));
    l.ToNetworkOrder();
    // 772 is 1744 - 972, so the whole tail of the image is compared. It ends at record byte 1816.
    EXPECT_EQ(0, std::memcmp(l.Bytes() + 1044, longImage.data() + 972, 772));
}

TEST(OldDvrDB, MultiByteFieldsAreHostOrderInTheRecord) {
    auto image = RandomImage(1280, 8);
    image[1180] = 0x0A, image[1181] = 0x0B;
    bo::WriteBE16(image.data() + 300, 0x0102);  // PTZ ID of camera 0
    DvrDB1280 s;
    int version;
    ASSERT_TRUE(ConvertOldDbImage(s, image.data(), image.size(), version));
    std::uint16_t v;
    // Copying the two raw bytes into a host integer shows that the record itself holds host order,
    // without help from Get.
    std::memcpy(&v, s.Bytes() + 1180, 2);
    EXPECT_EQ(v, 0x0A0B);
    EXPECT_EQ(s.Get(db1280::ptz_id, 0), 0x0102);
    s.Set(db1280::ptz_id, 3, 77);

    auto longImage = RandomImage(2200, 9);
    bo::WriteBE32(longImage.data() + 872, 0x8001u);
    // The limits are rows of 16 two-byte values, 32 bytes a row, so entry [3][15] is at 1968 + 96
    // + 30 = 2094.
    bo::WriteBE16(longImage.data() + 1968 + 32 * 3 + 2 * 15, 9);
    DvrDB2200 l;
    ASSERT_TRUE(ConvertOldDbImage(l, longImage.data(), longImage.size(), version));
    EXPECT_EQ(l.Get(db2200::covert_mask), 0x8001u);
    EXPECT_EQ(l.Get(db2200::ptz_limit, 3, 15), 9);

    std::vector<BYTE> payload;
    // The payload is a 4-byte big-endian CRC followed by the image in network order, hence 1284
    // bytes. The CRC covers the image and not itself. Entry 3 of ptz_id, set to 77 above, is at
    // 300 + 2 * 3 = 306 of the image.
    ASSERT_TRUE(BuildOldDbUpdate(s, 1280, payload));
    ASSERT_EQ(payload.size(), 1284u);
    EXPECT_EQ(bo::ReadBE32(payload.data()), Crc32(0, payload.data() + 4, 1280));
    EXPECT_EQ(payload[4 + 1180], 0x0A);
    EXPECT_EQ(bo::ReadBE16(payload.data() + 4 + 306), 77);
}

TEST(OldDvrDB, UnknownLengthIsRefusedAndNothingIsSent) {
    const struct {
        DbLayout form;
        std::size_t length;
    } cases[] = {{DbLayout::Short1280, 1100},
                 {DbLayout::Long2200, 1745},
                 {DbLayout::Long2200, 1280},
                 {DbLayout::Short1280, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(OldDbVersionForLength(c.form, c.length), 0) << c.length;
        const auto image = RandomImage(c.length, 10);
        DvrDB2200 l;
        DvrDB1280 s;
        DbRecord* rec;
        bool ok;
        // A value other than 0 is put in first, so the check can tell that a refused image leaves
        // the caller's version alone.
        int version = 4;
        Convert(c.form, image, l, s, rec, ok, version);
        EXPECT_FALSE(ok) << c.length;
        EXPECT_EQ(version, 4);  // the earlier version is not replaced
        for (std::size_t k = 0; k < rec->Size(); ++k) ASSERT_EQ(rec->Bytes()[k], 0);
        std::vector<BYTE> buf(4000);
        EXPECT_EQ(SerializeOldDbImage(*rec, c.length, buf.data(), buf.size()), 0u);
        EXPECT_EQ(SerializeOldDbImage(*rec, c.length, nullptr, 0), 0u);
        std::vector<BYTE> payload;
        EXPECT_FALSE(BuildOldDbUpdate(*rec, c.length, payload));
        EXPECT_TRUE(payload.empty());
    }
    DvrDB1280 s;
    std::vector<BYTE> small(100);
    // A buffer that is too small gives 0, the same answer as an unknown length, and not the count
    // of a cut image.
    EXPECT_EQ(SerializeOldDbImage(s, 1280, small.data(), small.size()), 0u);
}

TEST(OldDvrDB, TextsStayInsideTheirFields) {
    DvrDB2200 l;
    // The dwell value is set before the long title, so a title running over it would change the 6.
    l.Set(db2200::cam_dwell, 0, 6);
    const std::string longTitle(40, 'T');
    // Of 40 characters 32 are stored and the false result reports the cut. The full field has no
    // terminator, so GetText has to stop at the field's end.
    EXPECT_FALSE(l.SetText(db2200::cam_title, 0, longTitle.c_str()));
    EXPECT_EQ(l.GetText(db2200::cam_title, 0).GetLength(), 32);
    EXPECT_EQ(l.Get(db2200::cam_dwell, 0), 6);
    EXPECT_FALSE(l.SetText(db2200::user_id, 0, longTitle.c_str()));
    EXPECT_EQ(l.Bytes()[1259], 0);  // the password field starts after
}

// With 1 as the first argument there are 16 two-byte ids from byte 908, so the last is at 938 and
// the table ends at 940. A length of 939 is therefore one byte short and gives 0 ids. With 0 there
// are 4 ids from byte 300, the last at 306.
TEST(OldDvrDB, PtzIdsOfThePtzQuery) {
    auto image = RandomImage(2200, 11);
    bo::WriteBE16(image.data() + 908 + 30, 255);
    std::uint16_t ids[16] = {};
    EXPECT_EQ(ReadOldPtzIds(1, image.data(), image.size(), ids), 16);
    EXPECT_EQ(ids[15], 255);
    bo::WriteBE16(image.data() + 306, 12);
    EXPECT_EQ(ReadOldPtzIds(0, image.data(), 1048, ids), 4);
    EXPECT_EQ(ids[3], 12);
    EXPECT_EQ(ReadOldPtzIds(1, image.data(), 939, ids), 0);
}
