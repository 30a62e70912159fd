// The backup writer against recording file sets written out by hand from the file tables: headers,
// segment entries, index entries, trailers, summaries, events, ranges and the P6000 kind fields; then
// its parts, names, limits, stop and failures.
#include <gtest/gtest.h>

#include <memory>

#include "support/ByteFixture.h"
#include "support/TestSupport.h"
#include "backup/WriterTestSupport.h"
#include "backup/BackupWriter.h"
#include "platform/base/ByteOrder.h"
#include "protocol/ConnMessages.h"
#include "records/StreamHeaders.h"

using namespace backuptest;
namespace fs = std::filesystem;

namespace {

// Input for BackupFrame. The tests fill it by position, so the order of the fields matters: {true,
// 2, 1000, 7, {...}, 0x01020304} sets byte order, channel, time, segment, the bytes at 48 and the
// word at 44. A field put in the middle would shift those lists.
struct BackupFrameSpec {
    bool be = true;
    int channel = 0;
    std::uint32_t time = 0, segment = 0;
    std::array<std::uint8_t, 4> b48{};
    std::uint32_t w44 = 0;
    std::uint8_t b52 = 0;
    // Payload bytes behind the 192-byte header. The default makes a frame of 200 bytes, and the
    // frame offsets 64, 264 and 464 in the tests rest on that.
    int dataLen = 8;
};

// Overwrites four bytes in place without a range check, so b must already reach at + 4.
void BackupPut32(Bytes& b, std::size_t at, std::uint32_t v, bool be) {
    const Bytes w = be ? Be32(v) : Le32(v);
    std::copy(w.begin(), w.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// The word at 32 is left 0 because the writer puts the back link there; a test that compares whole
// frames patches that word in its expected copy. The payload counts up from 0x30, so lost or
// shifted bytes show in a comparison.
Bytes BackupFrame(const BackupFrameSpec& f) {
    Bytes b(192 + static_cast<std::size_t>(f.dataLen), 0);
    BackupPut32(b, 16, 0x20061123, f.be);
    BackupPut32(b, 24, f.time, f.be);
    BackupPut32(b, 40, f.segment, f.be);
    BackupPut32(b, 44, f.w44, f.be);
    std::copy(f.b48.begin(), f.b48.end(), b.begin() + 48);
    b[52] = f.b52;
    b[164] = static_cast<std::uint8_t>(f.channel);
    for (int i = 0; i < f.dataLen; ++i)
        b[192 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x30 + i);
    return b;
}

// The channel mask sits at a different offset per family: the tests pass 48 for K7000, 52 for
// S7000 and 40 for P7000. The size includes the 64-byte header, so it must be at least 64 or the
// fill below runs past the buffer.
Bytes BackupAudio(bool be, int maskAt, std::uint32_t mask, int size) {
    Bytes b(static_cast<std::size_t>(size), 0x55);
    std::fill(b.begin(), b.begin() + 64, 0);
    BackupPut32(b, 16, 0x2518F049, be);
    BackupPut32(b, static_cast<std::size_t>(maskAt), mask, be);
    return b;
}

// Plays one whole transfer and returns the ended writer, so the caller can read finished files and
// ask for Parts(). The checks are EXPECTs because gtest's ASSERT macros need a function that
// returns void.
std::unique_ptr<CBackupWriter> BackupRun(FakeWriterHost& host, int family, const std::string& name,
                                         const std::vector<Bytes>& items, BackupWriterOptions o = {}) {
    auto w = std::make_unique<CBackupWriter>(host, 0, family, 10, name, o);
    EXPECT_TRUE(w->Start());
    for (const Bytes& i : items) w->Queue(i);
    // Everything queued before the stop is written.
    w->SetStop();
    // Thread id 0 is the sign that the writer's thread is done. Reading the set earlier could find
    // it without its last frames, summary or trailers.
    EXPECT_TRUE(ztest::WaitUntil([&] { return w->ThreadId() == 0; }));
    w->DestroyWindow();
    return w;
}

// Parts() lists the .idx paths; the other files of a part share its stem, so Gate.idx leads to
// Gate.vid and Gate.aud.
fs::path BackupWith(const fs::path& idx, const char* ext) {
    fs::path p = idx;
    p.replace_extension(ext);
    return p;
}

}  // namespace

// A K7000 set written out byte by byte: two frames of one second (one index entry), an audio block of
// channels 1 and 2, and a frame of a new segment (its own entry); back links from 64, the summary.
TEST(BackupWriter, K7000SetMatchesTheHandWrittenFiles) {
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    const Bytes f1 = BackupFrame({true, 2, 1000, 7, {0xA1, 0xA2, 0xA3, 0xA4}, 0x01020304});
    const Bytes f2 = BackupFrame({true, 2, 1000, 7, {0xA1, 0xA2, 0xA3, 0xA4}, 0x01020304});
    const Bytes a1 = BackupAudio(true, 48, 0x6, 100);
    const Bytes f3 = BackupFrame({true, 3, 1001, 8, {0xB1, 0xB2, 0xB3, 0xB4}, 0x0A0B0C0D});
    // The first argument of BackupItem has no fixed meaning across families: here 1 goes with
    // frames and 0 with audio, while the S7000 test sends frames as 0, audio as 1 and events as 2.
    auto w = BackupRun(host, MF_K7000, "Gate",
                       {BackupItem(1, f1), BackupItem(1, f2), BackupItem(0, a1), BackupItem(1, f3)});
    const fs::path idxPath = dir.path() / "Download" / "K7000" / "Gate.idx";
    ASSERT_EQ(w->Parts(), std::vector<fs::path>{idxPath});
    const Bytes tag = Tag16("kdvr7150");
    const Bytes fileHeader = ztest::Fixture(64, {{0, tag}, {16, {0x20, 0x07, 0x05, 0x16}}});

    const Bytes vid = ReadAll(BackupWith(idxPath, ".vid"));
    // Header, three frames of 200 bytes, trailer. The audio block arrives between the second and
    // third frame but goes to .aud, so it does not move the third frame from 464.
    ASSERT_EQ(vid.size(), 64u + 600 + 64);
    EXPECT_EQ(Slice(vid, 0, 64), fileHeader);
    // Back links at 32: the first frame has none before it and points at itself, 64; the second
    // points at 64 and the third at 264. The rest of each frame must come through unchanged.
    Bytes want1 = f1;
    std::copy_n(Be32(64).begin(), 4, want1.begin() + 32);
    Bytes want2 = f2;
    std::copy_n(Be32(64).begin(), 4, want2.begin() + 32);
    Bytes want3 = f3;
    std::copy_n(Be32(264).begin(), 4, want3.begin() + 32);
    EXPECT_EQ(Slice(vid, 64, 200), want1);
    EXPECT_EQ(Slice(vid, 264, 200), want2);
    EXPECT_EQ(Slice(vid, 464, 200), want3);
    // The word at 36 is the position of the last frame in .vid, 464. The .aud file ends with the
    // same trailer, so there too the number is a position in .vid.
    const Bytes dataTrailer = ztest::Fixture(64, {{0, tag}, {16, {0x19, 0x72, 0x05, 0x05}}, {36, Be32(464)}});
    EXPECT_EQ(Slice(vid, 664, 64), dataTrailer);

    const Bytes aud = ReadAll(BackupWith(idxPath, ".aud"));
    ASSERT_EQ(aud.size(), 64u + 100 + 64);
    EXPECT_EQ(Slice(aud, 0, 64), fileHeader);
    EXPECT_EQ(Slice(aud, 64, 100), a1) << "audio headers are stored as received";
    EXPECT_EQ(Slice(aud, 164, 64), dataTrailer);

    const Bytes idx = ReadAll(idxPath);
    // The index entries start behind the file header, the summary and all 1,024 segment slots,
    // filled or not: 64 + 128 + 1,024 x 256 = 262,336. Two entries of 8 bytes and the trailer
    // follow.
    ASSERT_EQ(idx.size(), 262336u + 16 + 64);
    EXPECT_EQ(Slice(idx, 0, 64), fileHeader);
    EXPECT_EQ(
        Slice(idx, 64, 128),
        ztest::Fixture(
            128,
            {{0, tag}, {16, {0xCA, 0xFE, 0xCA, 0xFE}}, {24, Be32(1000)}, {28, Be32(1001)}, {32, Be32(2)}}));
    // Channel 2 gives the video mask 1 << 2 = 4, and the audio block's mask is 6. The words from
    // 80 hold video bytes per channel, so channel 2 has 2 x 200 = 400 at 80 + 8. The words from
    // 144 hold audio bytes, and the block's 100 are shared between its two channels, 50 each. The
    // word at 32 is where the segment's first index entry lies.
    EXPECT_EQ(Slice(idx, 192, 256), ztest::Fixture(256, {{0, tag},
                                                         {16, {0xBC, 0x98, 0x73, 0x02}},
                                                         {24, Be32(1000)},
                                                         {28, Be32(1000)},
                                                         {32, Be32(262336)},
                                                         {36, Be32(4)},
                                                         {40, Be32(6)},
                                                         {44, Be32(4)},
                                                         {48, {0xA1, 0xA2, 0xA3, 0xA4}},
                                                         {52, Be32(0x01020304)},
                                                         {80 + 8, Be32(400)},
                                                         {144 + 4, Be32(50)},
                                                         {144 + 8, Be32(50)}}));
    // The second segment starts at the second index entry, 262,336 + 8. No audio followed its
    // frame, so its audio mask and audio sizes stay 0.
    EXPECT_EQ(Slice(idx, 448, 256), ztest::Fixture(256, {{0, tag},
                                                         {16, {0xBC, 0x98, 0x73, 0x02}},
                                                         {24, Be32(1001)},
                                                         {28, Be32(1001)},
                                                         {32, Be32(262344)},
                                                         {36, Be32(8)},
                                                         {44, Be32(8)},
                                                         {48, {0xB1, 0xB2, 0xB3, 0xB4}},
                                                         {52, Be32(0x0A0B0C0D)},
                                                         {80 + 12, Be32(200)}}));
    EXPECT_EQ(Slice(idx, 704, 256), Bytes(256, 0)) << "slots never filled read as zeros";
    // An index entry is two words: the frame's position, and that of the latest audio block
    // written before it. The first frame came ahead of any audio and has 0; the third has 64, the
    // block's place in .aud. The second frame shares the first one's second and adds no entry.
    EXPECT_EQ(Slice(idx, 262336, 16), ztest::Fixture(16, {{0, Be32(64)}, {8, Be32(464)}, {12, Be32(64)}}));
    EXPECT_EQ(Slice(idx, 262352, 64), ztest::Fixture(64, {{0, tag}, {16, {0x19, 0x72, 0x05, 0x05}}}));

    const auto progress = host.Posts(WM_TRANSFER_PROGRESS);
    // One progress post per queued item, the audio block included.
    ASSERT_EQ(progress.size(), 4u);
    // The 10 is the number BackupRun hands to the writer's constructor.
    EXPECT_EQ(host.Posts(WM_TRANSFER_START).at(0).l, 10);
    EXPECT_EQ(host.Posts(WM_TRANSFER_END).size(), 1u);
    EXPECT_TRUE(host.failures.empty());
}

// Every model's file header: tag, folder, marker in the set's byte order; VX3020N's u32 at 52 of a
// segment entry big-endian though the set is little-endian; a transfer without frames leaves one entry.
TEST(BackupWriter, EveryModelHeadsItsFilesWithItsTagAndOrder) {
    struct Row {
        int family;
        const char* folder;
        const char* tag;
        bool be;
        // The extensions a set must have. Where a family has an .aud file it must stand last,
        // since the check for .aud below looks only at the last element.
        std::vector<const char*> exts;
    };
    const Row rows[] = {
        {MF_K7000, "K7000", "kdvr7150", true, {".idx", ".vid", ".aud"}},
        {MF_M7000, "M7000", "kdvr7150d", true, {".idx", ".vid", ".aud"}},
        {MF_VX3020N, "VX3020N", "VXdvr302N", false, {".idx", ".vid", ".aud"}},
        {MF_TW7000, "TW7000", "TWdvr7000", false, {".idx", ".vid", ".aud"}},
        {MF_S7000, "S7000", "kdvr7150w", true, {".idx", ".vid"}},
        {MF_VX3020, "VX3020", "VXdvr3020", false, {".idx", ".vid"}},
        {MF_N2150, "N2150", "kdvr7150h", true, {".idx", ".vid"}},
        {MF_P7000, "P7000", "Pdvr7150", true, {".idx", ".vid"}},
        {MF_P6000, "P6000", "pdvr3020", false, {".idx", ".vih", ".vid"}},
        {MF_S5030, "S5030", "sdvr5030", false, {".idx", ".vih", ".vid"}},
    };
    for (const Row& r : rows) {
        ztest::TempDir dir;
        FakeWriterHost host(dir.path());
        auto w = BackupRun(host, r.family, "", {});
        // No item was queued, yet the writer still opens and closes one part.
        ASSERT_EQ(w->Parts().size(), 1u) << r.folder;
        const fs::path idx = w->Parts()[0];
        EXPECT_EQ(idx.parent_path(), dir.path() / "Download" / r.folder);
        const Bytes marker = r.be ? Be32(0x20070516) : Le32(0x20070516);
        for (const char* ext : r.exts) {
            const Bytes b = ReadAll(BackupWith(idx, ext));
            ASSERT_GE(b.size(), 128u) << r.folder << ext;
            EXPECT_EQ(Slice(b, 0, 64), ztest::Fixture(64, {{0, Tag16(r.tag)}, {16, marker}}))
                << r.folder << ext;
        }
        // Checked both ways: .aud must exist where it is listed and must be absent for the
        // families that keep audio elsewhere.
        EXPECT_EQ(fs::exists(BackupWith(idx, ".aud")), r.exts.back() == std::string(".aud")) << r.folder;
        const Bytes i = ReadAll(idx);
        // One entry with start and end 0; the summary carries the tag.
        EXPECT_EQ(Slice(i, 64, 36), ztest::Fixture(36, {{0, Tag16(r.tag)},
                                                        {16, r.be ? Be32(0xCAFECAFE) : Le32(0xCAFECAFE)},
                                                        {32, r.be ? Be32(1) : Le32(1)}}))
            << r.folder;
    }
    // VX3020N: little-endian, but the copy of the header's u32 at 44 is big-endian.
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    // The frame is little-endian, so its word at 44 arrives as 44 33 22 11 and must be stored in
    // the segment entry as 11 22 33 44. The marker and the time beside it keep the set's own
    // order.
    auto w =
        BackupRun(host, MF_VX3020N, "", {BackupItem(1, BackupFrame({false, 1, 500, 3, {}, 0x11223344}))});
    const Bytes i = ReadAll(w->Parts().at(0));
    EXPECT_EQ(Slice(i, 192 + 16, 4), Le32(0xBC987302));
    EXPECT_EQ(Slice(i, 192 + 24, 4), Le32(500));
    EXPECT_EQ(Slice(i, 192 + 52, 4), Be32(0x11223344));
}

// P6000: headers in .vih with their data offset, data in .vid, the kind fields of a segment whose first
// kind is 0 (byte 50 the last other kind, the change mask XOR the video mask), audio mask 1.
TEST(BackupWriter, P6000FramesSplitIntoHeadersAndDataWithKindFields) {
    // A P6000 item is a FrameInfo, a packet header and then the frame. The frame's data is 40
    // bytes plus the video and audio sizes given in FrameInfo, so 10 and 6 make 56.
    auto item = [](int channel, std::uint32_t time, std::uint8_t kind, std::uint32_t video,
                   std::uint32_t audio) {
        FrameInfo info;
        info.channel = static_cast<BYTE>(channel);
        info.videoSize = video;
        info.audioLength = audio;
        Bytes b(sizeof info);
        std::memcpy(b.data(), &info, sizeof info);
        const Bytes h = HostHeader(cmd::TRANS_ON_DATA, channel);
        b.insert(b.end(), h.begin(), h.end());
        Bytes frame = BackupFrame(
            {false, channel, time, 9, {0x01, 0x02, kind, 0x04}, 0, 0, static_cast<int>(40 + video + audio)});
        b.insert(b.end(), frame.begin(), frame.end());
        return b;
    };
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    Bytes shortOne = item(3, 2002, 0, 10, 0);
    shortOne.resize(shortOne.size() - 1);  // sizes exceed its bytes: dropped
    auto w = BackupRun(host, MF_P6000, "", {item(1, 2000, 0, 10, 0), item(2, 2001, 3, 10, 6), shortOne});
    const fs::path idx = w->Parts().at(0);
    const Bytes vih = ReadAll(BackupWith(idx, ".vih"));
    // Only two headers: the short item leaves no trace here, nor in the masks below, where channel
    // 3 would have added 8.
    ASSERT_EQ(vih.size(), 64u + 2 * 192 + 64);
    EXPECT_EQ(Slice(vih, 64 + 32, 4), Le32(64));
    EXPECT_EQ(Slice(vih, 64 + 44, 4), Le32(64));
    EXPECT_EQ(Slice(vih, 256 + 32, 4), Le32(64));
    // The second header's data starts behind the 50 bytes of the first, at 114 in .vid. Its back
    // link, in contrast, is a position in .vih.
    EXPECT_EQ(Slice(vih, 256 + 44, 4), Le32(64 + 50));
    EXPECT_EQ(Slice(vih, 448 + 36, 4), Le32(256)) << "the trailer names the last header in .vih";
    const Bytes vid = ReadAll(BackupWith(idx, ".vid"));
    ASSERT_EQ(vid.size(), 64u + 50 + 56 + 64);
    // The payload's first byte comes right behind the file header, so no part of the 192-byte
    // frame header was copied into .vid.
    EXPECT_EQ(vid[64], 0x30);
    const Bytes i = ReadAll(idx);
    // Channels 1 and 2 give the video mask 2 | 4 = 6. Only channel 2 brings a kind other than 0,
    // so the change mask is 4, and 4 XOR 6 leaves the 2 at byte 54. The audio came with channel 2,
    // but the audio mask is 1 and not that channel's bit.
    EXPECT_EQ(
        Slice(i, 192 + 36, 28),
        ztest::Fixture(
            28,
            {{0, Le32(6)}, {4, Le32(1)}, {8, Le32(6)}, {12, {0x01, 0x02, 0x03, 0x04}}, {18, {0x02, 0x00}}}));
    EXPECT_EQ(i[192 + 60], 0);
    // The sizes count the bytes put into .vid, without the 192-byte headers: 50 for channel 1 and
    // 56 for channel 2.
    EXPECT_EQ(Slice(i, 192 + 80, 12), ztest::Fixture(12, {{4, Le32(50)}, {8, Le32(56)}}));
    // Here index entries point into .vih, at 64 and 256. The second word stays 0 even though the
    // second frame carries audio, as that audio has no block of its own.
    EXPECT_EQ(Slice(i, 262336, 16), ztest::Fixture(16, {{0, Le32(64)}, {8, Le32(256)}}));
}

// S7000: events kept only within the part's first and last frame times, a hostile count clipped to the
// records present, audio interleaved in .vid linking to the previous frame, kind bytes ORed.
TEST(BackupWriter, S7000EventsKindBytesAndInterleavedAudio) {
    // An event item is a 64-byte header followed by records of 32 bytes that begin with their
    // time. The declared value at 28 is set apart from the records, so a test can make the two
    // disagree.
    auto events = [](std::uint32_t declared, std::vector<std::uint32_t> times) {
        Bytes b(64, 0);
        BackupPut32(b, 16, 0x20100611, true);
        BackupPut32(b, 28, declared, true);
        for (std::uint32_t t : times) {
            Bytes r(32, 0xEE);
            BackupPut32(r, 0, t, true);
            b.insert(b.end(), r.begin(), r.end());
        }
        return b;
    };
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    // The order matters: the event at 104 arrives while the newest frame is still at 100 and must
    // not be dropped for that, because the frame at 105 later extends the part over it.
    auto w = BackupRun(
        host, MF_S7000, "",
        {BackupItem(0, BackupFrame({true, 0, 100, 1, {0, 0, 0x01, 0}})),
         BackupItem(2, events(0xFFFFFFF0u, {99, 100})), BackupItem(1, BackupAudio(true, 52, 0x1, 64)),
         BackupItem(2, events(0, {})), BackupItem(2, events(32, {104})),
         BackupItem(0, BackupFrame({true, 0, 105, 1, {0, 0, 0x04, 0}}))});
    const fs::path idx = w->Parts().at(0);
    const Bytes vid = ReadAll(BackupWith(idx, ".vid"));
    EXPECT_EQ(Slice(vid, 264 + 16, 4), Be32(0x2518F049));
    EXPECT_EQ(Slice(vid, 264 + 32, 4), Be32(64)) << "audio links to the previous frame";
    EXPECT_EQ(Slice(vid, 328 + 32, 4), Be32(64)) << "the chain is not advanced by audio";
    const Bytes i = ReadAll(idx);
    // The kind is byte 50 of each frame; 0x01 and 0x04 together give 0x05.
    EXPECT_EQ(i[192 + 208], 0x05);
    EXPECT_EQ(Slice(i, 192 + 40, 4), Be32(1));
    // Kept events lie one after another in 32-byte slots. 99 takes no slot, so 100 comes first and
    // 104 next, although they came in different items.
    EXPECT_EQ(Slice(i, 1048768, 4), Be32(100));
    EXPECT_EQ(Slice(i, 1048800, 4), Be32(104));
    EXPECT_EQ(Slice(i, 1048832, 32), Bytes(32, 0)) << "99 lies before the first frame";
    // The audio block lies in .vid between the frames, so the second entry's audio word, 264, is a
    // position in .vid here.
    EXPECT_EQ(Slice(i, 2097344, 16),
              ztest::Fixture(16, {{0, Be32(64)}, {4, Be32(0)}, {8, Be32(328)}, {12, Be32(264)}}));
}

// N2150: index entries from 448, ranges clipped to the part's span at the close, the trailer at 720,448.
TEST(BackupWriter, N2150RangesAreClippedToThePart) {
    // One range record of 12 bytes: the channel, a byte fixed at 2, then start and end time at 4
    // and 8.
    auto range = [](std::uint8_t ch, std::uint32_t s, std::uint32_t e) {
        Bytes r(12, 0);
        r[0] = ch;
        r[1] = 2;
        BackupPut32(r, 4, s, true);
        BackupPut32(r, 8, e, true);
        return r;
    };
    Bytes ranges;
    // Against a part from 200 to 210, the first range ends too early, the second reaches over both
    // ends and the third fits inside. They arrive before the frame at 210, when the part's end is
    // not yet known.
    for (const Bytes& r : {range(0, 100, 150), range(1, 150, 250), range(2, 205, 207)})
        ranges.insert(ranges.end(), r.begin(), r.end());
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    auto w = BackupRun(host, MF_N2150, "",
                       {BackupItem(0, BackupFrame({true, 0, 200, 4})), BackupItem(2, ranges),
                        BackupItem(0, BackupFrame({true, 0, 210, 4}))});
    const Bytes i = ReadAll(w->Parts().at(0));
    // The areas of this index have a fixed size, so the trailer's place does not depend on how
    // many entries or ranges are filled.
    ASSERT_EQ(i.size(), 720448u + 64);
    EXPECT_EQ(Slice(i, 448, 16), ztest::Fixture(16, {{0, Be32(64)}, {8, Be32(264)}}));
    // The range outside the part leaves the first 12 bytes zero. 150 to 250 becomes 200 to 210,
    // and 205 to 207 is stored as it came.
    EXPECT_EQ(Slice(i, 29248, 36), ztest::Fixture(36, {{12, {1, 2}},
                                                       {16, Be32(200)},
                                                       {20, Be32(210)},
                                                       {24, {2, 2}},
                                                       {28, Be32(205)},
                                                       {32, Be32(207)}}));
    EXPECT_EQ(Slice(i, 720448, 20), ztest::Fixture(20, {{0, Tag16("kdvr7150h")}, {16, Be32(0x19720505)}}));
}

// A forced split: three parts named by the user's name (a name in use is left alone and skipped), split
// times linking them, each part's chain restarting at 64; without a name three hex time names.
TEST(BackupWriter, SplitPartsTakeFreeNamesAndRestartTheirChains) {
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    const fs::path folder = dir.path() / "Download" / "K7000";
    fs::create_directories(folder);
    { std::ofstream(folder / "Lobby.vid") << "keep"; }
    std::vector<Bytes> items;
    for (std::uint32_t k = 0; k < 7; ++k) items.push_back(BackupItem(1, BackupFrame({true, 0, 300 + k, 1})));
    auto w = BackupRun(host, MF_K7000, "Lobby", items, {.splitAt = 264});
    // Lobby.vid alone makes the name taken, though no Lobby.idx exists, so even the first part
    // gets a number.
    ASSERT_EQ(w->Parts(), (std::vector<fs::path>{folder / "Lobby_001.idx", folder / "Lobby_002.idx",
                                                 folder / "Lobby_003.idx"}));
    EXPECT_EQ(ReadAll(folder / "Lobby.vid"), Bytes({'k', 'e', 'e', 'p'}));
    std::uint32_t split = 0;
    for (std::size_t p = 0; p < 3; ++p) {
        const Bytes i = ReadAll(w->Parts()[p]);
        const Bytes v = ReadAll(BackupWith(w->Parts()[p], ".vid"));
        // The header's word at 32 must repeat the split time from the trailer of the part before;
        // the first part has 0. The comparison has to come before split is read anew from this
        // part's trailer.
        EXPECT_EQ(Slice(i, 32, 4), Be32(split)) << p;
        EXPECT_EQ(Slice(v, 64 + 32, 4), Be32(64)) << p;
        const Bytes trailer = Slice(i, i.size() - 64, 64);
        split = bo::ReadBE32(trailer.data() + 32);
        // Only a part with a successor carries a split time; the last one's trailer has 0.
        EXPECT_EQ(split != 0, p < 2) << p;
    }
    ztest::TempDir dir2;
    FakeWriterHost host2(dir2.path());
    auto t = BackupRun(host2, MF_K7000, "", items, {.splitAt = 264});
    ASSERT_EQ(t->Parts().size(), 3u);
    // Names made from the time cannot be written down beforehand, so only neighbouring parts are
    // checked to differ.
    EXPECT_NE(t->Parts()[0], t->Parts()[1]);
    EXPECT_NE(t->Parts()[1], t->Parts()[2]);
}

// A stop right behind the packets, before the thread first looks at its queue: every packet is
// written, however the thread's turns fall (it had read the stop after finding the queue empty).
TEST(BackupWriter, AStopRightBehindThePacketsKeepsThemAll) {
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    std::vector<Bytes> items;
    for (std::uint32_t k = 0; k < 3; ++k) items.push_back(BackupItem(1, BackupFrame({true, 0, 300 + k, 1})));
    // Whether the stop overtakes the packets depends on how the threads are scheduled, so one run
    // proves little. The rounds share a folder, and each must still get a set of its own: one lost
    // frame would make the .vid 200 bytes shorter.
    for (int round = 0; round < 40; ++round) {
        auto w = BackupRun(host, MF_K7000, "", items);
        ASSERT_EQ(w->Parts().size(), 1u);
        EXPECT_EQ(fs::file_size(BackupWith(w->Parts()[0], ".vid")), 64u + 3 * 200 + 64) << round;
    }
}

// Full segment slots start a new part: 1,025 segments give 1,024 entries and then one.
TEST(BackupWriter, FullSegmentSlotsStartANewPart) {
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    std::vector<Bytes> items;
    // Each frame has its own segment number and therefore takes a slot of its own. The empty
    // payload keeps the files small, 192 bytes a frame.
    for (std::uint32_t k = 0; k < 1025; ++k)
        items.push_back(BackupItem(1, BackupFrame({true, 0, 10 + k, k + 1, {}, 0, 0, 0})));
    auto w = BackupRun(host, MF_K7000, "seg", items);
    ASSERT_EQ(w->Parts().size(), 2u);
    EXPECT_EQ(Slice(ReadAll(w->Parts()[0]), 64 + 32, 4), Be32(1024));
    EXPECT_EQ(Slice(ReadAll(w->Parts()[1]), 64 + 32, 4), Be32(1));
}

// A save root that cannot hold the folder: START, END and one failure naming the folder; nothing more
// is queued once the writer has ended.
TEST(BackupWriter, AnUnwritableSaveRootEndsWithOneFailure) {
    ztest::TempDir dir;
    const fs::path root = dir.path() / "file";
    { std::ofstream(root) << "x"; }
    // The save root is a regular file, so no folder can be created beneath it, whatever rights the
    // test runs with.
    FakeWriterHost host(root);
    auto w = BackupRun(host, MF_S7000, "", {BackupItem(0, BackupFrame({true, 0, 1, 1}))});
    EXPECT_EQ(host.Posts(WM_TRANSFER_START).size(), 1u);
    EXPECT_EQ(host.Posts(WM_TRANSFER_END).size(), 1u);
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_NE(host.failures[0].second.find((root / "Download" / "S7000").string()), std::string::npos);
    w->Queue(BackupItem(0, BackupFrame({true, 0, 1, 1})));
    EXPECT_EQ(w->QueueCount(), 2);
}

// P7000: the 128-byte audio block joins the back-link chain; the entry's audio mask is the last
// block's; a frame whose byte 52 is set stays in the running segment whatever its number.
TEST(BackupWriter, P7000AudioJoinsTheChainAndByte52FramesJoinTheSegment) {
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    // The items land in .vid at 64, 264, 392 and 592, as the 200-byte frames and the 128-byte
    // block lie in one row. Unlike in S7000, a block here becomes the target of the next back
    // link.
    auto w = BackupRun(
        host, MF_P7000, "",
        {BackupItem(1, BackupFrame({true, 0, 700, 1})), BackupItem(0, BackupAudio(true, 40, 0x3, 128)),
         BackupItem(1, BackupFrame({true, 0, 701, 2, {}, 0, 1})),
         BackupItem(0, BackupAudio(true, 40, 0x4, 136))});
    const fs::path idx = w->Parts().at(0);
    const Bytes vid = ReadAll(BackupWith(idx, ".vid"));
    EXPECT_EQ(Slice(vid, 264 + 32, 4), Be32(64)) << "audio links to the frame before it";
    EXPECT_EQ(Slice(vid, 392 + 32, 4), Be32(264)) << "and the next frame to the audio block";
    EXPECT_EQ(Slice(vid, 592 + 32, 4), Be32(392));
    const Bytes i = ReadAll(idx);
    // The second frame says segment 2, but its byte 52 is 1, so it extends the running entry to
    // 701 instead of opening another.
    EXPECT_EQ(Slice(i, 64 + 32, 4), Be32(1)) << "one segment";
    EXPECT_EQ(Slice(i, 192 + 28, 4), Be32(701));
    // The masks are not combined: 0x3 and then 0x4 leaves 0x4, not 0x7. The last block belongs to
    // channel 2 alone, so all of its 136 bytes count there.
    EXPECT_EQ(Slice(i, 192 + 40, 4), Be32(0x4));
    EXPECT_EQ(Slice(i, 192 + 144 + 8, 4), Be32(136));
    EXPECT_EQ(Slice(i, 262336, 16), ztest::Fixture(16, {{0, Be32(64)}, {8, Be32(392)}, {12, Be32(264)}}));
}
