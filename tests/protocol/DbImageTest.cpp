// The configuration image on the wire: CRC, receive and send steps, the recorder's side.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/Crc32.h"
#include "protocol/DbImage.h"
#include "records/DvrDB.h"

namespace {

// A DB_INFO_ACK payload of random image bytes behind a good CRC.
std::vector<BYTE> RandomPayload(std::size_t imageLength, unsigned seed) {
    // Four bytes more than the image: the CRC goes in front, so image byte k is payload byte k + 4
    // throughout these tests.
    std::vector<BYTE> p(imageLength + 4);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 g(seed);
    for (std::size_t k = 4; k < p.size(); ++k) p[k] = static_cast<BYTE>(g());
    // Has to come after the fill, since the CRC covers the random bytes.
    SealDbPayload(p);
    return p;
}

// What the setup window does when nothing is edited: convert, then convert back.
std::vector<BYTE> EditNothing(int family, DbImageSet& images, DvrDB& db, const std::vector<BYTE>& recv) {
    // The two conversions must cancel out. A field swapped by only one of them would show up as
    // changed bytes in the packed image.
    DBToHostOrder(db);
    DBToNetworkOrder(db);
    std::vector<BYTE> out;
    // An EXPECT is needed here because the ASSERT macros return without a value, which a function
    // returning a vector cannot do.
    EXPECT_EQ(BuildDbUpdate(family, images, db, recv.data(), recv.size(), out), DbImageResult::Ok) << family;
    return out;
}

// Each family here must have an image layout, because the tests dereference the result of
// DbImageLayoutForFamily without a check. Family 5, for one, has none.
constexpr int kFamilies[] = {1, 2, 3, 4, 8, 10};

}  // namespace

TEST(DbImage, CrcIsBigEndianInFrontOfTheImage) {
    auto p = RandomPayload(6992, 1);
    EXPECT_EQ(bo::ReadBE32(p.data()), Crc32(0, p.data() + 4, p.size() - 4));
    EXPECT_EQ(CheckDbPayload(p.data(), p.size()), DbImageResult::Ok);

    DbImageSet images;
    DvrDB db;
    ASSERT_EQ(ReceiveDbInfo(3, p.data(), p.size(), images, db), DbImageResult::Ok);
    // Copied before the damage, so that the refused reception can be compared with the last good
    // one.
    DvrDB kept = db;
    // Flips one bit of image byte 96 and leaves the CRC as it was, so the two no longer match.
    p[100] ^= 1;
    EXPECT_EQ(ReceiveDbInfo(3, p.data(), p.size(), images, db), DbImageResult::BadCrc);
    EXPECT_EQ(0, std::memcmp(db.Bytes(), kept.Bytes(), db.Size()));  // the record stays as it was
}

TEST(DbImage, UnpackThenPackGivesTheReceivedImageBack) {
    for (int family : kFamilies) {
        const std::size_t mapped = DbMappedLength(*DbImageLayoutForFamily(family));
        // The second length adds 37 bytes that no block maps. They never reach the record's
        // fields, yet they must come back unchanged in the update.
        for (std::size_t length : {mapped, mapped + 37}) {
            const auto recv = RandomPayload(length, family * 100 + static_cast<unsigned>(length));
            DbImageSet images;
            DvrDB db;
            ASSERT_EQ(ReceiveDbInfo(family, recv.data(), recv.size(), images, db), DbImageResult::Ok);
            EXPECT_EQ(EditNothing(family, images, db, recv), recv) << family << " " << length;
        }
    }
}

TEST(DbImage, Family1CoveredBytesReachTheRecord) {
    const auto recv = RandomPayload(10692, 11);
    DbImageSet images;
    DvrDB db;
    ASSERT_EQ(ReceiveDbInfo(1, recv.data(), recv.size(), images, db), DbImageResult::Ok);
    const BYTE* img = recv.data() + 4;
    // A block has separate offsets for record and image, so equal bytes may stand at different
    // places in the two.
    for (const DbBlock& b : DbBlockMap(DbLayout::ImageK7000))
        ASSERT_EQ(0, std::memcmp(db.Bytes() + b.db, img + b.image, b.length)) << b.image;
    // The received bytes are random, so a zero here shows that the record was not filled by a
    // plain copy of the image.
    EXPECT_EQ(db.Bytes()[10502], 0);  // carried by no block
}

TEST(DbImage, Family3ShadowBytesTravelFrom11489) {
    auto recv = RandomPayload(6992, 3);
    DbImageSet images;
    DvrDB db;
    ASSERT_EQ(ReceiveDbInfo(3, recv.data(), recv.size(), images, db), DbImageResult::Ok);
    // The three bytes at 4453 are a second copy of those at 11489. Packing takes the image bytes
    // from 11489, so an edit at 4453 is lost.
    EXPECT_EQ(0, std::memcmp(db.Bytes() + 4453, db.Bytes() + 11489, 3));
    EXPECT_EQ(db.Bytes()[12168], recv[4 + 4516]);

    DBToHostOrder(db);
    db.Bytes()[4454] ^= 0xFF;  // shadowed: changes nothing on the way back
    DBToNetworkOrder(db);
    std::vector<BYTE> out;
    ASSERT_EQ(BuildDbUpdate(3, images, db, recv.data(), recv.size(), out), DbImageResult::Ok);
    EXPECT_EQ(out, recv);

    DBToHostOrder(db);
    // Element 1 belongs to image byte 4453 + 1 = 4454. The XOR with 0x0F makes the new value
    // differ from the received one whatever the random byte was.
    db.Set(db::global_p6000_8_10, 1, BYTE(recv[4 + 4454] ^ 0x0F));
    DBToNetworkOrder(db);
    ASSERT_EQ(BuildDbUpdate(3, images, db, recv.data(), recv.size(), out), DbImageResult::Ok);
    EXPECT_EQ(out[4 + 4454], recv[4 + 4454] ^ 0x0F);
    EXPECT_EQ(bo::ReadBE32(out.data()), Crc32(0, out.data() + 4, out.size() - 4));
    // Puts the one edited byte back, so that the rest can be compared in one go. The comparison
    // starts at 4 because the CRC was made over the edited image.
    out[4 + 4454] = recv[4 + 4454];
    EXPECT_TRUE(std::equal(out.begin() + 4, out.end(), recv.begin() + 4));  // nothing else moved
}

TEST(DbImage, Family2BytesOfOtherFamiliesStayOutOfTheImage) {
    auto recv = RandomPayload(6820, 2);
    recv[4 + 4516] = 7;
    // The payload was changed after its CRC was made; without a new one the reception would end in
    // BadCrc.
    SealDbPayload(recv);
    DbImageSet images;
    DvrDB db;
    ASSERT_EQ(ReceiveDbInfo(2, recv.data(), recv.size(), images, db), DbImageResult::Ok);
    // Image byte 4516 lands 8 further on in the record, at 4524, while record byte 4516 is filled
    // from image byte 6464. A copy at equal offsets would fail both checks.
    EXPECT_EQ(db.Bytes()[4524], 7);
    EXPECT_EQ(db.Bytes()[4516], recv[4 + 6464]);
    for (int k = 6749; k <= 6751; ++k) EXPECT_EQ(db.Bytes()[k], 0) << k;
    EXPECT_EQ(0, std::memcmp(db.Bytes() + 5632, recv.data() + 4 + 5624, 584));  // first user table
    for (int k = 6752; k < 11432; ++k)  // no extended user table; live-channel rows 0..7 only
        if (k < 10504 || k >= 10632) {
            ASSERT_EQ(db.Bytes()[k], 0) << k;
        }

    db.Set(db::relay_follower, 9);  // not a family-2 field: not sent
    std::vector<BYTE> out;
    ASSERT_EQ(BuildDbUpdate(2, images, db, recv.data(), recv.size(), out), DbImageResult::Ok);
    EXPECT_EQ(out, recv);  // image bytes 6633..6635 included
}

TEST(DbImage, ImageLongerThanItsBufferKeepsItsTailFromTheReceiveBuffer) {
    const struct {
        int family;
        // Both lengths exceed the image buffer: 9000 - 8176 leaves a tail of 824 bytes, and 65000
        // - 64512 leaves one of 488.
        std::size_t length, capacity;
    } cases[] = {{3, 9000, 8176}, {1, 65000, 64512}};
    for (const auto& c : cases) {
        const auto recv = RandomPayload(c.length, c.family);
        DbImageSet images;
        DvrDB db;
        ASSERT_EQ(ReceiveDbInfo(c.family, recv.data(), recv.size(), images, db), DbImageResult::Ok);
        DvrDBImage& image = *images.ForFamily(c.family);
        // The full received length is kept although the buffer holds less, because the update must
        // have the size of the answer.
        EXPECT_EQ(image.ReceivedLength(), c.length);
        EXPECT_EQ(0, std::memcmp(image.Bytes(), recv.data() + 4, c.capacity));

        std::vector<BYTE> out;
        ASSERT_EQ(BuildDbUpdate(c.family, images, db, recv.data(), recv.size(), out), DbImageResult::Ok);
        EXPECT_EQ(out, recv) << c.family;
        EXPECT_EQ(out.size(), c.length + 4);
        // The tail exists only in the receive buffer, so without that buffer the update is
        // refused, not sent short.
        EXPECT_EQ(BuildDbUpdate(c.family, images, db, nullptr, recv.size(), out), DbImageResult::NotReceived);
    }
}

TEST(DbImage, RefusedReceptionsLeaveNothingToEditOrSend) {
    const struct {
        const char* what;
        int family;
        // The sizes sit at the edges: 10691 is one byte short of the family-1 map, and 65532 with
        // the 4 CRC bytes makes 65536, one more than 16 bits can hold.
        std::size_t imageLength;
        DbImageResult want;
    } cases[] = {
        {"short of the family-1 layout", 1, 10691, DbImageResult::ShortOfMap},
        {"short of the family-3 layout", 3, 100, DbImageResult::ShortOfMap},
        {"beyond the 16-bit size", 1, 65532, DbImageResult::TooLong},
        {"family without an image", 5, 6992, DbImageResult::NoBlockMap},
    };
    for (const auto& c : cases) {
        // An earlier recorder's configuration is in the buffers and the record.
        DbImageSet images;
        DvrDB db;
        const auto earlier = RandomPayload(10692, 9);
        // Two good receptions come first, so the family-1 and family-3 buffers are both filled and
        // a refusal has something old to clear.
        ASSERT_EQ(ReceiveDbInfo(1, earlier.data(), earlier.size(), images, db), DbImageResult::Ok);
        const auto earlier3 = RandomPayload(6992, 10);
        ASSERT_EQ(ReceiveDbInfo(3, earlier3.data(), earlier3.size(), images, db), DbImageResult::Ok);

        const auto recv = RandomPayload(c.imageLength, 4);
        EXPECT_EQ(ReceiveDbInfo(c.family, recv.data(), recv.size(), images, db), c.want) << c.what;
        EXPECT_FALSE(db.Source()) << c.what;
        // Unlike a bad CRC, which leaves the record as it was, these refusals must wipe it, or the
        // earlier recorder's settings could be edited and sent to this one.
        for (std::size_t k = 0; k < db.Size(); ++k) ASSERT_EQ(db.Bytes()[k], 0) << c.what;
        std::vector<BYTE> out;
        // Asks only for a failure, since the reason may differ between a family without an image
        // and one whose buffer was cleared.
        EXPECT_NE(BuildDbUpdate(c.family, images, db, recv.data(), recv.size(), out), DbImageResult::Ok)
            << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }

    DbImageSet images;
    DvrDB db;
    const BYTE three[3] = {};
    EXPECT_EQ(ReceiveDbInfo(1, three, 3, images, db), DbImageResult::TooShort);
    // The length has to be tested before the pointer is read, as there is nothing behind it.
    EXPECT_EQ(CheckDbPayload(nullptr, 0), DbImageResult::TooShort);
}

TEST(DbImage, SendRefusesARecordThatIsNotThisReception) {
    DbImageSet images;
    DvrDB db;
    const auto recv1 = RandomPayload(10692, 21);
    const auto recv2 = RandomPayload(6820, 22);
    ASSERT_EQ(ReceiveDbInfo(1, recv1.data(), recv1.size(), images, db), DbImageResult::Ok);
    std::vector<BYTE> out;
    // The record now holds family 1's configuration; family 2's buffer is empty.
    EXPECT_EQ(BuildDbUpdate(2, images, db, recv2.data(), recv2.size(), out), DbImageResult::NotReceived);
    // A receive length other than the stored image's.
    EXPECT_EQ(BuildDbUpdate(1, images, db, recv1.data(), recv1.size() + 8, out), DbImageResult::NotReceived);
    // A never-filled record is not sent, not even as zeros behind a good CRC.
    DvrDB empty;
    EXPECT_EQ(BuildDbUpdate(1, images, empty, recv1.data(), recv1.size(), out), DbImageResult::NotReceived);
    // The three refused calls share this vector, so one check shows that none of them left bytes
    // to send.
    EXPECT_TRUE(out.empty());
}

TEST(DbImage, PackingAHostOrderRecordSendsNetworkOrder) {
    DbImageSet images;
    DvrDB db;
    const auto recv = RandomPayload(10692, 31);
    ASSERT_EQ(ReceiveDbInfo(1, recv.data(), recv.size(), images, db), DbImageResult::Ok);
    // Not converted back before packing: BuildDbUpdate has to see that the record is in host order
    // and swap it itself.
    DBToHostOrder(db);
    db.Set(db::post_alarm_duration, 0x0102);
    std::vector<BYTE> out;
    ASSERT_EQ(BuildDbUpdate(1, images, db, recv.data(), recv.size(), out), DbImageResult::Ok);
    // The two bytes of 0x0102 differ, so a value sent in the wrong order would read as 0x0201.
    EXPECT_EQ(bo::ReadBE16(out.data() + 4 + 650), 0x0102);
    // A field that was not edited must also return to network order, so the whole record is
    // converted and not just the changed value.
    EXPECT_EQ(bo::ReadBE32(out.data() + 4 + 4), bo::ReadBE32(recv.data() + 4 + 4));
}

TEST(DbImage, RecorderSideBuildsAndReadsEachFamilysImage) {
    for (int family : kFamilies) {
        DvrDB made;
        // Makes a version 3.24 configuration with 8 channels, which is why cam_enable is expected
        // to be 1 at index 7 and 0 at index 8.
        MakeDefaultDvrDB(family, made, 3, 24, 8);
        made.SetText(db::cam_title, 2, "GATE");
        made.Set(db::dvr_time, 1700000000u);
        std::vector<BYTE> payload;
        ASSERT_EQ(MakeDbInfoPayload(family, made, payload), DbImageResult::Ok) << family;
        EXPECT_EQ(payload.size(), DbMappedLength(*DbImageLayoutForFamily(family)) + 4);

        DbImageSet images;
        DvrDB db;
        ASSERT_EQ(ReceiveDbInfo(family, payload.data(), payload.size(), images, db), DbImageResult::Ok)
            << family;
        // Needed before the fields are read, since multi-byte values such as dvr_time arrive in
        // network order.
        DBToHostOrder(db);
        EXPECT_EQ(db.Version().major, 3);
        EXPECT_EQ(db.Version().minor, 24);
        EXPECT_EQ(std::string(db.GetText(db::cam_title, 2)), "GATE");
        EXPECT_EQ(db.Get(db::dvr_time), 1700000000u);
        EXPECT_EQ(db.Get(db::cam_hue, 15), 50);
        EXPECT_EQ(db.Get(db::cam_enable, 7), family == 2 ? 0 : 1);  // family 2 does not carry it
        EXPECT_EQ(db.Get(db::cam_enable, 8), 0);
        db.Set(db::cam_covert, 3, BYTE(1));
        DBToNetworkOrder(db);

        std::vector<BYTE> update;
        ASSERT_EQ(BuildDbUpdate(family, images, db, payload.data(), payload.size(), update),
                  DbImageResult::Ok);
        DvrDB got;
        ASSERT_EQ(ReadDbUpdatePayload(family, update.data(), update.size(), got), DbImageResult::Ok);
        EXPECT_EQ(got.Get(db::cam_covert, 3), 1);
        // Damages image byte 6 without a new CRC, so the recorder's side must refuse the update as
        // the client's side does.
        update[10] ^= 1;
        EXPECT_EQ(ReadDbUpdatePayload(family, update.data(), update.size(), got), DbImageResult::BadCrc);
    }
}

TEST(DbImage, FragmentsAreGatheredAndAnOverflowIsRefused) {
    const auto answer = RandomPayload(10692, 41);
    DbRecvBuffer buf;
    buf.Reset();
    std::size_t at = 0;
    // The parts add up to 10696, which is the 10692-byte image and its CRC. Reserve itself moves
    // the length on, so each call returns the place right after the previous part.
    for (std::size_t n : {4000u, 4000u, 2696u}) {
        BYTE* p = buf.Reserve(n);
        ASSERT_NE(p, nullptr);
        std::memcpy(p, answer.data() + at, n);
        at += n;
    }
    EXPECT_EQ(buf.Length(), 10696u);
    DbImageSet images;
    DvrDB db;
    ASSERT_EQ(ReceiveDbInfo(1, buf, images, db), DbImageResult::Ok);

    // An answer beyond the buffer: the fragment has nowhere to go and the answer is refused.
    EXPECT_EQ(buf.Reserve(kDbRecvBufSize), nullptr);
    EXPECT_TRUE(buf.Overflowed());
    // The bytes gathered earlier still form a good payload, but the overflow mark must win, and
    // the refusal must also drop the record and the stored image.
    EXPECT_EQ(ReceiveDbInfo(1, buf, images, db), DbImageResult::TooLong);
    EXPECT_FALSE(db.Source());
    EXPECT_FALSE(images.k7000.HasImage());
    buf.Reset();
    EXPECT_FALSE(buf.Overflowed());
    EXPECT_EQ(buf.Length(), 0u);
}

TEST(DbImage, ClientEditsTheFamily3ImageInPlace) {
    const auto recv = RandomPayload(9000, 51);
    DvrDBImage rec(DbLayout::ImageP6000);
    ASSERT_EQ(ReceiveClientDbInfo(recv.data(), recv.size(), rec), DbImageResult::Ok);
    rec.ToHostOrder();
    std::vector<BYTE> out;
    // Packing must leave rec itself in host order, because the edits below are made without
    // another ToHostOrder.
    ASSERT_EQ(BuildClientDbUpdate(rec, recv.data(), recv.size(), out), DbImageResult::Ok);
    EXPECT_EQ(out, recv);  // the conversion is undone for sending, the tail comes from the receive buffer

    rec.Set(db::rs485_role, 1);
    rec.Set(db::pre_alarm_duration, 0x0A0B);
    ASSERT_EQ(BuildClientDbUpdate(rec, recv.data(), recv.size(), out), DbImageResult::Ok);
    EXPECT_EQ(out[4 + 6613], 1);
    EXPECT_EQ(bo::ReadBE16(out.data() + 4 + 648), 0x0A0B);

    // Clears a copy, so that rec still holds an image when the short reception below is tried on
    // it.
    DvrDBImage cleared = rec;
    cleared.Clear();  // a cleared record is not sent as zeros behind a good CRC
    EXPECT_EQ(BuildClientDbUpdate(cleared, recv.data(), recv.size(), out), DbImageResult::NotReceived);

    const auto tooShort = RandomPayload(6991, 52);
    EXPECT_EQ(ReceiveClientDbInfo(tooShort.data(), tooShort.size(), rec), DbImageResult::ShortOfMap);
    // One byte less than the 6992 needed refuses the reception, and rec then has no image to send,
    // although the old receive buffer is still intact.
    EXPECT_EQ(BuildClientDbUpdate(rec, recv.data(), recv.size(), out), DbImageResult::NotReceived);
}
