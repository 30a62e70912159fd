// The local scan on sets the backup writer wrote: the frame a moment queues first, the head past what
// ends before it, parts joined against their start order, the range kinds, the one tag test, and
// hostile folders that must give nothing rather than a crash.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "backup/BackupWriter.h"
#include "backup/LocalScan.h"
#include "backup/WriterTestSupport.h"
#include "platform/base/ByteOrder.h"
#include "records/StreamHeaders.h"
#include "support/TestSupport.h"

using namespace backuptest;
namespace fs = std::filesystem;

namespace {

Bytes LocalScanFrame(const BackupModel& m, std::uint32_t time, std::uint32_t segment, int channel = 0) {
    Bytes b(192 + 16, 0);
    PutWord(m, b.data(), 16, fileset::kVideoMarker);
    PutWord(m, b.data(), 24, time);
    PutWord(m, b.data(), 40, segment);
    b[164] = static_cast<std::uint8_t>(channel);
    for (std::size_t i = 192; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(time);
    return b;
}

// The packet of a frame as the connection queues it: P6000-like models carry the frame's sizes first.
Bytes LocalScanItem(const BackupModel& m, std::uint32_t time, std::uint32_t segment) {
    if (m.kinds != PacketKinds::AllFrames)
        return BackupItem(m.kinds == PacketKinds::VideoIsOne ? 1 : 0, LocalScanFrame(m, time, segment));
    FrameInfo info;
    info.channel = 0;
    info.videoSize = 8;
    info.audioLength = 0;
    Bytes b(sizeof info);
    std::memcpy(b.data(), &info, sizeof info);
    const Bytes h = HostHeader(cmd::TRANS_ON_DATA, 0);
    b.insert(b.end(), h.begin(), h.end());
    Bytes frame = LocalScanFrame(m, time, segment);
    frame.resize(192 + 40 + 8, 0x11);
    b.insert(b.end(), frame.begin(), frame.end());
    return b;
}

// A set of the family with one frame a second over each span; a new segment number per span.
std::vector<fs::path> LocalScanWrite(FakeWriterHost& host, int family,
                                     const std::vector<std::pair<std::uint32_t, std::uint32_t>>& spans,
                                     const std::string& name = "", BackupWriterOptions o = {}) {
    const BackupModel& m = *FindBackupModel(family);
    auto w = std::make_unique<CBackupWriter>(host, 0, family, 10, name, o);
    EXPECT_TRUE(w->Start());
    std::uint32_t seg = 1;
    for (const auto& [a, b] : spans) {
        for (std::uint32_t t = a; t <= b; ++t) w->Queue(LocalScanItem(m, t, seg));
        ++seg;
    }
    w->SetStop();
    EXPECT_TRUE(ztest::WaitUntil([&] { return w->ThreadId() == 0; }));
    w->DestroyWindow();
    return w->Parts();
}

// The time of the frame header at a .vid offset.
std::uint32_t LocalScanFrameTime(const BackupModel& m, const std::string& vid, DWORD at) {
    const Bytes b = ReadAll(vid);
    if (at + 192 > b.size()) return 0;
    return GetWord(m, b.data() + at, 24);
}

void LocalScanPatch32(const fs::path& f, std::size_t at, std::uint32_t v, bool be) {
    Bytes b = ReadAll(f);
    ASSERT_LE(at + 4, b.size());
    const Bytes w = be ? Be32(v) : Le32(v);
    std::copy(w.begin(), w.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    std::ofstream(f, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace

// A picked second queues first the frame of that second; a moment at a segment's end plays the next
// one; before everything the earliest plays from its start; after everything nothing is left.
TEST(LocalScan, PointModeQueuesTheFrameOfThatSecond) {
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    LocalScanWrite(host, MF_K7000, {{1000, 1009}, {1020, 1029}});
    const BackupModel& m = LocalModel(MF_K7000);

    const PlayList a = BuildLocalPlayList(dir.path(), MF_K7000, false, 1005, 0);
    ASSERT_EQ(a.entries.size(), 2u);
    ASSERT_NE(a.Head(), nullptr);
    EXPECT_EQ(a.head, 0u);
    EXPECT_EQ(a.Head()->position, 1005u);
    EXPECT_EQ(LocalScanFrameTime(m, a.Head()->dataPath, a.Head()->dataOffset), 1005u);
    EXPECT_EQ(a.entries[1].position, 1020u) << "later segments play from their start";
    EXPECT_EQ(LocalScanFrameTime(m, a.entries[1].dataPath, a.entries[1].dataOffset), 1020u);
    EXPECT_EQ(a.entries[0].dataEnd, a.entries[1].dataStart);

    struct Case {
        DWORD t;
        int head;  // -1: empty
        DWORD position;
    } cases[] = {{1009, 1, 1020}, {10, 0, 1000}, {1015, 1, 1020}, {5000, -1, 0}};
    for (const Case& c : cases) {
        const PlayList l = BuildLocalPlayList(dir.path(), MF_K7000, false, c.t, 0);
        if (c.head < 0) {
            EXPECT_TRUE(l.Empty()) << c.t;
            continue;
        }
        ASSERT_FALSE(l.Empty()) << c.t;
        EXPECT_EQ(static_cast<int>(l.head), c.head) << c.t;
        EXPECT_EQ(l.Head()->position, c.position) << c.t;
    }
}

// Every model's set is found in its own folder and plays from the picked second.
TEST(LocalScan, EveryModelFindsItsSet) {
    for (const int family : {MF_K7000, MF_P7000, MF_P6000, MF_M7000, MF_S7000, MF_N2150, MF_VX3020,
                             MF_VX3020N, MF_S5030, MF_TW7000}) {
        ztest::TempDir dir;
        FakeWriterHost host(dir.path());
        LocalScanWrite(host, family, {{2000, 2010}});
        const PlayList l = BuildLocalPlayList(dir.path(), family, false, 2004, 0);
        ASSERT_FALSE(l.Empty()) << family;
        EXPECT_EQ(l.Head()->position, 2004u) << family;
        const BackupModel& m = LocalModel(family);
        const std::string headers = m.hasVih ? l.Head()->headerPath : l.Head()->dataPath;
        EXPECT_EQ(LocalScanFrameTime(m, headers, l.Head()->dataOffset), 2004u) << family;
    }
}

// Parts A, B, C whose starts sort A, C, B play A, B, C; the links set the continuation flags.
TEST(LocalScan, SplitPartsFollowTheirChain) {
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    BackupWriterOptions o;
    o.splitAt = 192 * 4 + 200;
    const std::vector<fs::path> parts = LocalScanWrite(host, MF_K7000, {{3000, 3013}}, "", o);
    ASSERT_EQ(parts.size(), 3u);
    // B claims to start after C; the links are told apart (parts closed within one second share one).
    LocalScanPatch32(parts[1], 64 + 24, 4000, true);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        LocalScanPatch32(parts[i], fs::file_size(parts[i]) - 64 + 32, static_cast<std::uint32_t>(111 + i),
                         true);
        LocalScanPatch32(parts[i + 1], 32, static_cast<std::uint32_t>(111 + i), true);
    }
    const std::vector<LocalSet> sets = ScanLocalSets(LocalFolder(dir.path(), MF_K7000), LocalModel(MF_K7000));
    ASSERT_EQ(sets.size(), parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        fs::path base = parts[i];
        base.replace_extension();
        EXPECT_EQ(sets[i].base, base.string()) << i;
        EXPECT_EQ(sets[i].continuesPrevious, i > 0) << i;
        EXPECT_EQ(sets[i].continuesNext, i + 1 < parts.size()) << i;
    }
}

// Range mode (models 2, 3, 9): the start segment kind 2 at its frame, whole segments 1, the end 3.
TEST(LocalScan, RangeKinds) {
    for (const int family : {MF_P7000, MF_P6000}) {
        ztest::TempDir dir;
        FakeWriterHost host(dir.path());
        LocalScanWrite(host, family, {{1000, 1009}, {1020, 1029}, {1040, 1049}});
        const PlayList l = BuildLocalPlayList(dir.path(), family, true, 1005, 1045);
        ASSERT_EQ(l.entries.size(), 3u) << family;
        EXPECT_EQ(l.entries[0].kind, 2);
        EXPECT_EQ(l.entries[0].position, 1005u);
        EXPECT_EQ(l.entries[1].kind, 1);
        EXPECT_EQ(l.entries[2].kind, 3);
        EXPECT_EQ(l.entries[2].position, 1046u) << "the first frame after the end";
        // One segment holds the whole range: one entry of kind 2.
        const PlayList one = BuildLocalPlayList(dir.path(), family, true, 1022, 1025);
        ASSERT_EQ(one.entries.size(), 1u);
        EXPECT_EQ(one.entries[0].kind, 2);
        // Past the last recording the last segment ends the range at its end.
        const PlayList past = BuildLocalPlayList(dir.path(), family, true, 1042, 9000);
        ASSERT_EQ(past.entries.size(), 1u);
        EXPECT_EQ(past.entries[0].kind, 2);
        const PlayList over = BuildLocalPlayList(dir.path(), family, true, 900, 9000);
        ASSERT_EQ(over.entries.size(), 3u);
        EXPECT_EQ(over.entries[2].kind, 3);
        EXPECT_EQ(over.entries[2].position, 1049u);
        EXPECT_EQ(over.entries[2].dataOffset, over.entries[2].dataEnd);
    }
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    LocalScanWrite(host, MF_K7000, {{1000, 1009}});
    EXPECT_TRUE(BuildLocalPlayList(dir.path(), MF_K7000, true, 1000, 1005).entries.empty())
        << "no range reader";
}

// One tag test on 9 characters: a M7000 set ("kdvr7150d") is not a K7000 one ("kdvr7150").
TEST(LocalScan, TagTestOnNineCharacters) {
    const BackupModel& k = LocalModel(MF_K7000);
    const BackupModel& m = LocalModel(MF_M7000);
    const BYTE k7[16] = {'K', 'D', 'V', 'R', '7', '1', '5', '0'};
    const BYTE m7[16] = {'k', 'd', 'v', 'r', '7', '1', '5', '0', 'd'};
    EXPECT_TRUE(LocalTagMatches(k, k7));
    EXPECT_FALSE(LocalTagMatches(k, m7));
    EXPECT_TRUE(LocalTagMatches(m, m7));
    EXPECT_FALSE(LocalTagMatches(m, k7));
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    const std::vector<fs::path> parts = LocalScanWrite(host, MF_M7000, {{1000, 1005}});
    fs::create_directories(LocalFolder(dir.path(), MF_K7000));
    for (const char* ext : {".idx", ".vid", ".aud"}) {
        fs::path from = parts[0];
        from.replace_extension(ext);
        fs::copy_file(from, LocalFolder(dir.path(), MF_K7000) / from.filename());
    }
    EXPECT_TRUE(BuildLocalPlayList(dir.path(), MF_K7000, false, 1002, 0).Empty());
    EXPECT_FALSE(BuildLocalPlayList(dir.path(), MF_M7000, false, 1002, 0).Empty());
}

// Hostile sets: cut at every record, damaged counts, offsets and times. Nothing crashes, the damaged
// sets are counted, and times from 2^31 on are no recording.
TEST(LocalScan, HostileSetsGiveNothing) {
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    const std::vector<fs::path> parts = LocalScanWrite(host, MF_K7000, {{1000, 1009}, {1020, 1029}});
    const fs::path idx = parts[0];
    const Bytes good = ReadAll(idx);
    auto write = [&](const Bytes& b) {
        std::ofstream(idx, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    for (const std::size_t cut : {0ul, 10ul, 64ul, 100ul, 192ul, 300ul, 448ul, 262336ul, good.size() - 70}) {
        write(Slice(good, 0, cut));
        LocalScanReport r;
        const PlayList l = BuildLocalPlayList(dir.path(), MF_K7000, false, 1005, 0, &r);
        EXPECT_TRUE(l.entries.empty() || cut == good.size() - 70) << cut;
    }
    struct Patch {
        std::size_t at;
        std::uint32_t v;
        std::size_t entries;
    } patches[] = {
        {64 + 32, 0xFFFFFFFF, 2},         // segment count: clamped to the slots, then the empty slots fail
        {192 + 32, 0xFFFFFFF0, 0},        // first index entry outside the file
        {192 + 24, 0x80000000, 1},        // a start at 2^31: that segment is left out
        {192 + 256 + 28, 0xFFFFFFFF, 1},  // an end at 2^32 - 1
        {192 + 28, 10, 1},                // an end before its start
        {16, 0x12345678, 0},              // not a set's header
    };
    for (const Patch& p : patches) {
        write(good);
        LocalScanPatch32(idx, p.at, p.v, true);
        LocalScanReport r;
        const PlayList l = BuildLocalPlayList(dir.path(), MF_K7000, false, 1, 0, &r);
        if (p.at == 64 + 32) {
            EXPECT_TRUE(l.entries.empty()) << "empty slots point nowhere";
            EXPECT_EQ(r.damaged, 1);
            continue;
        }
        EXPECT_EQ(l.entries.size(), p.entries) << p.at;
        if (p.entries == 0) {
            EXPECT_EQ(r.damaged, 1) << p.at;
        }
    }
    // A frame offset past the .vid: a frame search ends at the file, never outside it.
    write(good);
    const Bytes b = ReadAll(idx);
    const std::uint32_t firstEntry = bo::ReadBE32(b.data() + 192 + 32);
    LocalScanPatch32(idx, firstEntry + 8, 0x7FFFFFF0, true);
    const PlayList l = BuildLocalPlayList(dir.path(), MF_K7000, false, 1005, 0);
    ASSERT_FALSE(l.Empty());
    EXPECT_EQ(l.Head()->position, 1005u);
}
