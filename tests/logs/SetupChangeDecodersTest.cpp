// The setup-change decoders on records laid out by hand from the layout tables: the first block at 88
// (a page or type code at 88 and its values from 89), the second at 120, the menu masks at 184-189,
// the archive job at 184-187 and its times at 192 and 196 (network order, little-endian on model
// types 8 and 10), the entry count of the holiday and time lists in the camera word at 20.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "logs/SetupChangeDecoders.h"

namespace {

// Checks the text and the region flag that the decoders make of a setup-change record against rows
// written out by hand. Pokes write runs of bytes into a record with preset header words, a context
// supplies the model type and connection, and ScdTestDecode reduces the result to label and value
// pairs that compare as one vector. A large table covers items by family. Smaller tests take the
// labels that depend on the connection, the header row, schedule words and region cells. The last
// test feeds pseudo-random records and checks limits on length and row count instead of exact
// text.
struct ScdTestPoke {
    // Counted from the start of the record, so a poke can reach the header words as well as the
    // value blocks. Offset 24, for example, fills the text that comes out in column 4 of the
    // header row.
    int offset;
    // Held as int so that characters and values such as 0xFF can stand in the same list; they are
    // cut to BYTE when written to consecutive offsets.
    std::vector<int> bytes;
};

// A record of the panel's table (six words in host order) with the pokes.
RemoteLogRecord ScdTestRecord(int item, std::initializer_list<ScdTestPoke> pokes, int camera = 1) {
    RemoteLogRecord r;
    // The sequence number appears in the header row padded to five digits, as "00042".
    r.Set(RemoteLogRecord::seq_le, 42);
    r.Set(RemoteLogRecord::kind_le, 1u << 2);
    // The record holds the item as a single bit, so the code passed in must lie in 0 to 31: item
    // 13 is stored as 0x2000. The decoders are also given the plain code as an argument.
    r.Set(RemoteLogRecord::item_le, 1u << item);
    // 86400 seconds is midnight on 2 January 1970. Day and month differ, so a date printed in the
    // wrong order would show.
    r.Set(RemoteLogRecord::time_le, 86400);
    // The holiday and time lists take their entry count from this word. A negative camera is kept
    // as its 32-bit pattern, so -3 is stored as 0xFFFFFFFD, which is how the negative count case
    // is made.
    r.Set(RemoteLogRecord::channel_le, static_cast<std::uint32_t>(camera));
    // Pokes are written after the header words and in list order, so a poke may replace part of
    // the header, and where two overlap the later one stands.
    for (const ScdTestPoke& p : pokes)
        for (std::size_t i = 0; i < p.bytes.size(); ++i)
            r.Data()[p.offset + i] = static_cast<BYTE>(p.bytes[i]);
    return r;
}

using ScdTestRows = std::vector<std::pair<std::string, std::string>>;

// Runs the decoder for one item, without the header row that DecodeSetupChange puts in front, and
// keeps columns 1 and 2 as label and value. A caller that passes a region pointer also gets the
// flag telling that the marked area differs before and after the change.
ScdTestRows ScdTestDecode(const SetupChangeContext& ctx, const RemoteLogRecord& r, int item,
                          bool* region = nullptr) {
    const SetupChangeDetail d = DecodeSetupChangeItem(ctx, r, item);
    ScdTestRows rows;
    for (const SetupChangeRow& row : d.rows) {
        // Column 0 is dropped from the returned pairs, so it is checked here. The check has to be
        // the non-fatal kind, because a fatal gtest assertion returns without a value and will not
        // compile in a function that returns rows.
        EXPECT_TRUE(row[0].IsEmpty());
        rows.emplace_back(row[1].c_str(), row[2].c_str());
    }
    if (region) *region = d.region;
    return rows;
}

// Sets the model type and the connection and leaves the other fields at their defaults. Tests of
// labels that depend on the hello answer use SetupChangeContextOf instead.
SetupChangeContext ScdTestCtx(int modelType, bool connected = true) {
    SetupChangeContext c;
    c.modelType = modelType;
    c.connected = connected;
    return c;
}

// One line of the table: the bytes to write, then the exact rows expected, leading and trailing
// blanks included. The two trailing fields have defaults so that a line names them only when it
// needs them.
struct ScdTestCase {
    const char* name;
    int modelType, item;
    std::vector<ScdTestPoke> pokes;
    ScdTestRows rows;
    // Compared in every case, so a line that leaves it out also asserts that no area change is
    // reported.
    bool region = false;
    // Goes into the camera word. For items 22 and 23 it is the entry count, hence lines with 2,
    // 1000 or -3 here.
    int camera = 1;
};

// An initializer_list cannot be made from the case's vector, so the record is built with no pokes
// and the same writing loop is repeated here.
RemoteLogRecord ScdTestRecordOf(const ScdTestCase& c) {
    RemoteLogRecord r = ScdTestRecord(c.item, {}, c.camera);
    for (const ScdTestPoke& p : c.pokes)
        for (std::size_t i = 0; i < p.bytes.size(); ++i)
            r.Data()[p.offset + i] = static_cast<BYTE>(p.bytes[i]);
    return r;
}

// In the paged items the first block starts with a page code and the second does not, so value n
// is at 89 + n before and 120 + n after, 31 bytes apart. On the Duration page, 3 at 92 and 7 at
// 123 give "days 3 --> 7". Item 14 has no page code, and its pairs are 32 bytes apart: 88 with
// 120, 91 with 123. Values that are equal on both sides give no row, so a page whose values match
// leaves just its heading.
TEST(SetupChangeDecoders, RowsPerItemAndFamily) {
    // Some values worked out. The preset bytes 5 and 0x13 give 773, which is 5 + 3 x 256: the high
    // nibble of the second byte is left out. The time out 0x2C, 0x01 is low byte first, 0x012C =
    // 300. Channel masks count from 1, so 0x81 reads 01 08, and 0x03 in the next byte reads 09 10.
    // List entries take 8 bytes from 88, so 21 of them end at byte 255, and a count of 1000 is cut
    // to 21.
    const std::vector<ScdTestCase> cases = {
        // Menu change: groups by family.
        {"menu K7000",
         1,
         4,
         {{184, {0x05}}, {187, {0x10}}},
         {{" Display", " Camera Setting"}, {" Display", " Camera Name"}, {" Network", " Network Bandwidth"}}},
        {"menu P6000 reads four network bits",
         3,
         4,
         {{184, {0x05}}, {187, {0x10}}},
         {{" Display", " Camera Setting"}, {" Display", " Camera Name"}}},
        {"menu P7000 reads six display bits", 2, 4, {{184, {0x60}}}, {{" Display", " Live Setting"}}},
        {"menu S7000 sixth group", 5, 4, {{189, {0x80}}}, {{" Record", " Duration"}}},
        {"menu K7000 has no sixth group", 1, 4, {{189, {0xFF}}}, {}},
        // Archive job.
        {"archive medium 8, cams 01 and 08",
         1,
         9,
         {{184, {8, 1, 0x81, 0}}, {192, {0, 0, 0, 60}}, {196, {0xFF, 0xFF, 0xFF, 0xFF}}},
         {{" Device", " Unknown"},
          {" Type", " AVI"},
          {" Start", " 1970-01-01 00:01:00"},
          {" End", " 1970-01-01 00:00:00"},
          {" CH", " 01 08"}}},
        {"archive little-endian on type 10",
         10,
         9,
         {{184, {9, 0, 0, 0x03}}, {192, {60, 0, 0, 0}}, {196, {61, 0, 0, 0}}},
         {{" Device", " PC"},
          {" Type", " Exclusive"},
          {" Start", " 1970-01-01 00:01:00"},
          {" End", " 1970-01-01 00:01:01"},
          {" CH", " 09 10"}}},
        {"archive removable disk",
         3,
         9,
         {{184, {7, 1}}},
         {{" Device", " Removable Disk"},
          {" Type", " AVI"},
          {" Start", " 1970-01-01 00:00:00"},
          {" End", " 1970-01-01 00:00:00"}}},
        // Camera name, full width without terminator.
        {"camera name",
         1,
         13,
         {{88, {'F', 'r', 'o', 'n', 't'}}, {120, std::vector<int>(32, 'x')}, {152, {'!'}}},
         {{" Before", " Front"}, {" After", " " + std::string(32, 'x')}}},
        // Priority: all five rows, a code above 6 as its number.
        {"priority",
         1,
         16,
         {{88, {0, 1, 2, 3, 4}}, {120, {0, 1, 2, 6, 9}}},
         {{" 1st", "  Normal (TL)  ->   Normal (TL)"},
          {" 2nd", "  Alarm  ->   Alarm"},
          {" 3rd", "  Motion  ->   Motion"},
          {" 4th", "  Schedule  ->   None"},
          {" 5th", "  Audio Event  ->   9"}}},
        // Global record settings.
        {"K7000 global alarm mode",
         1,
         14,
         {{91, {0}}, {123, {1}}},
         {{" Alarm Mode", " Normal --> Exclusive"}}},
        {"K7000 global watermark", 1, 14, {{88, {1}}, {120, {0}}}, {{" Watermark", " On --> Off"}}},
        {"K7000 global numbers and lists",
         1,
         14,
         {{88 + 2, {0, 0, 0, 5}}, {120 + 2, {7, 0, 2, 30}}, {88 + 13, {0}}, {120 + 13, {1}}},
         {{" Quality", " Best --> Standard"},
          {" Non-Alarmed Resolution", " D1 --> CIF"},
          {" Non-Alarmed FPS", " 5 --> 30"},
          {" Method", " CBR --> VBR"}}},
        {"P7000 global",
         2,
         14,
         {{88, {0, 0, 3, 0, 0, 1}}, {120, {0, 0, 5, 0, 1, 0}}},
         {{" Pre Duration", " 3 --> 5"},
          {" Quality", " High --> Medium"},
          {" Alarm/Event Mode", " Exclusive --> Normal"}}},
        {"P6000 global audio and inputs",
         3,
         14,
         {{88 + 3, {0}}, {120 + 3, {3}}, {88 + 9, {1}}, {120 + 9, {4}}},
         {{" Audio", " CH01 --> CH04"}, {" Audio 2", " CH 2 --> CH 5"}}},
        // S7000 global: its own lists and the audio masks.
        {"S7000 global",
         5,
         14,
         {{88 + 2, {1, 0, 3}}, {120 + 2, {9, 0, 4}}, {98, {0x05, 0}}, {130, {0x06, 0}}},
         {{" Quality", " Better --> Best"},
          {" Non-Alarmed Resolution", " 720P --> 1080P"},
          {" Audio", " 1,3 "},
          {"", " --> 2,3"}}},
        // Camera record settings.
        {"K7000 Normal page with profile",
         1,
         17,
         {{88, {0, 0, 7}}, {120, {2, 7}}, {151, {2}}},
         {{" Normal (TL) 3", ""}, {" Resolution", " D1 --> CIF"}}},
        {"K7000 Motion page, areas equal",
         1,
         17,
         {{88, {2, 0, 0, 0, 0}}, {120, {0, 0, 0, 1}}},
         {{" Motion", ""}, {" Sensitivity", " High --> Medium"}}},
        {"K7000 Motion page, areas differ", 4, 17, {{88, {2}}, {93, {0x01}}}, {{" Motion", ""}}, true},
        {"type 10 Motion area byte 20 counts",
         10,
         17,
         {{88, {2}}, {93 + 20, {0x01}}},
         {{" Motion", ""}},
         true},
        {"P7000 Motion area is 13 bytes: byte 13 does not count",
         2,
         17,
         {{88, {2}}, {93 + 13, {0x01}}},
         {{" Motion", ""}}},
        {"Duration page",
         1,
         17,
         {{88, {5, 0, 0, 0, 3, 0}}, {120, {0, 0, 0, 7, 1}}},
         {{" Duration", ""}, {" days", " 3 --> 7"}, {" Video", " Off --> On"}}},
        {"page code outside the list", 1, 17, {{88, {9, 1}}, {120, {2}}}, {{"", ""}}},
        {"K7000 Alarm presets",
         1,
         17,
         {{88, {1}}, {92, {0, 1, 5, 0x13}}, {123, {3, 0, 1, 0}}},
         {{" Alarm", ""},
          {" Preset on Alarm", " Before"},
          {"", " Off - Tour - 773"},
          {"", " Off - Preset - 000"},
          {"", " Off - Preset - 000"},
          {"", " Off - Preset - 000"},
          {"", " After"},
          {"", " Cam03 - Preset - 001"},
          {"", " Off - Preset - 000"},
          {"", " Off - Preset - 000"},
          {"", " Off - Preset - 000"}}},
        {"K7000 Alarm sensor",
         1,
         17,
         {{88 + 20, {0, 2}}, {88, {1}}, {120 + 19, {1, 2}}},
         {{" Alarm", ""}, {" Sensor", ""}, {"", " Type: None --> N.C"}}},
        {"K7000 Alarm sensor set",
         1,
         17,
         {{88, {1}}, {88 + 21, {0}}, {120 + 20, {2}}},
         {{" Alarm", ""}, {" Sensor", ""}, {"", " Set: Off --> Normal"}}},
        {"P6000 Alarm profile, set and value 19 in its own row",
         3,
         17,
         {{88, {1}}, {88 + 24, {1}}, {88 + 20, {0}}, {120 + 19, {1}}, {151, {3}}, {89, {0}}, {120, {1}}},
         {{" Alarm", ""},
          {" Sensor", " 3 profile"},
          {" Set", " On --> Off"},
          {" Resolution", " 4CIF --> 2CIF"},
          {"", " Off --> On"}}},
        {"P6000 privacy region",
         3,
         17,
         {{88, {0x80, 1, 2, 3, 4}}, {120, {1, 2, 3, 4}}},
         {{" Privacy Region", " Before"},
          {"", " Left : 1"},
          {"", " Right : 2"},
          {"", " Top : 3"},
          {"", " Bottom : 4"},
          {"", ""},
          {"", " After"},
          {"", " Left : 1"},
          {"", " Right : 2"},
          {"", " Top : 3"},
          {"", " Bottom : 4"}}},
        {"S7000 Motion sensitivity list, no profile",
         5,
         17,
         {{88, {2, 0, 0, 0, 0}}, {120, {4, 0, 0, 4}}},
         {{" Motion", ""}, {" Resolution", " D1 --> 1080P"}, {" Sensitivity", " Very High --> Very Low"}}},
        {"S7000 Normal page has no profile number", 5, 17, {{88, {0}}, {151, {2}}}, {{" Normal (TL)", ""}}},
        // K7000 alarm recording.
        {"alarm timer to time out",
         1,
         18,
         {{88, {0, 0, 0}}, {120, {1, 30, 0}}},
         {{" Alarm Timer", " Acknowledge --> Time out"}, {"", " Time out: 30 (s)"}}},
        {"alarm timer seconds only",
         1,
         18,
         {{88, {1, 10, 0}}, {120, {1, 0x2C, 0x01}}},
         {{" Alarm Timer", " Time out: 10 --> 300 (s)"}}},
        {"key switch on",
         1,
         18,
         {{88 + 3, {0, 0}}, {120 + 3, {1, 4}}},
         {{" Key Switch", " Off --> On"}, {"", " Sensor: 5"}}},
        {"key switch sensor",
         1,
         18,
         {{88 + 3, {1, 0}}, {120 + 3, {1, 1}}},
         {{" Key Switch", " Sensor: 1 --> 2"}}},
        // K7000 schedule profiles, network order and little-endian.
        {"schedule profile 2",
         1,
         19,
         {{92, {0, 0, 0, 0x09}}},
         {{" Profile 2", " Al + Al + N1 + N1 "}, {"", " --> N1 + N1 + N1 + N1 "}}},
        {"schedule profile little-endian on type 8",
         8,
         19,
         {{120, {0x09, 0, 0, 0}}},
         {{" Profile 1", " N1 + N1 + N1 + N1 "}, {"", " --> Al + Al + N1 + N1 "}}},
        // P6000 preset on alarm: always all rows.
        {"P6000 preset on alarm",
         3,
         18,
         {{88, {2}}, {92, {1, 0, 7, 0}}},
         {{" Alarm", ""},
          {" Preset on Alarm", " Sensor 3"},
          {"", " Before"},
          {"", " Cam01 - Preset - 007"},
          {"", " Off - Preset - 000"},
          {"", " Off - Preset - 000"},
          {"", " Off - Preset - 000"},
          {"", " After"},
          {"", " Off - Preset - 000"},
          {"", " Off - Preset - 000"},
          {"", " Off - Preset - 000"},
          {"", " Off - Preset - 000"}}},
        {"P7000 has no item 18", 2, 18, {{88, {2}}}, {}},
        // S7000 items.
        {"S7000 camera frame",
         5,
         18,
         {{88, {1, 0, 0, 5}}, {120, {3, 3, 10, 0, 1, 0, 9}}},
         {{" Type", " Night"},
          {" Resolution", " D1 --> 720P"},
          {" Mode", "  None --> C+E"},
          {" C-FPS", " 5 --> 10"},
          {" Audio", " Off --> On"},
          {" Quality", " Best --> 9"}}},
        {"S7000 camera event alarm mask",
         5,
         19,
         {{120 + 3, {0, 0x80}}},
         {{" Alarm", " None"}, {"", " --> 16"}}},
        {"S7000 camera event area only", 5, 19, {{129, {0x01}}}, {}, true},
        {"S7000 camera event values",
         5,
         19,
         {{89, {0, 0, 1}}, {120, {1, 0, 3}}, {120 + 7, {1}}, {89 + 5, {3, 0}}},
         {{" Motion", " Off --> On"},
          {" Sensitivity", " High --> Low"},
          {" Text-In", " Off --> On"},
          {" Video loss", " 1,2"},
          {"", " --> None"}}},
        {"S7000 camera action",
         5,
         20,
         {{89, {0}}, {120, {1}}, {122, {2, 1, 3, 0}}},
         {{" Relay", " Off --> On"},
          {" Preset on Alarm", " Before"},
          {"", " Off - Preset - 000"},
          {"", " Off - Preset - 000"},
          {"", " Off - Preset - 000"},
          {"", " Off - Preset - 000"},
          {"", " After"},
          {"", " Cam02 - Tour - 003"},
          {"", " Off - Preset - 000"},
          {"", " Off - Preset - 000"},
          {"", " Off - Preset - 000"}}},
        {"S7000 record schedule",
         5,
         21,
         {{89, {22, 0, 6, 0, 7, 1}}, {120, {22, 0, 7, 30, 0, 0}}},
         {{" Night", " 22:00 - 06:00 --> 22:00 - 07:30"}, {" Weekend", " SAT-SUN -->  None- None"}}},
        {"S7000 holidays",
         5,
         22,
         {{88, {1, 0, 11, 4, 0, 0, 0, 0}}, {96, {0, 1, 1, 0, 0, 13, 1, 0}}},
         {{"Add", "DEC - Last - SUN - 1"}, {"Del", "FEB - 14 - 2"}},
         false,
         2},
        {"S7000 holiday count clamped to the record",
         5,
         22,
         {},
         std::vector<std::pair<std::string, std::string>>(21, {"Del", "JAN - 1st - SUN - 1"}),
         false,
         1000},
        {"S7000 holiday negative count", 5, 22, {}, {}, false, -3},
        {"S7000 record times",
         5,
         23,
         {{88, {1, 7, 8, 0, 18, 30, 0xF0, 0x00}}},
         {{"Add", "Weekend/Holiday - 08:00 - 18:30"}, {"", "5,6,7,8"}},
         false,
         1},
        {"S7000 text input start",
         5,
         25,
         {{88, {'A', 'B'}}, {120, {'C'}}},
         {{" Before", " AB"}, {" After", " C"}}},
        {"S7000 text input set",
         5,
         28,
         {{88, {1, 3, 0, 0, 0}}, {120, {2, 7, 1, 2, 1}}},
         {{" More Line(s)", " 1 --> 2"},
          {" Baud Rate", " 9600 --> 115200"},
          {" Data Bit", " 7bit --> 8bit"},
          {" Parity", " none --> odd"},
          {" Stop Bit", " 1bit --> 2bit"}}},
        {"K7000 has no item 21", 1, 21, {{89, {1}}}, {}},
    };
    // Each line gets a fresh record and context, so the order of the table does not matter. The
    // checks are non-fatal, so one failing line does not hide the ones after it.
    for (const ScdTestCase& c : cases) {
        // Adds the case name to a failure message, which would otherwise show just two row lists.
        SCOPED_TRACE(c.name);
        bool region = false;
        const ScdTestRows rows = ScdTestDecode(ScdTestCtx(c.modelType), ScdTestRecordOf(c), c.item, &region);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(region, c.region);
    }
}

// The same record is decoded under several contexts, so differences in the labels come from the
// hello bytes, the connection or the model type and not from the record.
TEST(SetupChangeDecoders, LabelsByConnection) {
    // The P6000 labels follow the hello answer: the pre-event bit and the sub-variant.
    const RemoteLogRecord r = ScdTestRecord(14, {{89, {1, 0, 0, 0, 12}}, {121, {2, 0, 0, 1, 6}}, {100, {1}}});
    // Sized so that bytes 14 and 17 can be set; the rest stay zero. The vector is changed between
    // the contexts below, and each context is built from the values it holds at that moment.
    std::vector<BYTE> hello(480, 0);
    hello[14] = 6;
    hello[17] = 1;
    const SetupChangeContext sub = SetupChangeContextOf(3, true, hello, 0);
    EXPECT_TRUE(sub.subVariant);
    EXPECT_TRUE(sub.preEvent);
    // The pairs sit 32 bytes apart: 89 and 121 hold 1 and 2, 92 and 124 hold 0 and 1, 93 and 125
    // hold 12 and 6, 100 and 132 hold 1 and 0. Two of these labels have no leading blank, unlike
    // their counterparts in the next check, and the comparison is exact.
    EXPECT_EQ(ScdTestDecode(sub, r, 14), (ScdTestRows{{"Post Event Duration", " 1 --> 2"},
                                                      {" Event Mode", " Normal --> Exclusive"},
                                                      {" Non-Motion FPS", " (4CIF) 12 --> 6"},
                                                      {"Pre Event Duration", " 1 --> 0"}}));
    hello[14] = 2;
    hello[17] = 0;
    const SetupChangeContext plain = SetupChangeContextOf(3, true, hello, 0);
    // Same record, same values and same row order; the wording of the four labels is what changes
    // with bytes 14 and 17.
    EXPECT_EQ(ScdTestDecode(plain, r, 14), (ScdTestRows{{" Post Duration", " 1 --> 2"},
                                                        {" Alarm Mode", " Normal --> Exclusive"},
                                                        {" Non-Event FPS", " (4CIF) 12 --> 6"},
                                                        {" Pre Duration", " 1 --> 0"}}));
    // No connection: the event labels, and the last System entry "ETC.".
    const SetupChangeContext none = SetupChangeContextOf(3, false, hello, 0);
    // The hello bytes are still those that gave " Alarm Mode" a moment ago, so the changed label
    // comes from the connected flag alone. Row 1 is the mode row, after the post duration.
    EXPECT_EQ(ScdTestDecode(none, r, 14)[1].first, " Event Mode");
    // The top bit of the third mask byte selects the last entry of the System group.
    const RemoteLogRecord menu = ScdTestRecord(4, {{186, {0x80}}});
    EXPECT_EQ(ScdTestDecode(none, menu, 4), (ScdTestRows{{" System", " ETC."}}));
    hello[14] = 5;
    // Model type 3 with a connection and hello byte 14 at 5 reads "Misc."; the unconnected check
    // above reads "ETC." from the same mask.
    EXPECT_EQ(ScdTestDecode(SetupChangeContextOf(3, true, hello, 0), menu, 4),
              (ScdTestRows{{" System", " Misc."}}));
    // The same hello bytes on model type 1 leave the entry at "ETC.", so the other wording depends
    // on the family as well as on the answer.
    EXPECT_EQ(ScdTestDecode(SetupChangeContextOf(1, true, hello, 0), menu, 4),
              (ScdTestRows{{" System", " ETC."}}));
}

// DecodeSetupChange puts a header row and an empty row in front of the item's own rows. A camera
// name change therefore gives four: header, empty, Before and After.
TEST(SetupChangeDecoders, HeaderRowEmptyRowAndCutRows) {
    RemoteLogRecord r =
        ScdTestRecord(13, {{88, std::vector<int>(32, 'n')}, {152, {'T', 'x'}}, {24, {'a', 'd', 'm'}}});
    SetupChangeContext ctx = ScdTestCtx(1);
    // Format 2 prints day, month, year, so the preset 86400 seconds read 02-01-1970.
    ctx.dateFormat = 2;
    const SetupChangeDetail d = DecodeSetupChange(ctx, r, 13);
    // Fatal, because the lines below index into the rows.
    ASSERT_EQ(d.rows.size(), 4u);
    EXPECT_STREQ(d.rows[0][0].c_str(), "00042");
    EXPECT_STREQ(d.rows[0][1].c_str(), "02-01-1970 00:00:00");
    // Column 3 is the text at 152, directly behind the second name field at 120 to 151.
    EXPECT_STREQ(d.rows[0][3].c_str(), "Tx");
    EXPECT_STREQ(d.rows[0][4].c_str(), "adm");
    for (const CString& c : d.rows[1]) EXPECT_TRUE(c.IsEmpty());
    // A code without a decoder and the schedule item add nothing; the item outside every family too.
    EXPECT_EQ(DecodeSetupChange(ctx, r, 15).rows.size(), 2u);
    // Two rows means the header and the empty row are still there when the item itself adds
    // nothing.
    EXPECT_EQ(DecodeSetupChange(ctx, r, 3).rows.size(), 2u);
    EXPECT_EQ(DecodeSetupChange(ScdTestCtx(6), r, 13).rows.size(), 2u);
    // Codes outside 0 to 31 have no bit in the item word. They must give an empty result rather
    // than fail, and since this call adds no header, the list is completely empty.
    EXPECT_TRUE(DecodeSetupChangeItem(ctx, r, -1).rows.empty());
    EXPECT_TRUE(DecodeSetupChangeItem(ctx, r, 40).rows.empty());
}

// A schedule word holds four slots, lowest bits first. Bits 0 to 11 carry a 3-bit event per slot
// and the bits from 12 a 3-bit number per slot, which counts for event 0. In the fourth case slot
// 0 has event 0 and number 3, giving N4; slot 1 has event 0 and number 7, giving Au; slot 2 has
// event 5, giving D; slot 3 has event 6 and is left out. Event 7 has no name and prints as its
// digit. Text other than None ends in a blank.
TEST(SetupChangeDecoders, ScheduleSlots) {
    const std::vector<std::pair<DWORD, std::string>> cases = {
        {0, "N1 + N1 + N1 + N1 "},
        {0x009, "Al + Al + N1 + N1 "},
        // Event 6 is an empty slot; all four empty reads None.
        {06666, "None"},
        {(3u << 12) | (7u << 15) | (5u << 6) | (6u << 9), "N4 + Au + D "},
        {07777, "7 + 7 + 7 + 7 "},
    };
    // The word is printed in decimal on failure, although some of the cases are written in octal
    // or hex.
    for (const auto& [word, text] : cases)
        EXPECT_EQ(std::string(FormatScheduleSlots(word).c_str()), text) << word;
}

// Bit k of the area, low bit of each byte first, marks cell k, counted row by row. On the
// 16-column grid of model type 10, bit 0 of byte 2 is bit 16, the first cell of the second row. On
// type 3, 0x04 in byte 1 is bit 10. Item 17 has its area before the change at 93, item 19 at 98.
TEST(SetupChangeDecoders, RegionCellsPerGrid) {
    struct Case {
        int modelType, item, offset;
        std::vector<int> bytes;
        std::vector<int> marked;  // cell indexes
    };
    // The case with 0xFF in byte 12 sets bits 96 to 103, but a grid of 99 cells ends at 98, so
    // three of the eight are expected.
    const std::vector<Case> cases = {
        {1, 17, 93, {0x01}, {0}},
        {10, 17, 93, {0x01, 0, 0x01}, {0, 16}},
        // The twelfth bit is the second row's first cell on an 11-column grid; byte 12's last five bits
        // are past the 99 cells.
        {5, 17, 93, {0, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}, {11, 96, 97, 98}},
        {3, 17, 93, {0, 0x04}, {10}},
        {2, 17, 93, {0, 0, 0, 0, 0, 0, 0, 0x80}, {63}},
        {5, 19, 98, {0x02}, {1}},
    };
    for (const Case& c : cases) {
        // The record is otherwise zero, so the marked cells can come from the listed bytes and
        // nowhere else.
        RemoteLogRecord r = ScdTestRecord(c.item, {});
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            r.Data()[c.offset + i] = static_cast<BYTE>(c.bytes[i]);
        const SetupChangeGrid g = SetupChangeGridOf(c.modelType);
        const std::vector<BYTE> cells = SetupChangeRegionCells(c.modelType, r, c.item, false);
        // Ties the cell list to the grid's dimensions, so that an index can be turned back into
        // row and column. Type and item are not traced by name here, hence the values streamed
        // into the messages.
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(g.cols * g.rows)) << c.modelType;
        std::vector<int> marked;
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (cells[i]) marked.push_back(static_cast<int>(i));
        EXPECT_EQ(marked, c.marked) << c.modelType << " item " << c.item;
        // The area after the change lies 31 bytes further.
        EXPECT_EQ(SetupChangeRegionCells(c.modelType, r, c.item, true), std::vector<BYTE>(cells.size(), 0));
    }
    // Model type 6 has no region grid, and the result is an empty vector, not a grid of unmarked
    // cells.
    EXPECT_TRUE(SetupChangeRegionCells(6, ScdTestRecord(17, {}), 17, true).empty());
    EXPECT_EQ(SetupChangeGridOf(10).cols, 16);
}

}  // namespace

// Sweeps arbitrary bytes through the full decoder. No text is compared: what must hold is the
// length of each cell and, for the two list items, the number of rows.
TEST(SetupChangeDecoders, AnyBytesGiveRowsWithinTheirField) {
    // Records of any bytes, every model type and item code: rows stay within 127 bytes, and item 22 or
    // 23 never list more entries than the record holds.
    std::uint32_t seed = 12345;
    // A linear congruential generator whose 32-bit arithmetic wraps by design. The fixed seed
    // makes a failing record come up again at the same n.
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods. The result is 0 to 255.
        return seed >> 24;
    };
    for (int n = 0; n < 3000; ++n) {
        RemoteLogRecord r;
        // The header words are overwritten too, so the entry count that items 22 and 23 read can
        // be huge or negative.
        for (std::size_t i = 0; i < RemoteLogRecord::Size(); ++i) r.Data()[i] = static_cast<BYTE>(next());
        // Model types run from 0 to 11 and items from 0 to 33, so the sweep also takes in types
        // without decoders and the codes 32 and 33, beyond the bits of the item word. Both draws
        // advance the same generator, so swapping them changes the whole sequence.
        const int modelType = static_cast<int>(next() % 12), item = static_cast<int>(next() % 34);
        // Bit 0 of n gives the connection, bit 1 the sub-variant and n % 3 the date format. The
        // twelve combinations recur every 12 records, 250 times each over the run.
        SetupChangeContext ctx = ScdTestCtx(modelType, (n & 1) != 0);
        ctx.helloByte14 = static_cast<int>(next());
        ctx.subVariant = (n & 2) != 0;
        ctx.dateFormat = n % 3;
        const SetupChangeDetail d = DecodeSetupChange(ctx, r, item);
        for (const SetupChangeRow& row : d.rows)
            for (const CString& c : row) ASSERT_LE(c.GetLength(), 127);
        if (item == 22 || item == 23) {
            // The header and the empty row make 2. At most 21 entries fit from byte 88 on, and a
            // time entry takes two rows, its times and its channels, which gives 44.
            ASSERT_LE(d.rows.size(), 2u + 2u * 21u);
        }
    }
}
