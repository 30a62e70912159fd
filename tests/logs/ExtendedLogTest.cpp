// The extended log's records, written by hand as the recorder sends them (608 bytes, big-endian words),
// read through the panel's parse: the table's limits, the kind texts, the list rows and selection, and
// the detail rows of every decoded sub-code, with counts and bytes outside their lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "logs/ExtendedLog.h"
#include "platform/base/ByteOrder.h"
#include "playback/RemotePanelDlg.h"

namespace {

// Builds records in wire order, sends them through the panel's parser and checks what the list,
// selection, detail and region functions read back, so the byte turning and the readers are tested
// together. ExLogWire's setters return the record so that a test can chain them. Parsed then gives
// one record as the table holds it, while ExLogTable joins several into one answer. Change records
// carry two blocks, old values from byte 112 and new ones from byte 312, and single-byte fields
// such as the channel start at 512.
struct ExLogWire {
    // The zero fill is part of the setup: a field the test leaves alone reads as zero, so an unset
    // address shows as " None" in the details, and a text is terminated without its terminator
    // being copied.
    std::vector<BYTE> b = std::vector<BYTE>(608, 0);
    // The channel here counts from 0, and the default -1 goes out as 0xFFFFFFFF, which the reader
    // takes back as a signed "no channel".
    ExLogWire(std::uint32_t type, std::uint32_t sub, std::uint32_t time = 0, std::int32_t channel = -1) {
        bo::WriteBE32(b.data(), type);
        bo::WriteBE32(b.data() + 4, time);
        bo::WriteBE32(b.data() + 8, sub);
        bo::WriteBE32(b.data() + 12, static_cast<std::uint32_t>(channel));
    }
    // Four single bytes in display order, not a word, so the parser leaves them as they are. All
    // zeros means there is no address.
    ExLogWire& Ip(BYTE a, BYTE c, BYTE d, BYTE e) {
        b[16] = a, b[17] = c, b[18] = d, b[19] = e;
        return *this;
    }
    // A name of 8 characters fills bytes 20 to 27 up to the flag word with no terminator, so a
    // reader has to stop at the field's width.
    ExLogWire& User(const char* u) {
        std::memcpy(b.data() + 20, u, std::min<std::size_t>(std::strlen(u), 8));
        return *this;
    }
    // The text field runs from byte 32 to 111. Nothing here limits the length, so callers keep the
    // text to 80 bytes or it would run into the old block at 112.
    ExLogWire& Text(const char* t, std::uint32_t flag = 1) {
        bo::WriteBE32(b.data() + 28, flag);
        std::memcpy(b.data() + 32, t, std::strlen(t));
        return *this;
    }
    // Writes consecutive bytes from an absolute record offset, so blocks are addressed as 112 + n
    // or 312 + n.
    ExLogWire& At(int at, std::initializer_list<BYTE> bytes) {
        for (BYTE v : bytes) b[static_cast<std::size_t>(at++)] = v;
        return *this;
    }
    // For words inside the blocks. The parser turns only the five header words, so these stay
    // big-endian in the table and the detail reader has to decode them.
    ExLogWire& BE32(int at, std::uint32_t v) {
        bo::WriteBE32(b.data() + at, v);
        return *this;
    }
    // The record as the panel's table holds it.
    std::vector<BYTE> Parsed() const { return ParseExtendedLogRecords(b.data(), 608).at(0); }
};

// Records stand back to back with no header between them, so a record's position in the list is
// also its index in the table.
std::vector<std::vector<BYTE>> ExLogTable(std::initializer_list<ExLogWire> records) {
    std::vector<BYTE> answer;
    for (const ExLogWire& w : records) answer.insert(answer.end(), w.b.begin(), w.b.end());
    return ParseExtendedLogRecords(answer.data(), static_cast<int>(answer.size()));
}

// Callers index the result with at(), so a missing row throws and fails the test instead of
// reading past the end.
std::vector<CString> ExLogValues(const ExLogDetail& d) {
    std::vector<CString> v;
    for (const auto& r : d.rows) v.push_back(r.second);
    return v;
}

}  // namespace

TEST(ExtendedLog, ParseKeepsWholeRecordsUpTo5000AndTurnsFiveWords) {
    ExLogWire w(2, 13, 0x01020304, 7);
    w.Ip(10, 0, 0, 1).User("admin").Text("hello", 5).At(512, {3, 4, 5});
    // 1000 bytes are one whole record and 392 bytes of the next; the 0xAA tail must not become a
    // second record.
    std::vector<BYTE> answer = w.b;
    answer.resize(1000, 0xAA);
    const auto one = ParseExtendedLogRecords(answer.data(), 1000);
    ASSERT_EQ(one.size(), 1u);
    const std::vector<BYTE>& r = one[0];
    ASSERT_EQ(r.size(), 608u);
    EXPECT_EQ(ExLogType(r), 2u);
    EXPECT_EQ(ExLogTime(r), 0x01020304u);
    EXPECT_EQ(ExLogSubCode(r), 13u);
    EXPECT_EQ(ExLogChannel(r), 7);
    EXPECT_EQ(ExLogTextFlag(r), 5u);
    // Everything else as received.
    EXPECT_EQ(std::memcmp(r.data() + 16, w.b.data() + 16, 12), 0);
    // The two comparisons leave out bytes 28 to 31, the flag word, because the parser turned it
    // along with the first four words.
    EXPECT_EQ(std::memcmp(r.data() + 32, w.b.data() + 32, 608 - 32), 0);

    // Only the last two of the 5001 records carry a time. Finding 4999 at the back shows that the
    // limit keeps the first 5000 and drops the rest, not the other way round.
    std::vector<BYTE> big(static_cast<std::size_t>(608) * 5001, 0);
    bo::WriteBE32(big.data() + 608 * 4999 + 4, 4999);
    bo::WriteBE32(big.data() + 608 * 5000 + 4, 5000);
    const auto many = ParseExtendedLogRecords(big.data(), static_cast<int>(big.size()));
    ASSERT_EQ(many.size(), 5000u);
    EXPECT_EQ(ExLogTime(many.back()), 4999u);
    // One byte short of a record, a negative length and a null pointer each give an empty table.
    EXPECT_TRUE(ParseExtendedLogRecords(big.data(), 607).empty());
    EXPECT_TRUE(ParseExtendedLogRecords(big.data(), -608).empty());
    EXPECT_TRUE(ParseExtendedLogRecords(nullptr, 608).empty());
}

// An unknown type or sub-code gives an empty text, and the list relies on that to leave such
// records out. The known texts start with a space, which is part of the expected value.
TEST(ExtendedLog, KindTextsByTypeAndSubCode) {
    const struct {
        std::uint32_t type, sub;
        const char* text;
    } cases[] = {
        {0, 1, " Power on"},
        {1, 3, " Rec fail (HDD Error)"},
        {1, 4, " Rec fail (HDD Full)"},
        {2, 8, " login"},
        {2, 19, " Config Motion Menu"},
        {2, 23, " Action Relay Menu"},
        {3, 0, " Video loss"},
        {3, 1, " Video loss"},
        {3, 3, " Video Alarm"},
        {4, 2, " Archive Start"},
        {2, 24, ""},
        {2, 30, ""},
        {5, 0, ""},
        {0xFFFFFFFF, 0, ""},
        {3, 4, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExLogKindText(c.type, c.sub), c.text) << c.type << "/" << c.sub;
}

TEST(ExtendedLog, ListRowsPerPageNumberedFromTheCount) {
    const auto table = ExLogTable({
        ExLogWire(0, 1, 1000, 2).User("12345678").Ip(192, 168, 0, 9),  // power on, 8-char name
        ExLogWire(1, 1, 2000, -1),                                     // rec start, no channel
        ExLogWire(2, 30, 3000, 0),                                     // no text: not listed
        ExLogWire(3, 0, 4000, 0),
        ExLogWire(3, 1, 5000, 1),
        ExLogWire(2, 19, 6000, 9).Text("NEW LOG DETAIL").At(512, {3}),
        ExLogWire(7, 0, 7000, 0),
    });
    ASSERT_EQ(table.size(), 7u);
    ExLogColumnTexts t;
    // The number is the count less the table index: 7 - 0 gives 00007, and the next record 7 - 1
    // gives 00006. The time is seconds since 1970, so 1000 is 16 minutes 40 seconds. The stored
    // channel 2 shows as 3.
    ASSERT_TRUE(ExLogListRow(table[0], 0, 0, 7, 0, &t));
    EXPECT_EQ(t[0], "00007");
    EXPECT_EQ(t[1], "1970-01-01 00:16:40");
    EXPECT_EQ(t[2], " Power on");
    EXPECT_EQ(t[3], " 12345678");
    EXPECT_EQ(t[4], " 192.168.0.9");
    EXPECT_EQ(t[5], " 3");
    ASSERT_TRUE(ExLogListRow(table[1], 0, 1, 7, 0, &t));
    EXPECT_EQ(t[0], "00006");
    // An all-zero address leaves the list column empty, where the detail rows say " None".
    EXPECT_EQ(t[4], "");
    EXPECT_EQ(t[5], "");
    // The "new log detail" record's channel is byte 512, 1-based.
    ASSERT_TRUE(ExLogListRow(table[5], 3, 5, 7, 0, &t));
    // The header's channel of 9 would have shown as 10, so this value proves that byte 512 wins.
    EXPECT_EQ(t[5], " 3");

    // Page 0 takes every type and page n the type n - 1, each leaving out records without a kind
    // text. Indexes 2 (sub-code 30) and 6 (type 7) are therefore missing here, and page 3 has only
    // index 5. Pages 5 and 6 find no record of their type.
    EXPECT_EQ(ExLogRowMap(0, table), (std::vector<int>{0, 1, 3, 4, 5}));
    EXPECT_EQ(ExLogRowMap(1, table), (std::vector<int>{0}));
    EXPECT_EQ(ExLogRowMap(2, table), (std::vector<int>{1}));
    EXPECT_EQ(ExLogRowMap(3, table), (std::vector<int>{5}));
    EXPECT_EQ(ExLogRowMap(4, table), (std::vector<int>{3, 4}));
    EXPECT_TRUE(ExLogRowMap(5, table).empty());
    EXPECT_TRUE(ExLogRowMap(6, table).empty());

    // A short record in the table is never listed nor read.
    std::vector<std::vector<BYTE>> bad = {std::vector<BYTE>(100, 0)};
    EXPECT_TRUE(ExLogRowMap(0, bad).empty());
    EXPECT_TRUE(ExLogDetailRows(bad[0], 1, 0).rows.empty());
}

TEST(ExtendedLog, ReselectAndSelection) {
    // The map holds table indexes, the result is a row: index 4000 sits in row 2. An index that is
    // not listed falls back to row 0 with found false, and an empty list gives -1, as there is no
    // row to select.
    const std::vector<int> rows = {2, 5, 4000};
    bool found = false;
    EXPECT_EQ(ExLogReselectRow(rows, 4000, &found), 2);
    EXPECT_TRUE(found);
    EXPECT_EQ(ExLogReselectRow(rows, 3, &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(ExLogReselectRow(rows, -1, &found), 0);
    EXPECT_EQ(ExLogReselectRow({}, 2, &found), -1);

    const ExLogSelection none = ExLogSelect(ExLogWire(2, 1).Parsed());
    EXPECT_FALSE(none.details);
    const ExLogSelection text = ExLogSelect(ExLogWire(2, 1).Text("some line").Parsed());
    EXPECT_TRUE(text.details);
    EXPECT_EQ(text.option, 0);
    // The marker text matches in any letter case and counts even with the text flag at 0. It gives
    // option 1, while other text gives option 0.
    const ExLogSelection nld = ExLogSelect(ExLogWire(2, 13).Text("New Log Detail", 0).Parsed());
    EXPECT_TRUE(nld.details);
    EXPECT_EQ(nld.option, 1);
}

TEST(ExtendedLog, PlainBodyAndRecordsWithoutDecoding) {
    // Channels run from 0 to 15 here: 15 shows as " ch16" below, while 16 is out of range and
    // leaves the last row empty.
    ExLogWire w(1, 1, 0, 16);
    w.User("bob");
    ExLogDetail d = ExLogDetailRows(w.Parsed(), 0, 0);
    ASSERT_EQ(d.rows.size(), 5u);
    EXPECT_EQ(d.rows[0].second, " Rec start");
    EXPECT_EQ(d.rows[2].first, " Operator");
    EXPECT_EQ(d.rows[2].second, " bob");
    EXPECT_EQ(d.rows[3].first, " Remote IP");
    EXPECT_EQ(d.rows[3].second, " None");
    EXPECT_EQ(d.rows[4].second, "");
    EXPECT_EQ(ExLogDetailRows(ExLogWire(1, 1, 0, 15).Parsed(), 0, 0).rows[4].second, " ch16");
    EXPECT_EQ(
        ExLogDetailRows(ExLogWire(1, 1, 0, 15).Ip(1, 2, 3, 4).Text("line").Parsed(), 0, 0).rows[3].second,
        " 1.2.3.4");
    // The text takes the last row from the channel, even though 15 is a valid channel.
    EXPECT_EQ(ExLogDetailRows(ExLogWire(1, 1, 0, 15).Text("line").Parsed(), 0, 0).rows[4].second, " line");
    // Sub-code 11 and a record of another type get the kind row only.
    EXPECT_EQ(ExLogDetailRows(ExLogWire(2, 11).Text("new log detail").Parsed(), 1, 0).rows.size(), 1u);
    EXPECT_EQ(ExLogDetailRows(ExLogWire(4, 1).Text("new log detail").Parsed(), 1, 0).rows.size(), 1u);
    // A long detail text is cut at the row buffer, an unterminated one at its field.
    std::string longText(79, 'x');
    // The x's fill bytes 32 to 110, y is the field's last byte and z already belongs to the old
    // block. The row keeps its leading space and 79 characters, so y is dropped too.
    ExLogWire l(2, 1);
    l.Text(longText.c_str()).At(111, {'y'}).At(112, {'z'});
    EXPECT_EQ(ExLogDetailRows(l.Parsed(), 0, 0).rows[4].second, (" " + longText).c_str());
}

TEST(ExtendedLog, NameFrameAndScheduleChanges) {
    ExLogWire cam(2, 12);
    cam.User("op").Text("new log detail").At(512, {4});
    std::memcpy(cam.b.data() + 112, "Gate", 4);
    std::memset(cam.b.data() + 312, 'N', 32);  // 32 characters, no terminator
    ExLogDetail d = ExLogDetailRows(cam.Parsed(), 1, 0);
    ASSERT_EQ(d.rows.size(), 8u);
    EXPECT_EQ(d.rows[2].first, " Operator");
    EXPECT_EQ(d.rows[4].first, " CH");
    // Byte 512 already counts from 1, so 4 is shown as 4, unlike the header's channel, which gets
    // one added.
    EXPECT_EQ(d.rows[4].second, " 4");
    EXPECT_EQ(d.rows[6].first, " Before");
    EXPECT_EQ(d.rows[6].second, " Gate");
    EXPECT_EQ(d.rows[7].first, " After");
    EXPECT_EQ(d.rows[7].second, (" " + std::string(32, 'N')).c_str());
    EXPECT_FALSE(d.region);

    // Only Night (entry 1) in both blocks; quality 1 in the old, a resolution outside the list in the new.
    ExLogWire frame(2, 13);
    // An entry takes 9 bytes, so + 9 is entry 1. After the leading 1 come resolution, mode, the C,
    // A and M numbers, quality, audio and P: 0, 6, 30, 15, 7, 1, 1, 2 reads as D1, A+M+C, 30, 15,
    // 7, Middle, On and 2. Resolution 9 has no name.
    frame.At(112 + 9, {1, 0, 6, 30, 15, 7, 1, 1, 2}).At(312 + 9, {1, 9, 0, 1, 2, 3, 2, 0, 0});
    d = ExLogDetailRows(frame.Parsed(), 1, 0);
    ASSERT_EQ(d.rows.size(), 10u);
    EXPECT_EQ(d.rows[6].first, " Before");
    EXPECT_EQ(d.rows[6].second, " Night : Res(D1) Mode(A+M+C) C(30) A(15) M(7) Q(Middle) Audio(On) P(2)");
    // A block takes two rows even when one entry is shown, so " After" stays at row 8.
    EXPECT_EQ(d.rows[7].second, "");
    EXPECT_EQ(d.rows[8].first, " After");
    EXPECT_EQ(d.rows[8].second, " Night : Res( Mode(C) C(1) A(2) M(3) Q(Low) Audio(Off) P(0)");
    EXPECT_EQ(d.rows[9].second, "");

    ExLogWire day(2, 14);
    // Times are seconds into the day: 18 * 3600 + 30 * 60 is 18:30. Night is not stored but runs
    // from the end of the day span back to its start.
    day.BE32(112, 6 * 3600).BE32(116, 18 * 3600 + 30 * 60).BE32(312, 7 * 3600).BE32(316, 19 * 3600);
    d = ExLogDetailRows(day.Parsed(), 1, 0);
    ASSERT_EQ(d.rows.size(), 7u);
    EXPECT_EQ(d.rows[5].second, " Day 06:00 - 18:30  Night 18:30 - 06:00");
    EXPECT_EQ(d.rows[6].second, " Day 07:00 - 19:00  Night 19:00 - 07:00");

    ExLogWire weekend(2, 15);
    // One byte per weekday, Sunday first, so bytes 0 and 6 give SUN and SAT. The new block is left
    // at zero and reads as None.
    weekend.At(112, {1, 0, 0, 0, 0, 0, 1});
    d = ExLogDetailRows(weekend.Parsed(), 1, 0);
    EXPECT_EQ(ExLogValues(d).at(5), " Weekend : SUN SAT ");
    EXPECT_EQ(ExLogValues(d).at(6), " Weekend : None");

    // Entry 0 removed, entry 59 set, entry 3 equal in both.
    ExLogWire dates(2, 16);
    // Entries are month and day bytes, compared with the same entry of the other block. One
    // present only in the old block was deleted, one present only in the new block was set, and
    // equal ones give no row, which leaves 5 + 2 rows.
    dates.At(112, {12, 25}).At(312 + 2 * 59, {1, 1}).At(112 + 6, {5, 5}).At(312 + 6, {5, 5});
    d = ExLogDetailRows(dates.Parsed(), 1, 0);
    ASSERT_EQ(d.rows.size(), 7u);
    EXPECT_EQ(d.rows[5].second, " 12.25 : Delete Holiday");
    EXPECT_EQ(d.rows[6].second, " 01.01 : Set Holiday");

    ExLogWire days(2, 17);
    // Entries are three bytes: month, week and weekday. 3, 4, 1 reads as March, last week, Monday,
    // so weekdays count from Sunday as 0. The 9s name nothing and leave only the dots.
    days.At(312, {3, 4, 1}).At(112 + 3, {2, 9, 9});
    d = ExLogDetailRows(days.Parsed(), 1, 0);
    ASSERT_EQ(d.rows.size(), 7u);
    EXPECT_EQ(d.rows[5].second, " 03.Last.MON : Set Holiday");
    EXPECT_EQ(d.rows[6].second, " 02.. : Delete Holiday");

    // Entry 0 differs (day code 1 new); entry 1 equal: shown once as two rows.
    ExLogWire times(2, 18);
    // Entries are 12 bytes: start and end seconds, a big-endian channel mask and a day code. Mask
    // 0x8005 has bits 0, 2 and 15 set, which gives channels 1, 3 and 16. Here day 0 is None and 1
    // is SUN, one off from the weekday codes of sub-code 17.
    times.BE32(112, 3600).BE32(116, 7200).At(112 + 8, {0x80, 0x05, 0});
    times.BE32(312, 3600).BE32(316, 7200).At(312 + 8, {0x80, 0x05, 1});
    times.BE32(124, 60).BE32(324, 60);
    d = ExLogDetailRows(times.Parsed(), 1, 0);
    ASSERT_EQ(d.rows.size(), 7u);
    EXPECT_EQ(d.rows[5].second, " None. 01:00 - 02:00  1 3 16 ");
    EXPECT_EQ(d.rows[6].second, "   -> SUN. 01:00 - 02:00  1 3 16 ");
}

TEST(ExtendedLog, MotionSensorAndActionChanges) {
    ExLogWire motion(2, 19);
    // Byte 0 of a block is the switch and byte 1 an index into a list of names: 1 is Middle, 5
    // lies past the list and gives an empty text after the arrow.
    motion.At(512, {2}).At(112, {0, 1}).At(312, {1, 5});
    ExLogDetail d = ExLogDetailRows(motion.Parsed(), 1, 0);
    ASSERT_EQ(d.rows.size(), 8u);
    EXPECT_EQ(d.rows[6].second, " Off -> On");
    EXPECT_EQ(d.rows[7].second, " Middle -> ");
    EXPECT_TRUE(d.region);
    // The region is offered only with the decoded rows, not with the plain body of the same
    // record.
    EXPECT_FALSE(ExLogDetailRows(motion.Parsed(), 0, 0).region);

    ExLogWire sensor(2, 20);
    // Type 2 is SW and 7 is outside the list; in the second byte 0 is N.C and 1 is N.O.
    sensor.At(112, {2, 0}).At(312, {7, 1});
    d = ExLogDetailRows(sensor.Parsed(), 1, 0);
    EXPECT_EQ(ExLogValues(d).at(6), " SW -> ");
    EXPECT_EQ(ExLogValues(d).at(7), " N.C -> N.O");

    ExLogWire action(2, 22);
    // The fourth output holds 3, neither off nor on, so "4:" stays without a text. The duration is
    // read as signed, which turns 0xFFFFFFFF into -1.
    action.At(112, {1, 0, 1, 3}).BE32(116, 10).At(312, {0, 0, 0, 1}).BE32(316, 0xFFFFFFFF);
    // The camera is at + 8 (0 is Off, 2 is Cam2), the kind at + 12 (0 Preset, 1 Tour) and the
    // number at + 16. The old block's zeros give the "Off, Preset, Num(0)" row.
    action.At(312 + 8, {2, 0, 0, 0}).At(312 + 12, {1, 0, 0, 0}).BE32(312 + 16, 7);
    d = ExLogDetailRows(action.Parsed(), 1, 0);
    ASSERT_EQ(d.rows.size(), 17u);
    EXPECT_EQ(d.rows[6].first, " Before");
    EXPECT_EQ(d.rows[6].second, " 1:On 2:Off 3:On 4: Duration(10)");
    EXPECT_EQ(d.rows[7].second, " 1:Off 2:Off 3:Off 4:On Duration(-1)");
    EXPECT_EQ(d.rows[9].second, " Off, Preset, Num(0)");
    EXPECT_EQ(d.rows[10].second, "  -> Cam2, Tour, Num(7)");

    ExLogWire relay(2, 23);
    relay.At(312, {1, 1, 1, 1});
    d = ExLogDetailRows(relay.Parsed(), 1, 0);
    ASSERT_EQ(d.rows.size(), 7u);
    EXPECT_EQ(d.rows[6].second, " 1:On 2:On 3:On 4:On");
}

TEST(ExtendedLog, ArchiveMediumOptionsAndRanges) {
    ExLogWire a(4, 2);
    // From byte 512 on: medium, format, log, config, number of ranges and disc type.
    a.User("USB-1").At(512, {1, 1, 0, 1, 2, 12});
    // Two ranges: big-endian microseconds and a channel mask.
    const std::uint64_t us[4] = {1000000ull * 86400, 1000000ull * 86460 + 999999, 5000000, 6000000};
    // Ranges are 24 bytes apart: start at + 0 and end at + 8, each with its high word first, then
    // the mask at + 16. The first end has 999999 microseconds over 86460 seconds and must still
    // show 00:01:00, as the fraction is cut and not rounded.
    for (int k = 0; k < 2; ++k) {
        a.BE32(112 + 24 * k, static_cast<std::uint32_t>(us[2 * k] >> 32));
        a.BE32(116 + 24 * k, static_cast<std::uint32_t>(us[2 * k]));
        a.BE32(120 + 24 * k, static_cast<std::uint32_t>(us[2 * k + 1] >> 32));
        a.BE32(124 + 24 * k, static_cast<std::uint32_t>(us[2 * k + 1]));
    }
    // Bits 0 and 15 give channels 1 and 16. Only the first range has a mask.
    a.At(128, {0x80, 0x01});
    ExLogDetail d = ExLogDetailRows(a.Parsed(), 1, 0);
    // Eight fixed rows and three for each of the two ranges.
    ASSERT_EQ(d.rows.size(), 14u);
    EXPECT_EQ(d.rows[4].first, " Device");
    EXPECT_EQ(d.rows[4].second, " USB-1");  // disc type 12 names nothing
    EXPECT_EQ(d.rows[5].second, " Avi");
    EXPECT_EQ(d.rows[6].first, " Log");
    EXPECT_EQ(d.rows[6].second, " Off");
    EXPECT_EQ(d.rows[7].first, " Config");
    EXPECT_EQ(d.rows[7].second, " On");
    EXPECT_EQ(d.rows[9].second, " 1970-01-02 00:00:00 - 1970-01-02 00:01:00");
    EXPECT_EQ(d.rows[10].second, " 1 16 ");
    EXPECT_EQ(d.rows[12].second, " 1970-01-01 00:00:05 - 1970-01-01 00:00:06");

    // The disc type matters only for medium 1; with medium 3 the disc type 1 is ignored. Format 2
    // is outside the list and gives an empty text.
    const struct {
        BYTE medium, disc, format;
        const char* device;
        const char* formatText;
    } media[] = {{1, 3, 0, " DVD_R_DL", " Exclusive"},
                 {1, 11, 2, " CD_ROM", ""},
                 {2, 0, 0, " Removable Disk", " Exclusive"},
                 {3, 1, 1, " External HDD", " Avi"}};
    for (const auto& m : media) {
        ExLogWire w(4, 2);
        // 5 is neither off nor on, so the log row must stay empty. The range count is 0 here.
        w.At(512, {m.medium, m.format, 5, 5, 0, m.disc});
        d = ExLogDetailRows(w.Parsed(), 1, 0);
        EXPECT_EQ(d.rows[4].second, m.device);
        EXPECT_EQ(d.rows[5].second, m.formatText);
        EXPECT_EQ(d.rows[6].second, "");
    }
    // Counts past the record stop at 20 ranges; negative ones show none.
    for (const auto& [count, ranges] :
         {std::pair<BYTE, int>{127, 20}, {21, 20}, {20, 20}, {0x80, 0}, {0xFF, 0}}) {
        // The count is read as a signed byte, so 0x80 is -128 and shows nothing. Twenty ranges end
        // at 112 + 20 * 24 = 592, inside the 608 bytes, while a 21st would end at 616.
        ExLogWire w(4, 2);
        w.At(516, {count});
        EXPECT_EQ(ExLogDetailRows(w.Parsed(), 1, 0).rows.size(), 8u + 3u * ranges) << int(count);
    }
}

TEST(ExtendedLog, RegionCellsFromColumnOrder) {
    ExLogWire w(2, 19);
    // Old block: row 0 column 1 (byte 2 + 12); new block: row 11 column 15 (byte 2 + 180 + 11).
    w.At(112 + 2 + 12, {1}).At(312 + 2 + 191, {1}).At(312 + 2, {1});
    // The record stores 12 rows for each of the 16 columns after two leading bytes, but the result
    // is indexed as 16 * row + column. Stored cell 12 is therefore column 1, row 0, and 191 = 15 *
    // 12 + 11 is column 15, row 11.
    const auto oldCells = ExLogRegionCells(w.Parsed(), false);
    const auto newCells = ExLogRegionCells(w.Parsed(), true);
    EXPECT_EQ(oldCells[1], 1);
    EXPECT_EQ(std::count(oldCells.begin(), oldCells.end(), 1), 1);
    EXPECT_EQ(newCells[16 * 11 + 15], 1);
    EXPECT_EQ(newCells[0], 1);
    EXPECT_EQ(std::count(newCells.begin(), newCells.end(), 1), 2);
}
