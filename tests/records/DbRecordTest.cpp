/*
 * Tests the configuration record as raw bytes reached through field descriptors: where an element
 * lies, which indices are refused, how text is cut, and how multi-byte values change order. Most
 * tests write through Set or SetText and then look at Bytes() directly, so an error shared by
 * setter and getter cannot hide. The DvrDB tests use the working record; the ClientRecord tests
 * repeat the offset and byte order checks on a DvrDBImage with the family-3 layout, where some
 * fields move and others are absent. A record remembers which byte order it is in, and both the
 * accessors and the conversions depend on that state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/base/ByteOrder.h"
#include "records/DbImageLayout.h"
#include "records/DvrDB.h"

namespace {

// The fixed seed makes the bytes the same in each run, so a failure can be repeated.
template <typename R>
void FillRandom(R& r, unsigned seed) {
    std::mt19937 g(seed);
    for (std::size_t i = 0; i < r.Size(); ++i) r.Bytes()[i] = static_cast<BYTE>(g());
}

// Bytes whose neighbours always differ, so that every swapped byte changes.
template <typename R>
void FillPattern(R& r) {
    // Bytes less than 251 apart always differ, also at the wrap from 250 to 0, so a 2-byte or
    // 4-byte swap changes each byte it touches and the changed bytes can be counted.
    for (std::size_t i = 0; i < r.Size(); ++i) r.Bytes()[i] = static_cast<BYTE>(i % 251);
}

// One element of a field and the byte offset expected for it; j is 0 where the field has a single
// index.
struct OffsetCase {
    const char* what;
    const DbField& f;
    int i, j;
    int offset;
};

}  // namespace

// Offsets follow from row and column. The limits start at 4320 with 16 two-byte values per row, so
// row 3, camera 15 is 4320 + 3 * 32 + 15 * 2 = 4446. Most cases pick a last element, where a wrong
// stride shows up most clearly.
TEST(DvrDBFields, ElementsSitAtTheirOffsets) {
    DvrDB db;
    const OffsetCase cases[] = {
        {"motion grid camera 15 row 8 column 10", db::motion_area.f, 15, db::MotionCell(8, 10), 2351},
        {"extended user 6 id", db::user_id_ext.f, 6, 0, 7202},
        {"extended user 6 password", db::user_password_ext.f, 6, 0, 8802},
        {"extended user 6 right 0", db::user_right_ext.f, 0, 6, 6752},
        {"extended user 49 right 7", db::user_right_ext.f, 7, 49, 7145},
        {"extended user 6 activation", db::user_active_ext.f, 6, 0, 7152},
        {"extended user 49 client log-out", db::user_logout_client_ext.f, 49, 0, 10495},
        {"user 5 right 3", db::user_right.f, 3, 5, 5661},
        {"tilt high camera 15", db::ptz_limit.f, 3, 15, 4446},
        {"preset number input 15 entry 3", db::preset_number.f, 15, 3, 6534},
        {"profile 3 fps camera 15", db::record_profile_fps.f, 3, 15, 11823},
        {"sensor 3 profile audio camera 15", db::sensor_profile_audio.f, 3, 15, 12163},
        {"relay 4 duration", db::relay_duration.f, 3, 0, 12245},
        {"relay 4 mode", db::relay_mode.f, 3, 0, 12249},
        {"live channel user 57 camera 15", db::user_live_channel.f, 57, 15, 11431},
        {"schedule Saturday 23h", db::schedule_table.f, 6, 23, 2551},
    };
    for (const auto& c : cases) EXPECT_EQ(db.OffsetOf(c.f, c.i, c.j), c.offset) << c.what;
}

// A refused write returns false and must leave the record untouched; a read outside the field
// yields 0.
TEST(DvrDBFields, IndexOutsideTheFieldIsRefused) {
    DvrDB db;
    EXPECT_FALSE(db.Set(db::normal_fps, 16, 5));
    EXPECT_FALSE(db.Set(db::normal_fps, -1, 5));
    EXPECT_FALSE(db.Set(db::user_right_ext, 0, 5, 1));  // slots below 6 live in the first table
    EXPECT_FALSE(db.Set(db::user_right, 8, 0, 1));
    EXPECT_FALSE(db.SetText(db::user_id_ext, 50, "x"));
    EXPECT_EQ(db.Get(db::motion_area, 0, 99), 0);
    // A new record is all zero, so any nonzero byte here would come from one of the refused
    // writes.
    for (std::size_t k = 0; k < db.Size(); ++k) ASSERT_EQ(db.Bytes()[k], 0) << k;
}

// Get and Set take and return host values whichever order the record is in; only the stored bytes
// differ. A new record starts in network order, so 0x0102 is first stored as 01 02.
TEST(DvrDBFields, MultiByteValuesFollowTheRecordsOrder) {
    DvrDB db;
    ASSERT_FALSE(db.InHostOrder());
    db.Set(db::post_alarm_duration, 0x0102);
    db.Set(db::sensor_timeout, 0x0A0B0C0Du);
    db.Set(db::ptz_limit, 2, 7, 0x1234);
    EXPECT_EQ(bo::ReadBE16(db.Bytes() + 650), 0x0102);
    EXPECT_EQ(bo::ReadBE32(db.Bytes() + 11600), 0x0A0B0C0Du);
    EXPECT_EQ(bo::ReadBE16(db.Bytes() + 4320 + 64 + 14), 0x1234);

    DBToHostOrder(db);
    EXPECT_EQ(db.Get(db::post_alarm_duration), 0x0102);
    EXPECT_EQ(db.Get(db::sensor_timeout), 0x0A0B0C0Du);
    EXPECT_EQ(db.Get(db::ptz_limit, 2, 7), 0x1234);
    std::uint16_t native;
    // Reads the two bytes as the host would, without Get, to prove that the stored bytes
    // themselves were converted.
    std::memcpy(&native, db.Bytes() + 650, 2);
    EXPECT_EQ(native, 0x0102);

    // Written while the record is in host order, so the conversion that follows has to turn it
    // into big-endian bytes.
    db.Set(db::alarm_mode, 1u);
    DBToNetworkOrder(db);
    EXPECT_EQ(bo::ReadBE32(db.Bytes() + 4456), 1u);
    EXPECT_EQ(db.Get(db::alarm_mode), 1u);
}

// SetText returns false when it had to shorten the text, yet still stores the part that fits. A
// title slot has 32 bytes, so 40 characters become 31 and a terminator, and title 1 at 88 + 32 =
// 120 stays whole.
TEST(DvrDBFields, TextNeverRunsIntoTheNextField) {
    DvrDB db;
    db.SetText(db::cam_title, 1, "NEXT");
    std::memset(db.Bytes() + 88, 'z', 32);  // an earlier title without terminator
    const std::string forty(40, 'A');
    EXPECT_FALSE(db.SetText(db::cam_title, 0, forty.c_str()));
    EXPECT_EQ(std::string(db.GetText(db::cam_title, 0)), std::string(31, 'A'));
    EXPECT_EQ(db.Bytes()[88 + 31], 0);
    EXPECT_EQ(std::string(db.GetText(db::cam_title, 1)), "NEXT");

    EXPECT_TRUE(db.SetText(db::cam_title, 0, "AB"));
    // A shorter text must clear the rest of its slot, or the tail of the earlier 31 characters
    // would remain in the record.
    for (int k = 2; k < 32; ++k) EXPECT_EQ(db.Bytes()[88 + k], 0) << k;

    // Full-slot fields keep 32 characters without a terminator; the next byte stays.
    db.Bytes()[6592] = 0x5A;
    // The guard bytes behind both slots are nonzero on purpose: a read that looked for a
    // terminator instead of stopping at 32 would return them as extra characters.
    db.Bytes()[4216] = 0x6B;
    const std::string thirtyThree(33, 'p');
    EXPECT_FALSE(db.SetText(db::archive_password, thirtyThree.c_str()));
    EXPECT_FALSE(db.SetText(db::time_server_name, thirtyThree.c_str()));
    EXPECT_EQ(std::string(db.GetText(db::archive_password)), std::string(32, 'p'));
    EXPECT_EQ(std::string(db.GetText(db::time_server_name)), std::string(32, 'p'));
    EXPECT_EQ(db.Bytes()[6592], 0x5A);
    EXPECT_EQ(db.Bytes()[4216], 0x6B);

    const std::string mail(200, 'm');
    db.SetText(db::mail_recipient_1, mail.c_str());
    EXPECT_EQ(db.GetText(db::mail_recipient_1).GetLength(), 127);
    EXPECT_EQ(db.Bytes()[3640], 0);
}

// The parts compare as numbers, so 3.9 is above 3.8 but below 3.11, and 2.200 is below 3.0 because
// the major part decides first. Above is strict: 3.11 is not above 3.11.
TEST(DvrDBVersion, ComparesMajorThenMinorAsUnsignedBytes) {
    struct Case {
        BYTE major, minor;
        bool above3_11, above3_8, atLeast3_0;
    } cases[] = {
        {3, 12, true, true, true},  {4, 0, true, true, true},   {3, 9, false, true, true},
        {3, 11, false, true, true}, {3, 8, false, false, true}, {2, 200, false, false, false},
    };
    for (const auto& c : cases) {
        DvrDB db;
        db.Set(db::db_major, c.major);
        db.Set(db::db_minor, c.minor);
        const DbVersion v = db.Version();
        EXPECT_EQ(v.Above(3, 11), c.above3_11) << int(c.major) << "." << int(c.minor);
        EXPECT_EQ(v.Above(3, 8), c.above3_8) << int(c.major) << "." << int(c.minor);
        EXPECT_EQ(v.AtLeast(3, 0), c.atLeast3_0) << int(c.major) << "." << int(c.minor);
    }
}

TEST(DvrDBByteOrder, RoundTripRestoresEveryByte) {
    DvrDB db, before;
    FillRandom(db, 7);
    std::memcpy(before.Bytes(), db.Bytes(), db.Size());
    DBToHostOrder(db);
    DBToHostOrder(db);  // a second call does not swap back
    DBToNetworkOrder(db);
    EXPECT_EQ(0, std::memcmp(db.Bytes(), before.Bytes(), db.Size()));
}

TEST(DvrDBByteOrder, SwapsExactlyTheMultiByteFields) {
    // On a big-endian host the conversion changes no byte, so the count below would be 0.
    if constexpr (!bo::kHostIsLittle) GTEST_SKIP() << "network order is host order here";
    DvrDB db, before;
    FillPattern(db);
    std::memcpy(before.Bytes(), db.Bytes(), db.Size());
    DBToHostOrder(db);
    int changed = 0;
    for (std::size_t k = 0; k < db.Size(); ++k) changed += db.Bytes()[k] != before.Bytes()[k];
    // 4 + 2x2 + 2x4 + 2x2 + 64x2 + 5x4 + 512x2 + 64x2 + 3x4
    EXPECT_EQ(changed, 1332);
    // The total alone could be right with the wrong bytes swapped; these samples pin down places
    // and widths. 6534, for example, is the last preset number.
    const struct {
        int offset, width;
    } swapped[] = {{4, 4},    {648, 2},  {650, 2},  {3508, 4}, {4446, 2},
                   {4452, 4}, {5630, 2}, {6534, 2}, {11600, 4}};
    for (const auto& s : swapped) {
        // The value read big-endian before the conversion must equal the one read little-endian
        // after it.
        const std::uint32_t want =
            s.width == 2 ? bo::ReadBE16(before.Bytes() + s.offset) : bo::ReadBE32(before.Bytes() + s.offset);
        const std::uint32_t got =
            s.width == 2 ? bo::ReadLE16(db.Bytes() + s.offset) : bo::ReadLE32(db.Bytes() + s.offset);
        EXPECT_EQ(got, want) << s.offset;
    }
}

// The client keeps the family-3 image as its record: the same fields land at the image's offsets.
TEST(ClientRecord, FieldsResolveThroughTheFamily3Map) {
    DvrDBImage rec(DbLayout::ImageP6000);
    // The same descriptors give other offsets here: preset numbers start at 6400, while entry 3 of
    // input 15 at 6534 in the working record puts their start there at 6408.
    const OffsetCase cases[] = {
        {"key beep", db::key_beep.f, 0, 0, 4518},
        {"mouse sensitivity", db::mouse_sensitivity.f, 0, 0, 4519},
        {"alarm server", db::alarm_server.f, 0, 0, 4516},
        {"RS485 role", db::rs485_role.f, 0, 0, 6613},
        {"smart check", db::smart_check.f, 0, 0, 6528},
        {"smart message", db::smart_message.f, 0, 0, 6530},
        {"camera 5 enabled", db::cam_enable.f, 5, 0, 6781},
        {"privacy left 0", db::privacy_left.f, 0, 0, 4520},
        {"privacy right 0", db::privacy_right.f, 0, 0, 4536},
        {"privacy top 0", db::privacy_top.f, 0, 0, 4552},
        {"privacy bottom 0", db::privacy_bottom.f, 0, 0, 4568},
        {"audio input 4 camera", db::audio_input_camera.f, 3, 0, 6991},
        {"global item 9", db::global_p6000_8_10.f, 1, 0, 4454},
        {"live channel user 7 camera 15", db::user_live_channel.f, 7, 15, 6743},
        {"camera title 0", db::cam_title.f, 0, 0, 88},
        {"preset number 0", db::preset_number.f, 0, 0, 6400},
        {"sensor 3 profile fps camera 0", db::sensor_profile_fps.f, 3, 0, 6792 + 116},
    };
    for (const auto& c : cases) EXPECT_EQ(rec.OffsetOf(c.f, c.i, c.j), c.offset) << c.what;

    // Not in the family-3 image: refused, nothing written.
    EXPECT_FALSE(rec.Has(db::live_quality));  // bytes 4453..4455 travel from 11489..11491
    EXPECT_FALSE(rec.Has(db::bandwidth));
    // User 7 resolves in the table above, but the image has no room for user 8.
    EXPECT_FALSE(rec.Has(db::user_live_channel, 8, 0));
    EXPECT_FALSE(rec.Set(db::relay_mode, 0, 1));
    EXPECT_TRUE(rec.Set(db::key_beep, 1));
    EXPECT_EQ(rec.Bytes()[4518], 1);
}

TEST(ClientRecord, ByteOrderCoversOnlyWhatTheImageCarries) {
    if constexpr (!bo::kHostIsLittle) GTEST_SKIP() << "network order is host order here";
    DvrDBImage rec(DbLayout::ImageP6000), before(DbLayout::ImageP6000);
    FillPattern(rec);
    std::memcpy(before.Bytes(), rec.Bytes(), rec.Size());
    rec.ToHostOrder();
    int changed = 0;
    for (std::size_t k = 0; k < rec.Size(); ++k) changed += rec.Bytes()[k] != before.Bytes()[k];
    // the working record's list without 4452 and without 11560, 11580, 11600
    EXPECT_EQ(changed, 1332 - 4 - 12);
    // In this image single-byte items lie here, such as global item 9 at 4454, so swapping the
    // four bytes as one word would scramble them.
    EXPECT_EQ(0, std::memcmp(rec.Bytes() + 4452, before.Bytes() + 4452, 4));
    EXPECT_EQ(bo::ReadLE16(rec.Bytes() + 4600), bo::ReadBE16(before.Bytes() + 4600));
    // Last preset number: 6400 + 15 * 8 + 3 * 2 = 6526.
    EXPECT_EQ(bo::ReadLE16(rec.Bytes() + 6526), bo::ReadBE16(before.Bytes() + 6526));
    EXPECT_EQ(bo::ReadLE32(rec.Bytes() + 4448), bo::ReadBE32(before.Bytes() + 4448));
    rec.ToNetworkOrder();
    EXPECT_EQ(0, std::memcmp(rec.Bytes(), before.Bytes(), rec.Size()));
}
