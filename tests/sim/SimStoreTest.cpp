// The recording store: its events take the event list's kind values, the event-time mask reads bit 0
// Alarm, 1 Motion, 2 Audio, and --print-store's text lists every span and event.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "platform/base/ByteOrder.h"
#include "records/ModelFamily.h"
#include "sim/SimOptions.h"
#include "sim/SimStore.h"

TEST(SimStore, EventKindsAndTheirText) {
    for (const int family : {MF_P6000, MF_K7000, MF_S7000, MF_VX3020, MF_N2150}) {
        SimStoreConfig c;
        c.family = family;
        c.channels = 8;
        c.days = 10;
        c.seed = 5;
        c.now = 1362441600;
        const CSimStore store(c);
        const bool videoLoss = family == MF_S7000 || family == MF_VX3020;
        std::set<int> kinds;
        for (const SimEvent& e : store.Events()) kinds.insert(e.kind);
        const std::set<int> want = videoLoss ? std::set<int>{1, 2, 3, 7} : std::set<int>{1, 2, 3, 4};
        EXPECT_EQ(kinds, want) << family;

        // Event time: only Motion (bit 1) picks kind 2 and nothing else.
        const std::vector<std::uint8_t> motion = store.EventTimeAnswer(0xFFFF, 0x02, 0, c.now);
        const int size = family == MF_N2150 ? 12 : 24;
        ASSERT_FALSE(motion.empty());
        for (std::size_t at = 0; at + size <= motion.size(); at += size)
            EXPECT_EQ(motion[at + (size == 12 ? 1 : 4)], 2) << family;

        std::istringstream text(store.Text(c.now));
        std::string line;
        std::size_t spans = 0, events = 0;
        while (std::getline(text, line)) {
            if (line.rfind("span ", 0) == 0) ++spans;
            if (line.rfind("event ", 0) == 0) ++events;
        }
        EXPECT_EQ(spans, store.Spans(c.now).size());
        EXPECT_EQ(events, store.Events().size());
        const SimEvent e = store.Events().front();
        char first[128];
        std::snprintf(first, sizeof first, "event %d %d %u %u %08x %08x", e.channel, e.kind, e.start, e.end,
                      e.id[0], e.id[1]);
        EXPECT_NE(store.Text(c.now).find(first), std::string::npos);
    }
    EXPECT_EQ(CSimStore::EventKindBit(7), 4);
    EXPECT_EQ(CSimStore::EventKindBit(3), 0);
}

TEST(SimStore, PrintStoreOption) {
    const char* argv[] = {"dvrsim", "--print-store", "--days", "2"};
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions(4, const_cast<char**>(argv), &o, &error)) << error;
    EXPECT_TRUE(o.printStore);
    EXPECT_EQ(o.days, 2);
}

// A day answer holds the day's spans with the Normal kind, then its events with their kind bits (a
// kind index for family 6); the P6000 family marks some with the channel's second flag. The interval
// answer is the range's events in the event answer's form.
TEST(SimStore, DayAndIntervalAnswers) {
    const struct {
        int family;
        int alarm, motion, other;  // what the day says of kinds 1, 2 and 4 (or 7)
    } cases[] = {
        {MF_K7000, 0x02, 0x04, 0x10},
        {MF_P6000, 0x02, 0x04, 0x10},
        {MF_S7000, 0x02, 0x02, 0x02},
        {MF_N2150, 1, 2, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.family);
        SimStoreConfig c;
        c.family = k.family;
        c.channels = 8;
        c.days = 6;
        c.seed = 9;
        c.now = 1362441600 + 5 * 86400;
        const CSimStore store(c);
        const bool small = k.family == MF_N2150;
        const std::size_t size = small ? 12 : 24;
        const std::uint32_t from = 1362441600 + 86400, to = from + 86399;  // 2013-03-06
        const std::vector<std::uint8_t> day = store.DayAnswer(2013, 3, 6, 0xFFFF, c.now);
        ASSERT_EQ(day.size() % size, 0u);
        std::size_t spans = 0, events = 0, flagged = 0;
        for (const SimSpan& s : store.Spans(c.now)) spans += s.end >= from && s.start <= to;
        for (const SimEvent& e : store.Events()) {
            if (e.end < from || e.start > to || (e.kind == 3 && small)) continue;
            ++events;
        }
        ASSERT_EQ(day.size() / size, spans + events);
        for (std::size_t i = 0; i < spans + events; ++i) {
            const std::uint8_t* r = day.data() + i * size;
            const int kind = small ? r[1] : r[4];
            const std::uint32_t start = bo::ReadBE32(r + (small ? 4 : 16)),
                                end = bo::ReadBE32(r + (small ? 8 : 20));
            EXPECT_GE(start, from);
            EXPECT_LE(end, to);
            if (i < spans) {
                EXPECT_EQ(kind, small ? 0 : 0x01) << "a span draws Normal";
                continue;
            }
            EXPECT_TRUE(kind == k.alarm || kind == k.motion || kind == k.other || (!small && kind == 0x08))
                << kind;
            if (!small) flagged += (bo::ReadBE32(r) >> 16) != 0;
        }
        if (k.family == MF_P6000) {
            EXPECT_GT(flagged, 0u) << "some events carry the second flag";
        } else {
            EXPECT_EQ(flagged, 0u);
        }

        // The interval answer: every event in the range on the masked channels, with its two words.
        const std::vector<std::uint8_t> in = store.IntervalAnswer(0x0003, from, to, c.now);
        std::size_t want = 0;
        for (const SimEvent& e : store.Events()) want += e.channel < 2 && e.end >= from && e.start <= to;
        EXPECT_EQ(in.size(), want * size);
    }
    EXPECT_EQ(CSimStore::DayKindOf(MF_K7000, 3), 0x08);
    EXPECT_EQ(CSimStore::DayKindOf(MF_N2150, 3), -1);
    EXPECT_EQ(CSimStore::DayKindOf(MF_VX3020, 7), 0x02);
}
