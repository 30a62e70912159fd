// Each wire record against bytes placed by hand at the offsets of the record's table: decoding the
// fixture gives the values, and encoding the values gives the fixture back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "records/DbChange.h"
#include "records/Hello.h"
#include "records/Rights.h"
#include "records/Status.h"
#include "records/SysEtcInfo.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// No terminator is added, so a text that fills its field can be placed without a zero falling into
// the next field.
Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// `size` zero bytes with the given runs placed at their offsets.
Bytes Fixture(std::size_t size, const std::vector<std::pair<std::size_t, Bytes>>& runs) {
    Bytes b(size, 0);
    // at() throws when a run passes the end, so a wrong offset in a fixture fails the test instead
    // of writing outside the buffer.
    for (const auto& [at, run] : runs)
        for (std::size_t k = 0; k < run.size(); ++k) b.at(at + k) = run[k];
    return b;
}

template <class Record>
Record Decode(const Bytes& b) {
    Record r;
    // Load returns true only when the length is exactly the record's size. EXPECT is used because
    // the ASSERT macros need a function returning void, and this one returns the record.
    EXPECT_TRUE(r.Load(b.data(), b.size()));
    return r;
}

// Load compares a payload's length with these sizes, so a changed size would make it report false
// for payloads of the right length. Several follow from the field tables: 584 is 72 rights bytes
// plus 8 ids and 8 passwords of 32, and 1900 is 25 entries of 76.
TEST(Records, SizesAreTheWireSizes) {
    EXPECT_EQ(LoginRequestRecord::kSize, 32u);
    EXPECT_EQ(Hello48AckRecord::kSize, 768u);
    EXPECT_EQ(OldHelloRecord::kSize, 300u);
    EXPECT_EQ(OldHelloShortRecord::kSize, 8u);
    EXPECT_EQ(DbChangeRecord::kSize, 596u);
    EXPECT_EQ(RightsRecord::kSize, 584u);
    EXPECT_EQ(RightsRecordN2150::kSize, 1900u);
    EXPECT_EQ(RightsRecordEx::kSize, 3650u);
    EXPECT_EQ(NetLiveRecord::kSize, 928u);
    EXPECT_EQ(RightPresetRecord::kSize, 58u);
    EXPECT_EQ(SysEtcInfoRecord::kSize, 320u);
    EXPECT_EQ(SysEtcInfoExRecord::kSize, 3200u);
    EXPECT_EQ(RecStatusRecord::kSize, 16u);
    EXPECT_EQ(RecStatusMaskRecord::kSize, 20u);
    EXPECT_EQ(EventStatusRecord::kSize, 12u);
    EXPECT_EQ(CamInfoRecord::kSize, 16u);
    EXPECT_EQ(DstInfoRecord::kSize, 1204u);
    EXPECT_EQ(DvrTimeAckRecord::kSize, 4u);
    EXPECT_EQ(PlayAbsTimeRecord::kSize, 8u);
    EXPECT_EQ(ResultRecord::kSize, 4u);
}

TEST(Records, Hello48Ack) {
    using H = Hello48AckRecord;
    // Byte order differs by field: the port is low byte first, 0x1F50 = 8016, while the version
    // words are high byte first. There are 20 name slots of 32 bytes from 48, so they end at 688,
    // exactly where the version words begin.
    const Bytes wire = Fixture(768, {{0, {4, 8, 4, 1, 2, 7, 8, 1}},
                                     {8, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
                                     {14, {6, 2, 0x1F, 0x05}},
                                     {18, Text("WEBKEY12")},
                                     {26, {0x50, 0x1F}},  // port 8016, low byte first
                                     {48, Text("boot")},
                                     {48 + 32 * 19, Text("abcdefghijklmnopqrstuvwxyz012345")},
                                     {688, {0x01, 0x02, 0x03, 0x04}},
                                     {688 + 4 * 19, {0xFA, 0xFB, 0xFC, 0xFD}}});
    const H h = Decode<H>(wire);
    EXPECT_EQ(h.Get(H::protocol_major_ver), 4);
    EXPECT_EQ(h.Get(H::protocol_minor_ver), 8);
    EXPECT_EQ(h.Get(H::product_number), 4);
    EXPECT_EQ(h.Get(H::product_major_ver), 1);
    EXPECT_EQ(h.Get(H::product_minor_ver), 2);
    EXPECT_EQ(h.Get(H::front_ver), 7);
    EXPECT_EQ(h.Get(H::channel_num), 8);
    EXPECT_EQ(h.Get(H::account), 1);
    // The address is compared as raw bytes because its first byte is 0, which would end a string
    // at once.
    EXPECT_EQ(Bytes(h.Span(H::mac).begin(), h.Span(H::mac).end()),
              Bytes({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    EXPECT_EQ(h.Get(H::sub_product_num_major), 6);
    EXPECT_EQ(h.Get(H::sub_product_num_minor), 2);
    EXPECT_EQ(h.Get(H::func_descript1), 0x1F);
    EXPECT_EQ(h.Get(H::func_descript2), 0x05);
    EXPECT_EQ(Bytes(h.Span(H::web_key).begin(), h.Span(H::web_key).end()), Text("WEBKEY12"));
    EXPECT_EQ(h.Get(H::web_port), 8016);
    EXPECT_STREQ(h.GetText(H::FirmName, 0), "boot");
    // A full slot has no terminator and ends at the slot, not in the version words behind it.
    EXPECT_STREQ(h.GetText(H::FirmName, 19), "abcdefghijklmnopqrstuvwxyz012345");
    EXPECT_EQ(h.Get(H::FirmVer, 0), 0x01020304u);
    EXPECT_EQ(h.Get(H::FirmVer, 19), 0xFAFBFCFDu);
    // The major number decides before the minor one: 1.2 is not at least 2.0, although its minor
    // number is larger.
    EXPECT_TRUE(h.VersionAtLeast(1, 2));
    EXPECT_FALSE(h.VersionAtLeast(1, 3));
    EXPECT_FALSE(h.VersionAtLeast(2, 0));

    // The same values are now written into an empty record. Comparing the whole vector at the end
    // also shows that every byte not set here is zero and that no setter touched a neighbour.
    H e;
    e.Set(H::protocol_major_ver, 4);
    e.Set(H::protocol_minor_ver, 8);
    e.Set(H::product_number, 4);
    e.Set(H::product_major_ver, 1);
    e.Set(H::product_minor_ver, 2);
    e.Set(H::front_ver, 7);
    e.Set(H::channel_num, 8);
    e.Set(H::account, 1);
    const std::uint8_t mac[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // On a record that is not const, Span gives a view that can be written through, so this copy
    // goes straight into the record.
    std::copy(std::begin(mac), std::end(mac), e.Span(H::mac).begin());
    e.Set(H::sub_product_num_major, 6);
    e.Set(H::sub_product_num_minor, 2);
    e.Set(H::func_descript1, 0x1F);
    e.Set(H::func_descript2, 0x05);
    const std::string key = "WEBKEY12";
    std::copy(key.begin(), key.end(), e.Span(H::web_key).begin());
    e.Set(H::web_port, 8016);
    EXPECT_TRUE(e.SetText(H::FirmName, 0, "boot"));
    // Exactly 32 characters still count as fitting, since a field needs no room for a terminator.
    EXPECT_TRUE(e.SetText(H::FirmName, 19, "abcdefghijklmnopqrstuvwxyz012345"));
    e.Set(H::FirmVer, 0, 0x01020304u);
    e.Set(H::FirmVer, 19, 0xFAFBFCFDu);
    EXPECT_EQ(e.ToVector(), wire);
}

TEST(Records, OlderLoginAnswerBothForms) {
    using O = OldHelloRecord;
    // All numbers here are high byte first, so 0, 0, 1, 0 reads as 256. The 8 names of 32 bytes
    // start at 44 and end at 300, so the last one ends with the record itself.
    const Bytes wire = Fixture(300, {{0, {0, 0, 0, 7, 0, 0, 1, 0, 0xAA, 0xBB, 0xCC, 0xDD}},
                                     {12, {0, 0, 0, 16}},
                                     {16, {0, 0, 0, 1}},
                                     {40, {0, 0, 0, 1}},
                                     {44, Text("Lobby")},
                                     {44 + 32 * 7, Text("0123456789012345678901234567890X")}});
    const O o = Decode<O>(wire);
    EXPECT_EQ(o.Get(O::word, 0), 7u);
    EXPECT_EQ(o.Get(O::word, 1), 256u);
    EXPECT_EQ(o.Get(O::word, 2), 0xAABBCCDDu);
    EXPECT_EQ(o.Get(O::channel_count), 16u);
    EXPECT_EQ(o.Get(O::recording), 1u);
    EXPECT_EQ(o.Get(O::older_ptz), 1u);
    EXPECT_STREQ(o.GetText(O::name, 0), "Lobby");
    EXPECT_STREQ(o.GetText(O::name, 7), "0123456789012345678901234567890X");  // ends at the record's end
    O e;
    e.Set(O::word, 0, 7);
    e.Set(O::word, 1, 256);
    e.Set(O::word, 2, 0xAABBCCDDu);
    e.Set(O::channel_count, 16);
    e.Set(O::recording, 1);
    e.Set(O::older_ptz, 1);
    e.SetText(O::name, 0, "Lobby");
    e.SetText(O::name, 7, "0123456789012345678901234567890X");
    EXPECT_EQ(e.ToVector(), wire);

    using S = OldHelloShortRecord;
    // The short form holds just the channel count and the recording word, at 0 and 4 where the
    // long form has them at 12 and 16. A payload read with the wrong one of the two records would
    // give wrong values.
    const Bytes shortWire = {0, 0, 0, 16, 0, 0, 0, 1};
    const S s = Decode<S>(shortWire);
    EXPECT_EQ(s.Get(S::channel_count), 16u);
    EXPECT_EQ(s.Get(S::recording), 1u);
    S se;
    se.Set(S::channel_count, 16);
    se.Set(S::recording, 1);
    EXPECT_EQ(se.ToVector(), shortWire);
}

TEST(Records, LoginRequestKeepsAFullUserIdOutOfThePassword) {
    using L = LoginRequestRecord;
    // Sixteen characters fill the user id completely, and the password follows at byte 16 with no
    // zero between them. Reading the id has to stop by the field's length, or it would run on into
    // "pw".
    const Bytes wire = Fixture(32, {{0, Text("ABCDEFGHIJKLMNOP")}, {16, Text("pw")}});
    const L l = Decode<L>(wire);
    EXPECT_STREQ(l.GetText(L::user_id), "ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(l.GetText(L::password), "pw");
    L e;
    EXPECT_TRUE(e.SetText(L::user_id, "ABCDEFGHIJKLMNOP"));
    EXPECT_TRUE(e.SetText(L::password, "pw"));
    EXPECT_EQ(e.ToVector(), wire);
    // A 17th character is cut, never written over the password.
    EXPECT_FALSE(e.SetText(L::user_id, "ABCDEFGHIJKLMNOPQ"));
    // The first 16 characters equal those already stored, so the cut text leaves the record the
    // same as the fixture. The false result reports the cut and does not mean that nothing was
    // stored.
    EXPECT_EQ(e.ToVector(), wire);
}

TEST(Records, DbChangeInBothPasswordPlaces) {
    using D = DbChangeRecord;
    const std::string title15(32, 'T');
    // The 16 titles of 32 bytes run from 20 to 532, then come the login password and, at 540, the
    // archive password. The last title fills its slot, so reading it must not run on into the
    // login password.
    const Bytes wire = Fixture(596, {{0, {0x00, 0x00, 0x01, 0x02}},
                                     {4 + 5, {1}},
                                     {4 + 15, {1}},
                                     {20, Text("Front door")},
                                     {20 + 32 * 15, Text(title15)},
                                     {532, Text("login123")},
                                     {540, Text("arch5678")}});
    const D d = Decode<D>(wire);
    EXPECT_EQ(d.Get(D::word0), 0x102u);
    // All 16 bytes are checked and not just the two that are set, so a shifted index would show.
    for (int c = 0; c < 16; ++c) EXPECT_EQ(d.Get(D::covert, c), c == 5 || c == 15 ? 1 : 0) << c;
    EXPECT_STREQ(d.GetText(D::cam_title, 0), "Front door");
    EXPECT_STREQ(d.GetText(D::cam_title, 15), title15.c_str());
    EXPECT_STREQ(d.GetText(D::login_password), "login123");
    EXPECT_STREQ(d.GetText(D::archive_password), "arch5678");
    D e;
    e.Set(D::word0, 0x102);
    e.Set(D::covert, 5, 1);
    e.Set(D::covert, 15, 1);
    e.SetText(D::cam_title, 0, "Front door");
    e.SetText(D::cam_title, 15, title15.c_str());
    e.SetText(D::login_password, "login123");
    e.SetText(D::archive_password, "arch5678");
    EXPECT_EQ(e.ToVector(), wire);

    // The other place: the audio channel byte at 540, the archive password behind it.
    const Bytes p6000 = Fixture(596, {{540, {3}}, {541, Text("p6arch01")}});
    const D q = Decode<D>(p6000);
    EXPECT_EQ(q.Get(D::audio_channel), 3);
    EXPECT_STREQ(q.GetText(D::archive_password_541), "p6arch01");
    // A new record is needed, because the one used above still has password characters in the
    // bytes from 540 on.
    D qe;
    qe.Set(D::audio_channel, 3);
    qe.SetText(D::archive_password_541, "p6arch01");
    EXPECT_EQ(qe.ToVector(), p6000);
    // An 8-byte password field holds 8 characters and no more.
    EXPECT_FALSE(qe.SetText(D::archive_password_541, "123456789"));
    EXPECT_EQ(qe.Get(D::audio_channel), 3);
    EXPECT_EQ(qe.Data()[549], 0);
}

TEST(Records, RightsRecordOfEightUsers) {
    using R = RightsRecord;
    // The rights are stored by right first and then by user, so right r of user u is at 8 * r + u.
    // Right 6 of user 2 is byte 50, and right 8 of user 7 is byte 71, the last before the user ids
    // at 72. The passwords follow at 72 + 8 * 32 = 328.
    const Bytes wire = Fixture(584, {{8 * 6 + 2, {1}},  // right 6 of user 2
                                     {8 * 8 + 7, {1}},  // right 8 of user 7
                                     {72 + 32 * 2, Text("user2")},
                                     {328 + 32 * 2, Text("pass2")},
                                     {72 + 32 * 7, Text("user7")},
                                     {328 + 32 * 7, Text("abcdefghijklmnopqrstuvwxyz012345")}});
    const R r = Decode<R>(wire);
    // Reading the whole grid catches an index order that is swapped, which the two set bytes alone
    // might not show.
    for (int row = 0; row < 9; ++row)
        for (int u = 0; u < 8; ++u)
            EXPECT_EQ(r.Get(R::right, row, u), (row == 6 && u == 2) || (row == 8 && u == 7) ? 1 : 0);
    EXPECT_STREQ(r.GetText(R::user_id, 2), "user2");
    EXPECT_STREQ(r.GetText(R::password, 2), "pass2");
    EXPECT_STREQ(r.GetText(R::user_id, 7), "user7");
    EXPECT_STREQ(r.GetText(R::password, 7), "abcdefghijklmnopqrstuvwxyz012345");
    R e;
    e.Set(R::right, 6, 2, 1);
    e.Set(R::right, 8, 7, 1);
    e.SetText(R::user_id, 2, "user2");
    e.SetText(R::password, 2, "pass2");
    e.SetText(R::user_id, 7, "user7");
    e.SetText(R::password, 7, "abcdefghijklmnopqrstuvwxyz012345");
    EXPECT_EQ(e.ToVector(), wire);
}

TEST(Records, RightsRecordN2150ReadsRightsThreeAndEightFromByteEight) {
    using N = RightsRecordN2150;
    // An entry has 76 bytes: 8 flag bytes, the id at 8 and the password at 40. Byte 8 is thus the
    // first character of the user id, and rights 3 and 8 are taken from it. An entry without an id
    // lacks both of them, whatever its flag byte 3 says.
    const Bytes wire = Fixture(1900, {{0, {1, 0, 1, 1, 0, 1, 0, 1}},  // entry 0, no id: byte 8 is 0
                                      {76 * 24, {1, 1, 1, 0, 1, 1, 1, 1}},
                                      {76 * 24 + 8, Text("user24")},
                                      {76 * 24 + 40, Text("pw24")}});
    const N n = Decode<N>(wire);
    const int entry0[9] = {1, 0, 1, 0, 0, 1, 0, 1, 0};  // byte 3 is set but right 3 is byte 8's
    for (int r = 0; r < 9; ++r) {
        EXPECT_EQ(n.Right(r, 0) != 0, entry0[r] != 0) << r;
        EXPECT_NE(n.Right(r, 24), 0) << r;
    }
    // Right returns the stored byte itself and not 0 or 1, so callers have to test for nonzero and
    // must not compare with 1. Entry 24 has flag byte 3 at 0, and its right 3 is set all the same,
    // from the 'u' of "user24".
    EXPECT_EQ(n.Right(3, 24), 'u');
    EXPECT_STREQ(n.GetText(N::user_id, 24), "user24");
    EXPECT_STREQ(n.GetText(N::password, 24), "pw24");
    // A right or user past the end reads as 0, which means not granted. Valid rights are 0 to 8
    // and valid entries 0 to 24.
    EXPECT_EQ(n.Right(9, 0), 0);
    EXPECT_EQ(n.Right(0, 25), 0);
    N e;
    // Only the 8 flag bytes are written this way. Byte 8 comes from setting the user id, which in
    // turn gives rights 3 and 8.
    for (int k = 0; k < 8; ++k) e.Set(N::entry_byte, 0, k, wire[k]);
    for (int k = 0; k < 8; ++k) e.Set(N::entry_byte, 24, k, wire[76 * 24 + k]);
    e.SetText(N::user_id, 24, "user24");
    e.SetText(N::password, 24, "pw24");
    EXPECT_EQ(e.ToVector(), wire);
}

TEST(Records, RightsRecordExOfFiftyUsers) {
    using X = RightsRecordEx;
    // The order is the same as in the record of eight users but with 50 to a row: right 8 of user
    // 49 is byte 449. The ids start at 450, the passwords at 450 + 50 * 32 = 2050, and the record
    // ends at 3650.
    const Bytes wire = Fixture(3650, {{50 * 6 + 0, {1}},
                                      {50 * 8 + 49, {1}},
                                      {450, Text("first")},
                                      {450 + 32 * 49, Text("last")},
                                      {2050, Text("pw0")},
                                      {2050 + 32 * 49, Text("abcdefghijklmnopqrstuvwxyz012345")}});
    const X x = Decode<X>(wire);
    EXPECT_EQ(x.Get(X::right, 6, 0), 1);
    EXPECT_EQ(x.Get(X::right, 8, 49), 1);
    // The neighbour of the last set byte has to read 0, which would fail if the index were off by
    // one.
    EXPECT_EQ(x.Get(X::right, 8, 48), 0);
    EXPECT_STREQ(x.GetText(X::user_id, 0), "first");
    EXPECT_STREQ(x.GetText(X::user_id, 49), "last");
    EXPECT_STREQ(x.GetText(X::password, 0), "pw0");
    EXPECT_STREQ(x.GetText(X::password, 49), "abcdefghijklmnopqrstuvwxyz012345");
    X e;
    e.Set(X::right, 6, 0, 1);
    e.Set(X::right, 8, 49, 1);
    e.SetText(X::user_id, 0, "first");
    e.SetText(X::user_id, 49, "last");
    e.SetText(X::password, 0, "pw0");
    e.SetText(X::password, 49, "abcdefghijklmnopqrstuvwxyz012345");
    EXPECT_EQ(e.ToVector(), wire);
}

TEST(Records, SysEtcInfoExLists) {
    using S = SysEtcInfoExRecord;
    // Each list has 64 texts of 16 bytes. The first runs from 1024 to 2048 and the second starts
    // at 2112, so they do not join: 64 bytes lie between them. A step past the end of the first
    // list therefore does not reach the second.
    const Bytes wire = Fixture(3200, {{1024, Text("Door")},
                                      {1024 + 16 * 63, Text("0123456789ABCDEF")},
                                      {2112, Text("Relay")},
                                      {2112 + 16 * 63, Text("Z")}});
    const S s = Decode<S>(wire);
    EXPECT_STREQ(s.GetText(S::list_a, 0), "Door");
    // A slot of zeros reads as an empty text and not as a null pointer.
    EXPECT_STREQ(s.GetText(S::list_a, 1), "");
    EXPECT_STREQ(s.GetText(S::list_a, 63), "0123456789ABCDEF");
    EXPECT_STREQ(s.GetText(S::list_b, 0), "Relay");
    EXPECT_STREQ(s.GetText(S::list_b, 63), "Z");
    S e;
    e.SetText(S::list_a, 0, "Door");
    e.SetText(S::list_a, 63, "0123456789ABCDEF");
    e.SetText(S::list_b, 0, "Relay");
    e.SetText(S::list_b, 63, "Z");
    EXPECT_EQ(e.ToVector(), wire);
}

TEST(Records, SmallPushesAndResults) {
    {
        const Bytes wire = {0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0};
        RecStatusRecord e;
        // Word 1 is at bytes 4 to 7, high byte first, so the 6 is in byte 7.
        e.Set(RecStatusRecord::word, 1, 6);
        EXPECT_EQ(e.ToVector(), wire);
        EXPECT_EQ(Decode<RecStatusRecord>(wire).Get(RecStatusRecord::word, 1), 6u);
    }
    {
        // The mask 0x8001 has bits 0 and 15 set, matching the two status bytes that are filled.
        // The record does not link the two: setting a status leaves the mask alone, so a sender
        // has to set both.
        const Bytes wire = Fixture(20, {{0, {0, 0, 0x80, 0x01}}, {4, {5}}, {4 + 15, {7}}});
        const auto r = Decode<RecStatusMaskRecord>(wire);
        EXPECT_EQ(r.Get(RecStatusMaskRecord::channel_mask), 0x8001u);
        EXPECT_EQ(r.Get(RecStatusMaskRecord::status, 0), 5);
        EXPECT_EQ(r.Get(RecStatusMaskRecord::status, 15), 7);
        RecStatusMaskRecord e;
        e.Set(RecStatusMaskRecord::channel_mask, 0x8001);
        e.Set(RecStatusMaskRecord::status, 0, 5);
        e.Set(RecStatusMaskRecord::status, 15, 7);
        EXPECT_EQ(e.ToVector(), wire);
    }
    {
        const Bytes wire = {0, 0, 0, 3, 0, 0, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFE};
        const auto r = Decode<EventStatusRecord>(wire);
        EXPECT_EQ(r.Get(EventStatusRecord::kind), 3u);
        EXPECT_EQ(r.Get(EventStatusRecord::value), 0x1234u);
        // Words are read as unsigned, so these bytes give 0xFFFFFFFE and not -2. Code that wants a
        // signed value has to convert it.
        EXPECT_EQ(r.Get(EventStatusRecord::value2), 0xFFFFFFFEu);
        EventStatusRecord e;
        e.Set(EventStatusRecord::kind, 3);
        e.Set(EventStatusRecord::value, 0x1234);
        e.Set(EventStatusRecord::value2, 0xFFFFFFFEu);
        EXPECT_EQ(e.ToVector(), wire);
    }
    {
        const Bytes wire = Fixture(1204, {{0, {0x01, 0x02, 0x03, 0x04}}, {1203, {0x99}}});
        const auto r = Decode<DstInfoRecord>(wire);
        EXPECT_EQ(r.Get(DstInfoRecord::word0), 0x01020304u);
        // The rest covers everything behind the first word, bytes 4 to 1203, so its last byte is
        // the last of the record.
        EXPECT_EQ(r.Span(DstInfoRecord::rest).size(), 1200u);
        EXPECT_EQ(r.Span(DstInfoRecord::rest).back(), 0x99);
    }
    {
        const Bytes wire = {0x5F, 0x5E, 0x10, 0x00};
        EXPECT_EQ(Decode<DvrTimeAckRecord>(wire).Get(DvrTimeAckRecord::time), 0x5F5E1000u);
        DvrTimeAckRecord e;
        e.Set(DvrTimeAckRecord::time, 0x5F5E1000u);
        EXPECT_EQ(e.ToVector(), wire);
        ResultRecord r;
        r.Set(ResultRecord::result, 36);
        // A result travels as a whole 4-byte word, high byte first, even when the value would fit
        // in one byte.
        EXPECT_EQ(r.ToVector(), Bytes({0, 0, 0, 36}));
    }
    {
        // Row 57, column 15 is at 16 * 57 + 15 = 927, the last byte of the 928. Both largest
        // indexes are thus used at once.
        const Bytes wire = Fixture(928, {{16 * 57 + 15, {1}}});
        const auto r = Decode<NetLiveRecord>(wire);
        EXPECT_EQ(r.Get(NetLiveRecord::live, 57, 15), 1);
        EXPECT_EQ(r.Get(NetLiveRecord::live, 57, 14), 0);
    }
}

// Reads stay inside the field and the record whatever the index or the payload length.
TEST(Records, BoundedByConstruction) {
    using R = RightsRecord;
    // Every byte is 1, so an index that slipped into a neighbouring field would read 1 and not the
    // expected 0.
    Bytes ones(584, 1);
    R r = Decode<R>(ones);
    EXPECT_EQ(r.Get(R::right, 9, 0), 0);
    // Each index is checked on its own and not just the final offset: row 0, user 8 would be byte
    // 8, which lies inside the record but belongs to right 1 of user 0.
    EXPECT_EQ(r.Get(R::right, 0, 8), 0);
    EXPECT_EQ(r.Get(R::right, -1, 0), 0);
    EXPECT_FALSE(r.Set(R::right, 0, 8, 1));
    EXPECT_FALSE(r.SetText(R::user_id, 8, "x"));
    EXPECT_TRUE(r.Span(R::password, 8).empty());
    // A bad index gives an empty text, so the result can be used without a null check.
    EXPECT_STREQ(r.GetText(R::user_id, -1), "");
    // A short payload leaves the rest zero; a long one is cut at the record.
    const Bytes shortPayload(100, 7);
    // False means that the length did not match, not that the record was left alone: the 100 bytes
    // are stored. The record was full of ones before, so the zeros from byte 100 on show that Load
    // clears old contents.
    EXPECT_FALSE(r.Load(shortPayload.data(), shortPayload.size()));
    EXPECT_EQ(r.Data()[99], 7);
    EXPECT_EQ(r.Data()[100], 0);
    EXPECT_EQ(r.Data()[583], 0);
    const Bytes longPayload(1000, 9);
    EXPECT_FALSE(r.Load(longPayload.data(), longPayload.size()));
    EXPECT_EQ(r.Data()[583], 9);
    // A null pointer is not read, whatever the length says. The record held nines until now, so
    // the zero shows that it is emptied and does not keep its earlier contents.
    EXPECT_FALSE(r.Load(nullptr, 584));
    EXPECT_EQ(r.Data()[0], 0);
}

}  // namespace
