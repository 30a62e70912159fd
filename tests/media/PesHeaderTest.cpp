/*
 * Builds PES packets by hand and checks what the parser makes of them: result code, time stamp,
 * flags and, when the data opens with an MPEG-4 video object layer, the picture size. Packet lays
 * out the header, and the size test replaces its zero payload with a frame encoded by FFmpeg. The
 * time stamp reader is tested apart, on a bare 19-byte buffer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "media/PesHeader.h"
#include "tests/media/Mpeg4TestStreams.h"

namespace {

// The data begins at byte 9 + headerLength: 19 gives 28, which makes byte 27 the last of the
// header, while 5 gives 14.
std::vector<uint8_t> Packet(uint8_t streamId, const uint8_t ts[5], uint8_t headerLength, uint8_t byte27) {
    std::vector<uint8_t> p(64, 0);
    p[2] = 1;
    p[3] = streamId;
    p[8] = headerLength;
    for (int i = 0; i < 5; ++i) p[14 + i] = ts[i];
    p[27] = byte27;
    return p;
}

TEST(PesHeader, StreamIdsTimeStampsAndFlags) {
    const uint8_t zero[5] = {0x21, 0x00, 0x01, 0x00, 0x01}, all[5] = {0x3F, 0xFF, 0xFF, 0xFF, 0xFF};
    struct Case {
        uint8_t id;
        const uint8_t* ts;
        uint8_t byte27;
        int result;
        uint32_t pts;
        int flags;
    } cases[] = {
        {0xE0, zero, 0x07, PES_HEADER_ONLY, 0, 3},
        {0xD0, all, 0x01, PES_HEADER_ONLY, 0xFFFFFFFFu, 1},  // the 33rd bit is dropped
        {0xC0, all, 0x07, PES_NOT_ACCEPTED, 0, 1},
        {0xF0, all, 0x07, PES_NOT_ACCEPTED, 0, 1},
    };
    for (const auto& c : cases) {
        auto p = Packet(c.id, c.ts, 19, c.byte27);
        // No case expects 77, so an output left unwritten shows up, also for the refused ids,
        // which want a stamp of 0 although their bytes are all ones.
        uint32_t pts = 77;
        int flags = 77, w = 77, h = 77;
        EXPECT_EQ(ParsePesHeader(4, p.data(), p.size(), &pts, &flags, &w, &h), c.result) << int(c.id);
        EXPECT_EQ(pts, c.pts) << int(c.id);
        EXPECT_EQ(flags, c.flags) << int(c.id);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
}

TEST(PesHeader, PictureSizeFromTheVolAtTheDataStart) {
    mp4test::EncodeOptions o;
    o.width = 720;
    o.height = 576;
    o.frames = 1;
    auto frame = mp4test::EncodeMpeg4(o).at(0);
    // The recorders' packets start with the video object; FFmpeg puts a sequence header before it.
    for (size_t i = 0; i + 4 <= frame.size(); ++i)
        if (frame[i] == 0 && frame[i + 1] == 0 && frame[i + 2] == 1 && frame[i + 3] == 0) {
            frame.erase(frame.begin(), frame.begin() + long(i));
            break;
        }
    const uint8_t ts[5] = {0x21, 0, 1, 0, 1};
    auto p = Packet(0xE0, ts, 5, 0);  // data starts at byte 14
    // Cuts right behind the header, which also removes the stamp Packet wrote at bytes 14 to 18.
    p.resize(14);
    p.insert(p.end(), frame.begin(), frame.end());
    uint32_t pts;
    int flags, w, h;
    EXPECT_EQ(ParsePesHeader(4, p.data(), p.size(), &pts, &flags, &w, &h), PES_SIZE_FOUND);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 576);
    // The same packet cut inside the VOL: no size, and nothing read past the end.
    EXPECT_EQ(ParsePesHeader(4, p.data(), 20, &pts, &flags, &w, &h), PES_NOT_ACCEPTED);
    EXPECT_EQ(ParsePesHeader(4, p.data(), 30, &pts, &flags, &w, &h), PES_HEADER_ONLY);
    EXPECT_EQ(w, 0);
}

TEST(PesHeader, ReadPesTimestamp) {
    // In the first stamp 0x5D << 7 is 11904 and 0xC1 >> 1 is 96, together 12000. In the second,
    // 0x05 sets bit 31, and the low 32 bits come back as a signed number.
    const struct {
        std::uint8_t pts[5];
        std::int64_t want;
    } cases[] = {{{0x21, 0x00, 0x01, 0x5D, 0xC1}, 12000},
                 {{0x05, 0x00, 0x01, 0x00, 0x01}, -2147483648LL},
                 {{0x21, 0x00, 0x01, 0x00, 0x01}, 0}};
    for (const auto& k : cases) {
        std::uint8_t packet[19] = {};
        std::memcpy(packet + 14, k.pts, 5);
        EXPECT_EQ(ReadPesTimestamp(packet, sizeof packet), k.want);
        EXPECT_EQ(ReadPesTimestamp(packet, 18), 0);  // too short to hold the stamp
    }
}

}  // namespace
