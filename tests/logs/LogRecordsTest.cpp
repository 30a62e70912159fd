// The log answer's records read from bytes laid out by hand from the record tables: the six words at
// 0-20 (big-endian but for model type 7), the short text at 24, the text at 152 and the schedule-set
// text at 208; the short record's five integers at 0, 4, 8, 12 and 28, address at 16, user at 20.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "logs/LogRecords.h"

namespace {

// Type 7 is the case that needs care in these tests: LogRecordsTestOne writes its six header words
// little-endian and the other types' words big-endian.
constexpr int kLogRecordsTestMF7 = 7;  // model types as the panel names them
constexpr int kLogRecordsTestK = 1, kLogRecordsTestP7 = 2, kLogRecordsTestP6 = 3, kLogRecordsTestS = 5;

// Overwrites four bytes in place, high byte first, so 256 becomes 00 00 01 00. The vector does not
// grow and the index is unchecked, so at + 4 must lie within it.
void LogRecordsTestPutBE(std::vector<BYTE>& b, std::size_t at, std::uint32_t v) {
    b[at] = BYTE(v >> 24), b[at + 1] = BYTE(v >> 16), b[at + 2] = BYTE(v >> 8), b[at + 3] = BYTE(v);
}
// The low byte goes first, so 256 becomes 00 01 00 00, which a big-endian reader takes for 65,536.
void LogRecordsTestPutLE(std::vector<BYTE>& b, std::size_t at, std::uint32_t v) {
    b[at] = BYTE(v), b[at + 1] = BYTE(v >> 8), b[at + 2] = BYTE(v >> 16), b[at + 3] = BYTE(v >> 24);
}
// Copies the characters without their terminating zero. The zero-filled record ends a short text,
// while a text as long as its field stays unterminated, which the column cases rely on.
void LogRecordsTestPutText(std::vector<BYTE>& b, std::size_t at, const char* s) {
    std::memcpy(b.data() + at, s, std::strlen(s));
}

// The members follow the order of the header words, except that the size word, second in the
// record, is a parameter of LogRecordsTestRecord. The cases fill this by position, so a member put
// in the middle would shift their values.
struct LogRecordsTestEntry {
    std::uint32_t seq, kind, item;
    std::int32_t time;
    std::uint32_t channel;
    const char* shortText = "";
    const char* text = "";
    const char* setText = "";
};

// One 256-byte record as the recorder sends it.
std::vector<BYTE> LogRecordsTestRecord(const LogRecordsTestEntry& e, bool le = false,
                                       std::uint32_t size = 256) {
    // The zero fill makes the fields left out read as empty and ends the texts copied in without a
    // terminator.
    std::vector<BYTE> b(256, 0);
    // The cast keeps the bits of a negative time: -5 is stored as 0xFFFFFFFB, which the column
    // cases need.
    const std::uint32_t w[6] = {e.seq, size, e.kind, e.item, static_cast<std::uint32_t>(e.time), e.channel};
    for (int i = 0; i < 6; ++i) (le ? LogRecordsTestPutLE : LogRecordsTestPutBE)(b, 4 * i, w[i]);
    LogRecordsTestPutText(b, 24, e.shortText);
    LogRecordsTestPutText(b, 152, e.text);
    LogRecordsTestPutText(b, 208, e.setText);
    return b;
}

// Joins the records without any separator, as the loader finds the borders from the size word
// alone.
std::vector<BYTE> LogRecordsTestAnswer(const std::vector<std::vector<BYTE>>& records) {
    std::vector<BYTE> a;
    for (const auto& r : records) a.insert(a.end(), r.begin(), r.end());
    return a;
}

// The input only points at the vector's bytes, so the vector must outlive the load. A temporary
// passed within the same full expression lives long enough.
LogLoadInput LogRecordsTestFrom(const std::vector<BYTE>& answer) {
    LogLoadInput in;
    in.connected = true;
    in.answer = answer.data();
    in.answerLen = static_cast<int>(answer.size());
    return in;
}

// Sends one entry through the real loader, with the byte order that belongs to the model type. A
// missing record is reported by EXPECT, as ASSERT cannot be used in a function that returns a
// value, and an empty record stands in for it so that r.table[0] is not read from an empty table.
RemoteLogRecord LogRecordsTestOne(int modelType, const LogRecordsTestEntry& e) {
    const std::vector<BYTE> a = LogRecordsTestRecord(e, modelType == kLogRecordsTestMF7);
    const LogLoadResult r = LoadLogRecords(modelType, LogRecordsTestFrom(a));
    EXPECT_EQ(r.table.size(), 1u);
    return r.table.empty() ? RemoteLogRecord() : r.table[0];
}

}  // namespace

TEST(LogRecords, AnswerDividesIntoWholeRecordsOfTheFirstRecordsSize) {
    std::vector<BYTE> a =
        LogRecordsTestAnswer({LogRecordsTestRecord({1, 1, 1, 10, 0}), LogRecordsTestRecord({2, 1, 1, 20, 0}),
                              LogRecordsTestRecord({3, 1, 1, 30, 0})});
    // The answer is now 3 * 256 + 100 = 868 bytes, so three whole records fit and the last 100
    // bytes must not become a fourth.
    a.resize(a.size() + 100, 0xEE);  // a partial fourth record
    const LogLoadResult r = LoadLogRecords(kLogRecordsTestK, LogRecordsTestFrom(a));
    ASSERT_EQ(r.table.size(), 3u);
    EXPECT_TRUE(r.cacheReplaced);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.table[i].Get(RemoteLogRecord::seq_le), std::uint32_t(i + 1));
        // The words went in big-endian but come back as plain numbers, 10, 20 and 30, so the
        // getter's result does not depend on the order in which the answer was sent.
        EXPECT_EQ(r.table[i].Get(RemoteLogRecord::time_le), std::uint32_t(10 * (i + 1)));
    }

    // The same size word: little-endian 256 from model type 7, but 65,536 from model type 3.
    std::vector<BYTE> b = LogRecordsTestRecord({9, 1, 1, 5, 0}, true);
    EXPECT_EQ(LoadLogRecords(kLogRecordsTestMF7, LogRecordsTestFrom(b)).table.size(), 1u);
    EXPECT_EQ(LoadLogRecords(kLogRecordsTestMF7, LogRecordsTestFrom(b)).table[0].Get(RemoteLogRecord::seq_le),
              9u);
    // A record of 65,536 bytes does not fit into the 256 given, so there is no whole record to
    // load.
    EXPECT_TRUE(LoadLogRecords(kLogRecordsTestP6, LogRecordsTestFrom(b)).table.empty());
}

TEST(LogRecords, OddSizesAndHostileAnswersLoadWhatIsWhole) {
    // Size 0: nothing divided, the cache kept.
    const std::vector<BYTE> zero = LogRecordsTestRecord({1, 1, 1, 1, 0}, false, 0);
    const LogLoadResult z = LoadLogRecords(kLogRecordsTestK, LogRecordsTestFrom(zero));
    EXPECT_TRUE(z.table.empty());
    EXPECT_FALSE(z.cacheReplaced);

    // Size 100: each block holds the record and zeros; the stride is 100.
    std::vector<BYTE> small(250, 0);
    // 250 bytes at a stride of 100 give two blocks and a rest of 50. The second block's own size
    // word stays 0, so two loaded records show that the first record's size divides the whole
    // answer.
    LogRecordsTestPutBE(small, 0, 7);
    LogRecordsTestPutBE(small, 4, 100);
    LogRecordsTestPutBE(small, 100, 8);
    // Byte 99 is the last one of the first block. It must be kept, while the record's bytes from
    // 100 on belong to no block and stay zero.
    small[99] = 0x55;
    const LogLoadResult s = LoadLogRecords(kLogRecordsTestK, LogRecordsTestFrom(small));
    ASSERT_EQ(s.table.size(), 2u);
    EXPECT_EQ(s.table[1].Get(RemoteLogRecord::seq_le), 8u);
    EXPECT_EQ(s.table[0].Data()[99], 0x55);
    EXPECT_EQ(s.table[0].Data()[100], 0);

    // Size 300: only 256 bytes kept, stride 300.
    std::vector<BYTE> big(600, 0);
    // Two blocks of 300 fill the 600 bytes. The second number lies at byte 300, so a stride cut to
    // the 256 bytes kept would read 0 from byte 256 instead of 42.
    LogRecordsTestPutBE(big, 4, 300);
    LogRecordsTestPutBE(big, 300, 42);
    const LogLoadResult g = LoadLogRecords(kLogRecordsTestK, LogRecordsTestFrom(big));
    ASSERT_EQ(g.table.size(), 2u);
    EXPECT_EQ(g.table[1].Get(RemoteLogRecord::seq_le), 42u);

    // Size 1, a huge size, fewer than eight bytes, no connection.
    std::vector<BYTE> one(40, 0xFF);
    // The smallest size that divides anything: 40 bytes in steps of 1 give 40 records of one byte
    // each.
    LogRecordsTestPutBE(one, 4, 1);
    EXPECT_EQ(LoadLogRecords(kLogRecordsTestK, LogRecordsTestFrom(one)).table.size(), 40u);
    // As a signed number this size would be -16, so it also guards against a comparison that takes
    // it for a small one.
    LogRecordsTestPutBE(one, 4, 0xFFFFFFF0u);
    EXPECT_TRUE(LoadLogRecords(kLogRecordsTestK, LogRecordsTestFrom(one)).table.empty());
    // Five bytes end inside the size word at 4 to 7, so the size must not be read at all.
    const std::vector<BYTE> tiny(5, 1);
    EXPECT_TRUE(LoadLogRecords(kLogRecordsTestK, LogRecordsTestFrom(tiny)).table.empty());
    LogLoadInput off = LogRecordsTestFrom(small);
    // The same bytes gave two records above, so the empty table comes from the missing connection
    // alone.
    off.connected = false;
    EXPECT_TRUE(LoadLogRecords(kLogRecordsTestK, off).table.empty());
}

TEST(LogRecords, PastTheTableTheNewestStayAndTheClientKeepsItsOwnSizes) {
    std::vector<BYTE> a;
    for (int i = 0; i < 5003; ++i) {
        // Number and time both rise with i, so the oldest record comes first in the answer and the
        // newest last.
        const std::vector<BYTE> r = LogRecordsTestRecord({std::uint32_t(i), 1, 1, i, 0}, false);
        a.insert(a.end(), r.begin(), r.end());
    }
    const LogLoadResult r = LoadLogRecords(kLogRecordsTestK, LogRecordsTestFrom(a));
    ASSERT_EQ(r.table.size(), 5000u);
    // 5,003 records against 5,000 places: numbers 0, 1 and 2 are dropped from the front, and the
    // table runs from 3 to 5,002.
    EXPECT_EQ(r.dropped, 3);
    EXPECT_EQ(r.table.front().Get(RemoteLogRecord::seq_le), 3u);
    EXPECT_EQ(r.table.back().Get(RemoteLogRecord::seq_le), 5002u);

    // The client: 2,500 records of the first 200 bytes (no schedule-set text).
    LogTableLimits client{kClientLogRecordBlock, kClientLogTableRecords};
    // The text at 152 lies within the first 200 bytes and survives the client's cut. The
    // schedule-set text at 208 lies past it and must read as empty, not as leftover bytes.
    std::vector<BYTE> one = LogRecordsTestRecord({1, 4, 1u << 20, 0, 0, "", "text", "set text"});
    const LogLoadResult c = LoadLogRecords(kLogRecordsTestP6, LogRecordsTestFrom(one), client);
    ASSERT_EQ(c.table.size(), 1u);
    EXPECT_EQ(c.table[0].GetText(RemoteLogRecord::text), "text");
    EXPECT_EQ(c.table[0].GetText(RemoteLogRecord::set_text), "");
    // The blocks made for the cache follow the block size passed in, here 200 bytes, where the
    // default gives 256.
    EXPECT_EQ(LogBlocksOf(c.table, kClientLogRecordBlock)[0].size(), 200u);
    EXPECT_EQ(LoadLogRecords(kLogRecordsTestP6, LogRecordsTestFrom(a), client).table.size(), 2500u);
}

TEST(LogRecords, TheCacheGivesBackTheSameTableWithinItsSize) {
    const std::vector<BYTE> a = LogRecordsTestAnswer(
        {LogRecordsTestRecord({5, 2, 2, 100, 0, "short"}), LogRecordsTestRecord({6, 16, 1, 200, 3})});
    const LogLoadResult first = LoadLogRecords(kLogRecordsTestK, LogRecordsTestFrom(a));
    // The cache is made from the loaded table and not from the raw answer, so what is loaded from
    // it must not be converted a second time.
    const LogBlocks cache = LogBlocksOf(first.table);
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].size(), 256u);

    LogLoadInput in;
    in.connected = true;
    in.fromCache = true;
    in.cache = &cache;
    in.answer = a.data();  // a newer answer is not read while the play's origin is set
    in.answerLen = 0;
    const LogLoadResult again = LoadLogRecords(kLogRecordsTestK, in);
    // A load from the cache leaves the cache as it is and must not report a replacement.
    EXPECT_FALSE(again.cacheReplaced);
    ASSERT_EQ(again.table.size(), 2u);
    // All 256 bytes are compared, header words included, so the way through the cache and back
    // must keep their order too.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(0, std::memcmp(again.table[i].Data(), first.table[i].Data(), 256)) << i;

    // A cache longer than the table, or with short blocks, fills only what fits.
    LogBlocks odd(6000, std::vector<BYTE>(10, 1));
    // 6,000 blocks of ten bytes are both too many and too short: 5,000 of them fit the table, and
    // each record gets ten bytes from its block and zeros after them.
    in.cache = &odd;
    const LogLoadResult o = LoadLogRecords(kLogRecordsTestK, in);
    ASSERT_EQ(o.table.size(), 5000u);
    EXPECT_EQ(o.table[0].Data()[9], 1);
    EXPECT_EQ(o.table[0].Data()[10], 0);
}

TEST(LogRecords, KindAndItemAreTheLowestBits) {
    // Kind and item are bit masks whose lowest set bit counts. Kind 0x14 has bits 2 and 4, so it
    // is an operation and not an event, and item 0x0A has bits 1 and 3, so it gives 1. An item of
    // 0 gives 0, not -1, and bit 31 must work although it is the sign bit of a signed word.
    struct Case {
        std::uint32_t kind, item;
        int wantKind, wantItem;
    } cases[] = {
        {0x14, 1, kRemoteLogOperation, 0},        {0x01, 0x0A, kRemoteLogPower, 1},
        {0x00, 0x10, kRemoteLogNone, 4},          {0x20, 0, kRemoteLogNone, 0},
        {0x10, 0x80000000u, kRemoteLogEvent, 31},
    };
    for (const Case& c : cases) {
        const RemoteLogRecord r = LogRecordsTestOne(kLogRecordsTestK, {1, c.kind, c.item, 0, 0});
        // Kind 0x20 sets a bit past the five known kinds, which must give the same result as no
        // bit at all.
        EXPECT_EQ(GetLogKind(r), c.wantKind) << c.kind;
        EXPECT_EQ(GetLogItem(r), c.wantItem) << c.item;
    }
}

TEST(LogRecords, ItemTextsByKindBitAndModelType) {
    // The same item bit names different things by model type. Bit 18 is " Alarm Recording" on the
    // first type, nothing on the second, " Preset on Alarm" on the third and a camera's " Frame"
    // on type 5. The leading blank is part of each text.
    struct Case {
        int modelType;
        // In these camera texts the channel word is a plain number counted from 1: 4 gives "Cam04"
        // and 12 gives "Cam12". In the event row of ColumnTexts the same word is a bit mask.
        std::uint32_t kind, item, channel;
        const char* want;
    } cases[] = {
        {kLogRecordsTestK, 0x01, 0x0A, 0, " Power off"},
        {kLogRecordsTestK, 0x01, 0x08, 0, ""},  // bit 3 lies outside the power range
        {kLogRecordsTestK, 0x02, 0x10, 0, " Rec full"},
        {kLogRecordsTestK, 0x08, 0x80, 0, " R_Upgrade"},
        {kLogRecordsTestK, 0x10, 0x10, 0, " Email fail"},
        {kLogRecordsTestK, 0x04, 1u << 3, 0, " Menu set"},
        {kLogRecordsTestK, 0x04, 1u << 9, 0, " Archive"},
        {kLogRecordsTestK, 0x04, 1u << 7, 0, " Initialize"},
        {kLogRecordsTestK, 0x04, 1u << 13, 4, " Cam04 Name"},
        {kLogRecordsTestK, 0x04, 1u << 17, 12, " Cam12 Rec"},
        {kLogRecordsTestK, 0x04, 1u << 18, 0, " Alarm Recording"},
        {kLogRecordsTestK, 0x04, 1u << 20, 0, " Schedule Set"},
        {kLogRecordsTestK, 0x04, 1u << 21, 0, ""},
        {kLogRecordsTestP7, 0x04, 1u << 18, 0, ""},
        {kLogRecordsTestP7, 0x04, (1u << 18) | (1u << 16), 0, " Priority"},  // the bit in range wins
        {kLogRecordsTestP6, 0x04, 1u << 18, 0, " Preset on Alarm"},
        {kLogRecordsTestP6, 0x04, 1u << 19, 0, " Network Cable Loss"},
        {kLogRecordsTestP6, 0x04, 1u << 20, 0, ""},
        {kLogRecordsTestS, 0x04, 1u << 18, 2, " Cam02 Frame"},
        {kLogRecordsTestS, 0x04, 1u << 20, 7, " Cam07 Action"},
        {kLogRecordsTestS, 0x04, 1u << 24, 0, " Network Cable Loss"},
        {kLogRecordsTestS, 0x04, 1u << 28, 0, " Text-In Set"},
        {kLogRecordsTestS, 0x04, 1u << 29, 0, ""},
        {kLogRecordsTestMF7, 0x04, 1u << 25, 0, " Text-In Start"},
        {8, 0x04, 1u << 19, 0, " Schedule"},
        {10, 0x04, 1u << 14, 0, " Global"},
        {6, 0x04, 1u << 1, 0, ""},  // the short log's model type has no such record
    };
    for (const Case& c : cases) {
        const RemoteLogRecord r = LogRecordsTestOne(c.modelType, {1, c.kind, c.item, 0, c.channel});
        // An empty text is a valid result here: a bit outside the range of its kind and model type
        // gives no text, and the record itself still loads.
        EXPECT_EQ(GetLogItemText(c.modelType, GetLogKind(r), r), c.want) << c.modelType << " " << c.item;
    }
}

TEST(LogRecords, ColumnTexts) {
    struct Case {
        int modelType;
        LogRecordsTestEntry e;
        // Picks the order of the date: 0 puts the year first, and 2 puts the day first, so 86400 +
        // 3661 seconds, one day, one hour, one minute and one second, reads "02-01-1970 01:01:01".
        // A time before 1970, such as -5, is shown as the start of 1970.
        int dateFormat;
        // The last column depends on kind and item. The motion event lists its channels, 0x8001
        // being bits 0 and 15 and so "01 16 ", and ignores the short text. Power off and the
        // remote play show the short text, while power on, HDD format and time set leave the
        // column empty.
        const char* want[5];
    } cases[] = {
        {kLogRecordsTestK,
         {42, 0x10, 0x02, 0, 0x8001, "ignored", "cam text"},
         0,
         {"00042", "1970-01-01 00:00:00", " Motion", "cam text", "01 16 "}},
        {kLogRecordsTestK,
         {7, 0x01, 0x01, -5, 0, "on text", "t"},
         1,
         {"00007", "01-01-1970 00:00:00", " Power on", "t", ""}},
        {kLogRecordsTestK,
         {7, 0x01, 0x02, 86400 + 3661, 0, "off text", "t"},
         2,
         {"00007", "02-01-1970 01:01:01", " Power off", "t", "off text"}},
        // K7000 schedule set: the text at 208 and the 16-character short text, unterminated.
        {kLogRecordsTestK,
         {3, 0x04, 1u << 20, 0, 0, "ABCDEFGHIJKLMNOP", "hidden by the schedule", "set text"},
         0,
         {"00003", "1970-01-01 00:00:00", " Schedule Set", "set text", "ABCDEFGHIJKLMNOP"}},
        // The same bits on a P6000: no item text, the text at 152.
        {kLogRecordsTestP6,
         {3, 0x04, 1u << 20, 0, 0, "short", "plain", "set text"},
         0,
         {"00003", "1970-01-01 00:00:00", "", "plain", "short"}},
        {kLogRecordsTestK,
         {1, 0x04, 1u << 2, 0, 0, "x", "y"},
         0,
         {"00001", "1970-01-01 00:00:00", " HDD format", "y", ""}},
        {kLogRecordsTestK,
         {1, 0x04, 1u << 8, 0, 0, "x", "y"},
         0,
         {"00001", "1970-01-01 00:00:00", " Time set", "y", ""}},
        {kLogRecordsTestK,
         {1, 0x08, 1u << 3, 0, 0, "10.0.0.9", "admin"},
         0,
         {"00001", "1970-01-01 00:00:00", " R_Play", "admin", "10.0.0.9"}},
        // No kind bit: number and time only.
        {kLogRecordsTestK, {99999, 0, 1, 0, 1, "x", "y"}, 0, {"99999", "1970-01-01 00:00:00", "", "", ""}},
    };
    for (const Case& c : cases) {
        const RemoteLogRecord r = LogRecordsTestOne(c.modelType, c.e);
        const LogColumnTexts t = GetLogColumnTexts(c.modelType, r, c.dateFormat);
        // Compares up to kLogColumns, so want must hold at least that many texts.
        for (int i = 0; i < kLogColumns; ++i) EXPECT_EQ(t[i], c.want[i]) << c.e.seq << " column " << i;
    }
    // A 32-character text fills its field and stops there.
    std::vector<BYTE> full = LogRecordsTestRecord({1, 0x02, 1, 0, 0});
    // The text field ends at 152 + 32 = 184. The X bytes fill the gap up to the schedule-set text
    // at 208, so a read that looked for a terminating zero would bring them into the column.
    std::memset(full.data() + 152, 'T', 32);
    std::memset(full.data() + 184, 'X', 24);
    const LogLoadResult f = LoadLogRecords(kLogRecordsTestK, LogRecordsTestFrom(full));
    ASSERT_EQ(f.table.size(), 1u);
    EXPECT_EQ(GetLogColumnTexts(kLogRecordsTestK, f.table[0], 0)[3], CString(std::string(32, 'T').c_str()));
}

TEST(LogRecords, ChannelListIsTwoDigitsEachWithABlank) {
    EXPECT_EQ(FormatLogChannels(0), "");
    // Bits 0 and 2 are set, and channels count from 1, so this gives 01 and 03. The blank after
    // the last one stays.
    EXPECT_EQ(FormatLogChannels(0x5), "01 03 ");
    EXPECT_EQ(FormatLogChannels(0xFFFF0000u), "");  // bits past channel 16
    EXPECT_EQ(FormatLogChannels(0xFFFF), "01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 ");
}

namespace {

// Builds a short record of 96 bytes, its integers big-endian. Type, sub-code and channel are
// signed so that the cases can pass -1.
std::vector<BYTE> LogRecordsTestShort(std::int32_t type, std::int32_t time, std::int32_t sub,
                                      std::int32_t channel, const BYTE ip[4], const char* user,
                                      std::int32_t flag, const char* text) {
    std::vector<BYTE> b(96, 0);
    LogRecordsTestPutBE(b, 0, static_cast<std::uint32_t>(type));
    LogRecordsTestPutBE(b, 4, static_cast<std::uint32_t>(time));
    LogRecordsTestPutBE(b, 8, static_cast<std::uint32_t>(sub));
    LogRecordsTestPutBE(b, 12, static_cast<std::uint32_t>(channel));
    std::memcpy(b.data() + 16, ip, 4);
    // Eight characters at most, as a longer name would run into the flag at 28. A name of exactly
    // eight has no zero of its own after it.
    std::memcpy(b.data() + 20, user, std::min<std::size_t>(std::strlen(user), 8));
    LogRecordsTestPutBE(b, 28, static_cast<std::uint32_t>(flag));
    // The text field reaches from 32 to the record's end at 96, so a longer text would write past
    // the vector.
    std::memcpy(b.data() + 32, text, std::min<std::size_t>(std::strlen(text), 64));
    return b;
}

constexpr BYTE kLogRecordsTestNoIp[4] = {0, 0, 0, 0};

}  // namespace

TEST(LogRecords, ShortLogLoadsWholeRecordsNewestFirst) {
    std::vector<BYTE> a;
    for (int i = 0; i < 3; ++i) {
        // The times fall from 1000 to 998, so this answer has the newest record first, the reverse
        // of the long log's answer above. The sub-codes 0, 1 and 2 tell the rows apart.
        const std::vector<BYTE> r = LogRecordsTestShort(1, 1000 - i, i, 0, kLogRecordsTestNoIp, "u", 0, "");
        a.insert(a.end(), r.begin(), r.end());
    }
    // 3 * 96 + 10 = 298 bytes hold three whole records, and the ten odd bytes are left out.
    a.resize(a.size() + 10, 0xAB);
    const ShortLogLoadResult r = LoadShortLog(LogRecordsTestFrom(a));
    ASSERT_EQ(r.table.size(), 3u);
    EXPECT_TRUE(r.cacheReplaced);
    const char* numbers[] = {"00003", "00002", "00001"};
    const char* texts[] = {" RECORD STOP", " RECORD START", " RECORD MODE CHANGE"};
    for (int i = 0; i < 3; ++i) {
        // The row number is not in the record but comes from the caller, counted down so that the
        // newest row gets the highest.
        const auto c = ShortLogColumnTexts(r.table[i], 3 - i, 0);
        EXPECT_EQ(c[0], numbers[i]);
        EXPECT_EQ(c[2], texts[i]);
    }
    // 1000 seconds are 16 minutes and 40 seconds.
    EXPECT_EQ(ShortLogColumnTexts(r.table[0], 3, 0)[1], "1970-01-01 00:16:40");

    // Past the table, the first (newest) records stay; the cache takes no more than the table.
    std::vector<BYTE> many;
    for (int i = 0; i < 5002; ++i) {
        const std::vector<BYTE> one = LogRecordsTestShort(0, i, 1, 0, kLogRecordsTestNoIp, "", 0, "");
        many.insert(many.end(), one.begin(), one.end());
    }
    const ShortLogLoadResult m = LoadShortLog(LogRecordsTestFrom(many));
    ASSERT_EQ(m.table.size(), 5000u);
    EXPECT_EQ(m.dropped, 2);
    // The two records dropped are the last ones, with times 5000 and 5001, where the long log
    // drops from the front.
    EXPECT_EQ(m.table.back().Get(RemoteLogRecordB::time_le), 4999u);
    const LogBlocks cache = LogBlocksOf(m.table);
    LogLoadInput in;
    in.connected = true;
    in.fromCache = true;
    in.cache = &cache;
    EXPECT_EQ(LoadShortLog(in).table.size(), 5000u);

    // One byte less than a record loads nothing.
    EXPECT_TRUE(LoadShortLog(LogRecordsTestFrom(std::vector<BYTE>(95, 1))).table.empty());
}

TEST(LogRecords, ShortLogTextsByTypeAndSubCode) {
    // A known sub-code gives a text with a leading blank. An unknown one, negative or past the end
    // of its type's list, gives the type's UNKNOWN text without that blank, and an unknown type
    // gives an empty text.
    struct Case {
        int type, sub;
        const char* want;
    } cases[] = {
        {0, 0, " POWER OFF"},
        {0, 1, " POWER ON"},
        {0, 2, "POWER...UNKNOWN"},
        {1, 4, " RECORD FAIL (HDD FULL)"},
        {1, -1, "RECORD...UNKNOWN"},
        {2, 11, " MENU CHANGE"},
        {2, 12, "OPERATION...UNKNOWN"},
        {3, 3, " EMAIL FAIL"},
        {3, 4, "EVENT...UNKNOWN"},
        {4, 1, " ARCHIVE START"},
        {4, 2, "ARCHIVE...UNKNOWN"},
        {7, 0, ""},
        {-1, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortLogSubCodeText(c.type, c.sub), c.want) << c.type << " " << c.sub;
}

TEST(LogRecords, ShortLogDetailRows) {
    const BYTE ip1[4] = {192, 168, 1, 200}, ip2[4] = {0, 0, 0, 1};
    std::string sixtyFour(64, 'z');
    struct Case {
        const BYTE* ip;
        // The channel counts from 0 here, so 15 is shown as ch16, and 16 or -1 shows nothing. With
        // the flag at 1 the record's text takes the channel's place.
        std::int32_t channel, flag;
        const char* user;
        const char* text;
        const char* operatorRow;
        // A std::string and not a pointer, because the last case joins its text at run time and
        // the temporary would be gone before the loop reads it.
        std::string second;
        const char* ipRow;
    } cases[] = {
        {ip1, 15, 0, "admin", "", " Operator : admin", " ch16", " Remote IP : 192:168:1:200"},
        {kLogRecordsTestNoIp, 16, 0, "ABCDEFGHIJ", "", " Operator : ABCDEFGH", "", " Remote IP : NONE"},
        {ip2, 3, 1, "op", "text wins", " Operator : op", " text wins", " Remote IP : 0:0:0:1"},
        {ip2, -1, 1, "op", sixtyFour.c_str(), " Operator : op", " " + sixtyFour, " Remote IP : 0:0:0:1"},
    };
    for (const Case& c : cases) {
        // The ten-letter name is cut to eight and the 64 z's reach the record's last byte, so both
        // fields must be read by their length and not up to a zero.
        const std::vector<BYTE> b = LogRecordsTestShort(3, 0, 1, c.channel, c.ip, c.user, c.flag, c.text);
        const ShortLogLoadResult r = LoadShortLog(LogRecordsTestFrom(b));
        ASSERT_EQ(r.table.size(), 1u);
        const auto rows = ShortLogDetailRows(r.table[0]);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].first, " Log Detail Info");
        EXPECT_EQ(rows[1].first, "");
        EXPECT_EQ(rows[2].first, c.operatorRow);
        EXPECT_EQ(rows[2].second, CString(c.second.c_str()));
        EXPECT_EQ(rows[3].first, c.ipRow);
    }
}
