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
