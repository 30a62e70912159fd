// dvrsim's daylight-saving presets after a newer login (checked byte by byte against the table), its
// running wall clock (--clock), and the record it keeps in a file (--db-file).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/Crc32.h"
#include "platform/net/Socket.h"
#include "platform/sys/Clock.h"
#include "protocol/Transport.h"
#include "records/CommandCodes.h"
#include "records/DbImageLayout.h"
#include "records/ModelFamily.h"
#include "sim/SimOptions.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"

namespace {

// Gives a blocking request-ready connection to the recorder on loopback, or INVALID_SOCKET once
// the failed socket has been closed here. On success the caller owns the socket and must close it.
SOCKET SimDstConnect(int port) {
    std::uint32_t lo = 0;
    SockParseIPv4("127.0.0.1", &lo);
    SOCKET s = SockCreateTcp();
    if (SockConnect(s, lo, port, 2000) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// The next message's code and payload; false when none came.
bool SimDstRead(SOCKET s, int* code, std::vector<std::uint8_t>* payload) {
    // The header is 16 bytes long and is read whole first, because its payload size tells how many
    // bytes must be taken next. Reading too few or too many would put the next call out of step
    // with the stream.
    std::uint8_t wire[16];
    if (!RecvExact(s, wire, 16)) return false;
    const ProtocolHeader h = ProtocolHeader::FromWire(wire);
    *code = h.Command();
    // The size is set before the read so that RecvExact has room to write into. A message without
    // payload is complete at this point, and the next line then returns true without touching the
    // socket.
    payload->assign(static_cast<std::size_t>(h.PayloadSize()), 0);
    return payload->empty() || RecvExact(s, payload->data(), static_cast<int>(payload->size()));
}

// Works in two stages: the table is held against rows written by hand, then the payload from the
// socket is held against the table. The second stage therefore needs no bytes of its own.
TEST(SimDstPresets, PushedAfterANewerLoginAsTheTableSays) {
    // By hand: the count, then 12 bytes per preset (start month, week, weekday, hour, minute, the same of
    // the end, two unused), in the order of the mode list.
    std::vector<std::uint8_t> want(1204, 0);
    // The count is big-endian: 0x19 is 25, so presets 0 to 24 are filled. The payload has room for
    // (1204 - 4) / 12 = 100 rows.
    const std::uint8_t head[4] = {0x00, 0x00, 0x00, 0x19};
    const std::uint8_t austria[12] = {0x02, 0x04, 0x00, 0x02, 0x00, 0x09, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00};
    const std::uint8_t brasil[12] = {0x09, 0x02, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
    const std::uint8_t uk[12] = {0x02, 0x04, 0x00, 0x01, 0x00, 0x09, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00};
    const std::uint8_t mexico[12] = {0x03, 0x00, 0x00, 0x02, 0x00, 0x09, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00};
    const std::uint8_t usa[12] = {0x02, 0x01, 0x00, 0x02, 0x00, 0x0A, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    std::copy(head, head + 4, want.begin());
    // Preset p starts at 4 + 12 * p, so the last one used here, 24, takes bytes 292 to 303.
    std::copy(austria, austria + 12, want.begin() + 4 + 12 * 0);
    std::copy(brasil, brasil + 12, want.begin() + 4 + 12 * 3);
    std::copy(uk, uk + 12, want.begin() + 4 + 12 * 7);
    std::copy(mexico, mexico + 12, want.begin() + 4 + 12 * 14);
    std::copy(usa, usa + 12, want.begin() + 4 + 12 * 24);
    const std::vector<std::uint8_t> table = SimDstPresetPayload();
    // Stops the test on a wrong size, since the comparisons below run iterators up to the end of
    // these 1204 bytes.
    ASSERT_EQ(table.size(), 1204u);
    // Five rows were written by hand. The other rows of want are still zero, so the two tables
    // can't be compared whole.
    for (int p : {0, 3, 7, 14, 24})
        EXPECT_TRUE(
            std::equal(want.begin() + 4 + 12 * p, want.begin() + 16 + 12 * p, table.begin() + 4 + 12 * p))
            << "preset " << p;
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + 4, table.begin()));
    // Byte 4 + 12 * 25 = 304 is the first after the 25 counted rows; the 900 bytes from there on
    // must be zero.
    EXPECT_TRUE(std::all_of(table.begin() + 4 + 12 * 25, table.end(), [](std::uint8_t b) { return b == 0; }));

    // The user and password here must match the bytes put into the login below.
    SimConfig sc;
    sc.family = MF_P6000;
    sc.user = "admin";
    sc.password = "pw";
    CSimRecorder rec(sc, SimLoginConfig{});
    const int port = rec.Listen(0);
    ASSERT_GT(port, 0);
    SOCKET s = SimDstConnect(port);
    ASSERT_NE(s, INVALID_SOCKET);
    // The login payload is two 16-byte fields, user then password, and the zero fill pads both.
    std::uint8_t login[32] = {};
    std::memcpy(login, "admin", 5);
    std::memcpy(login + 16, "pw", 2);
    ProtocolHeader h = ProtocolHeader::Make(cmd::HELLO, 32);
    ASSERT_TRUE(SendPacket(s, h, login, 32));
    int code = 0;
    std::vector<std::uint8_t> payload;
    bool seen = false;
    // Other messages may come before the presets, so up to twelve are read. The loop ends as soon
    // as DST_INFO is seen, which leaves its bytes in payload for the comparison.
    for (int i = 0; i < 12 && !seen; ++i) {
        ASSERT_TRUE(SimDstRead(s, &code, &payload));
        if (code == cmd::DST_INFO) seen = true;
    }
    ASSERT_TRUE(seen);
    EXPECT_EQ(payload, table);
    closesocket(s);
}

TEST(SimDstClock, RunsOnFromTheOption) {
    // Without the option the clock is -1. 4294967295 is the largest 32-bit value and is taken; one
    // more is refused, as are 0 and a number with a letter after it. An empty file name is refused
    // too.
    const struct {
        std::vector<const char*> args;
        bool ok;
        long long clock;
    } cases[] = {
        {{}, true, -1},
        {{"--clock", "1236262020"}, true, 1236262020},
        {{"--clock", "4294967295"}, true, 4294967295ll},
        {{"--clock", "0"}, false, 0},
        {{"--clock", "4294967296"}, false, 0},
        {{"--clock", "12x"}, false, 0},
        {{"--db-file", ""}, false, 0},
    };
    for (const auto& c : cases) {
        std::vector<char*> a{const_cast<char*>("dvrsim")};
        for (const char* s : c.args) a.push_back(const_cast<char*>(s));
        SimOptions o;
        std::string err;
        const bool ok = ParseSimOptions(static_cast<int>(a.size()), a.data(), &o, &err);
        EXPECT_EQ(ok, c.ok) << err;
        if (ok) {
            EXPECT_EQ(o.clock, c.clock);
        }
    }
    EXPECT_NE(std::string(SimUsage()).find("--clock"), std::string::npos);
    EXPECT_NE(std::string(SimUsage()).find("--db-file"), std::string::npos);

    // Puts the real clock back however the test is left, so later tests don't inherit a manual
    // one. It is declared before the recorder and so outlives it.
    struct Manual {
        Manual() { CClock::SetManual(); }
        ~Manual() { CClock::SetReal(); }
    } manual;
    CSimRecorder rec;
    SimDeviceConfig d;
    d.dvrTime = 1236262020;
    d.clockRuns = true;
    rec.SetDevice(d);
    EXPECT_EQ(rec.DvrClock(), 1236262020u);
    // 5400 ms are five whole seconds and a remainder that doesn't show: 1236262020 + 5 =
    // 1236262025.
    CClock::Advance(5400);
    EXPECT_EQ(rec.DvrClock(), 1236262025u);
    d.clockRuns = false;  // a fixed clock, as tests set it
    rec.SetDevice(d);
    // With clockRuns off the same kind of advance must leave the set time as it is.
    CClock::Advance(5000);
    EXPECT_EQ(rec.DvrClock(), 1236262020u);
}

// A file that can't be opened reads as an empty vector, so a missing record shows up as a failed
// comparison.
std::vector<std::uint8_t> SimDstReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

// Three recorders use the same path one after the other, each in a block of its own so that it is
// gone before the next one starts: the first writes the file, the second reads it, the third meets
// a spoiled one.
TEST(SimDbFile, KeptAfterAnAcceptedUpdateAndReadAtStart) {
    ztest::TempDir tmp;
    const std::filesystem::path file = tmp.path() / "record.bin";
    SimConfig sc;
    sc.family = MF_K7000;
    SimSetupConfig setup;
    setup.dbFile = file.string();
    std::vector<std::uint8_t> kept;
    {
        CSimRecorder rec(sc, SimLoginConfig{});
        rec.Setup().SetConfig(setup);
        EXPECT_FALSE(std::filesystem::exists(file));  // nothing kept until an update is accepted
        std::vector<std::uint8_t> image = rec.Setup().Image();
        ASSERT_FALSE(image.empty());
        const DbBlock first = DbBlockMap(*DbImageLayoutForFamily(MF_K7000)).front();
        // Flips bits in the first byte of a mapped block. An XOR with a nonzero value can't leave
        // the byte as it was, so this image surely differs from the factory one.
        image[first.image] ^= 0x5A;
        // The update payload is a big-endian CRC-32 of the image in four bytes, then the image
        // itself.
        std::vector<std::uint8_t> p(image.size() + 4);
        bo::WriteBE32(p.data(), Crc32(0, image.data(), image.size()));
        std::copy(image.begin(), image.end(), p.begin() + 4);
        const int port = rec.Listen(0);
        SOCKET s = SimDstConnect(port);
        ASSERT_NE(s, INVALID_SOCKET);
        ProtocolHeader uh = ProtocolHeader::Make(cmd::DB_UPDATE_REQ, static_cast<int>(p.size()));
        ASSERT_TRUE(SendPacket(s, uh, p.data(), static_cast<int>(p.size())));
        // Sending returns before the recorder has dealt with the update, so the image and file are
        // looked at after the accepted count has moved.
        ASSERT_TRUE(ztest::WaitUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }));
        closesocket(s);
        kept = rec.Setup().Image();
        EXPECT_EQ(kept, image);
        EXPECT_EQ(SimDstReadFile(file), kept);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The kept record may be read and written by its owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
    }
    {
        CSimRecorder rec(sc, SimLoginConfig{});
        rec.Setup().SetConfig(setup);
        EXPECT_EQ(rec.Setup().Image(), kept);
    }
    // A file of another length is not taken: the factory record stands.
    {
        // The temporary stream is closed at the end of this statement, so the five bytes are on
        // disk before the recorder is set up.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "short";
        CSimRecorder rec(sc, SimLoginConfig{});
        rec.Setup().SetConfig(setup);
        // The factory image lacks the flipped byte, so it differs from the kept one while having
        // the same length.
        EXPECT_NE(rec.Setup().Image(), kept);
        EXPECT_EQ(rec.Setup().Image().size(), kept.size());
    }
}

}  // namespace
