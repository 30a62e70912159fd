// The panel's request builders against bytes written by hand from the request tables: command, and
// each payload field where its sender's row puts it.
#include <gtest/gtest.h>

#include "playback/PanelRequests.h"
#include "records/CommandCodes.h"
#include "support/ByteFixture.h"

using ztest::Fixture;
using Bytes = std::vector<std::uint8_t>;

// Checks request builders row by row: the table pairs each built request with a literal command
// number and payload, and one loop compares both. Multi-byte fields are expected most significant
// byte first. Day requests take month and day counted from zero, so (2013, 2, 4) must give 07 DD
// 03 05. The flag or type argument can change the command as well as the payload: event list type
// 1 expects 51, types 5 and 8 expect 64.
TEST(PanelRequests, BuildersAgainstHandFixtures) {
    // All eight bytes differ, so a swapped byte or word order shows. The event list rows expect
    // them from offset 8 as 11 22 33 44 55 66 77 88.
    const DWORD words[2] = {0x11223344, 0x55667788};
    struct Case {
        const char* name;
        // Every builder runs while the table is initialised, before the first comparison.
        PanelRequest req;
        // Kept as a plain number, so a changed command constant fails here instead of changing
        // both sides.
        int code;
        // Type 7 of the backup event size replaces the end 5000 with start plus 60: 1000 + 60 =
        // 1060, bytes 04 24. Type 2 keeps 5000, bytes 13 88.
        Bytes bytes;
    } cases[] = {
        {"day 2013-03-05",
         SearchDayReq(false, 2013, 2, 4),
         263,
         {0x00, 0x00, 0x07, 0xDD, 0x03, 0x05, 0x00, 0x00}},
        {"transfer day 2024-12-31",
         SearchDayReq(true, 2024, 11, 30),
         291,
         {0x00, 0x00, 0x07, 0xE8, 12, 31, 0, 0}},
        {"event page 2 of kind 5", EventPageReq(5, 2), 332, {0, 0, 0, 5, 0, 0, 0, 2}},
        {"day time line", DayTimeLinePlayReq(0x000F, 0x51234567), 51,
         Fixture(24, {{0, {0, 0, 0, 0x0F}}, {16, {0x51, 0x23, 0x45, 0x67}}})},
        {"time search, no end", TimeSearchPlayReq(0x8001, 1000, 0), 51,
         Fixture(24, {{0, {0, 0, 0x80, 0x01}}, {4, {0x3F}}, {16, {0, 0, 0x03, 0xE8}}})},
        {"event list, type 1", EventListPlayReq(1, 0xFF, 2, words, 100, 200), 51,
         Fixture(24, {{0, {0, 0, 0, 0xFF}},
                      {4, {0x04}},
                      {8, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
                      {16, {0, 0, 0, 100}},
                      {20, {0, 0, 0, 200}}})},
        {"event list, type 5: _EX to the end of time", EventListPlayReq(5, 1, 0, words, 100, 200), 64,
         Fixture(24, {{0, {0, 0, 0, 1}},
                      {4, {0x01}},
                      {8, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
                      {16, {0, 0, 0, 100}},
                      {20, {0x7F, 0xE8, 0x17, 0x7F}}})},
        {"event list, type 8: _EX", EventListPlayReq(8, 1, 1, words, 5, 6), 64,
         Fixture(24, {{0, {0, 0, 0, 1}},
                      {4, {0x02}},
                      {8, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
                      {16, {0, 0, 0, 5}},
                      {20, {0, 0, 0, 6}}})},
        {"interval search", IntervalSearchReq(3, 10, 20), 332,
         Fixture(24, {{0, {0, 0, 0, 3}}, {4, {0x3F}}, {16, {0, 0, 0, 10}}, {20, {0, 0, 0, 20}}})},
        {"event time", EventTimeReq(3, 0x05, 10, 20), 335,
         Fixture(24, {{0, {0, 0, 0, 3}}, {4, {0x05}}, {16, {0, 0, 0, 10}}, {20, {0, 0, 0, 20}}})},
        {"backup size by range", BackupRangeReq(false, 0xFFFF, 10, 20), 99,
         Fixture(24, {{0, {0, 0, 0xFF, 0xFF}}, {4, {0x3F}}, {16, {0, 0, 0, 10}}, {20, {0, 0, 0, 20}}})},
        {"backup data by range", BackupRangeReq(true, 1, 10, 20), 294,
         Fixture(24, {{0, {0, 0, 0, 1}}, {4, {0x3F}}, {16, {0, 0, 0, 10}}, {20, {0, 0, 0, 20}}})},
        {"backup event size, type 7: a minute", BackupEventSizeReq(7, 1, 3, 1000, 5000), 99,
         Fixture(24, {{0, {0, 0, 0, 1}}, {4, {0x08}}, {16, {0, 0, 0x03, 0xE8}}, {20, {0, 0, 0x04, 0x24}}})},
        {"backup event size, type 2", BackupEventSizeReq(2, 1, 3, 1000, 5000), 99,
         Fixture(24, {{0, {0, 0, 0, 1}}, {4, {0x08}}, {16, {0, 0, 0x03, 0xE8}}, {20, {0, 0, 0x13, 0x88}}})},
        {"backup event data, type 5: kind 0", BackupEventDataReq(5, 1, 1000, 5000), 294,
         Fixture(24, {{0, {0, 0, 0, 1}}, {16, {0, 0, 0x03, 0xE8}}, {20, {0, 0, 0x04, 0x24}}})},
        {"cancel", HeaderOnlyRequest(cmd::CAPA_CAL_CANCEL), 299, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A mismatch here doesn't stop the test, so the payload and the later rows are still
        // compared.
        EXPECT_EQ(k.req.code, k.code);
        // Length counts too: a dropped trailing zero fails, and cancel must carry no payload.
        EXPECT_EQ(k.req.payload, k.bytes);
    }
}
