// Stream frame headers and byte-order converters against bytes laid out by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "records/StreamHeaders.h"

namespace {

using Bytes64 = std::array<BYTE, 64>;

TEST(StreamHeaders, StreamFrameHeaderFields) {
    // The array starts zeroed, so each byte not set below reads as 0. Bits set next to a field,
    // such as the high nibbles of bytes 36 and 42, are there to show that the parser masks them
    // off.
    Bytes64 h{};
    // size 0x1_03E8 (66,536): bytes 0-1 = E8 03, byte 2 low nibble 1; kind 2 in bits 6-7, bits 4-5 set too.
    h[0] = 0xE8, h[1] = 0x03, h[2] = 0x80 | 0x30 | 0x01;
    h[3] = 0x40;                                             // frame flag
    // Height and width come in units of 16: 36 * 16 = 576 and 44 * 16 = 704.
    h[4] = 36, h[5] = 44;                                    // 576 lines, 704 pixels
    h[20] = 0x78, h[21] = 0x56, h[22] = 0x34, h[23] = 0x12;  // seconds 0x12345678
    h[24] = 0x00, h[25] = 0x04, h[26] = 0x00, h[27] = 0x00;  // fraction 0x400
    h[36] = 0xF7;                                            // channel 7 in the low nibble
    h[40] = 0x10, h[41] = 0x00, h[42] = 0xF2;                // families 1 and 4: 0x2_0010

    FrameInfo f;
    f.liveSeq = 99;  // not the parser's
    ParseFrameHeader(h.data(), &f);
    EXPECT_EQ(f.channel, 7);
    EXPECT_EQ(f.frameKind, 2);
    EXPECT_EQ(f.frameFlag, 1);
    EXPECT_EQ(f.width, 704);
    EXPECT_EQ(f.height, 576);
    EXPECT_EQ(f.timeSeconds, 0x12345678u);
    EXPECT_EQ(f.timeFraction, 0x400u);
    EXPECT_EQ(f.size20, 66536u);
    // 66,536 is already a multiple of 8 (8 * 8317), so just the added 8 shows here; the next test
    // covers the rounding.
    EXPECT_EQ(f.dataLength, 66536u + 8);
    EXPECT_EQ(f.liveSeq, 99u);

    // The same bytes go through the K7000 parser, which takes size20 from bytes 40-42 instead:
    // 0x10, 0x00 and the low nibble of 0xF2 give 0x20010.
    FrameInfo k;
    ParseFrameHeader_K7000(h.data(), &k);
    EXPECT_EQ(k.size20, 0x20010u);
    EXPECT_EQ(k.dataLength, 66536u + 8);  // still from bytes 0-2
}

// The length is the size with its low three bits cleared, plus 8. Sizes 1 and 7 both round to 0
// and give 8, while the largest 20-bit size, 0xFFFFF, rounds to 0xFFFF8 and gives 0x100000, one
// bit wider than the field it came from.
TEST(StreamHeaders, DataLengthRoundsDownToEightAndAddsEight) {
    const struct {
        int size;
        DWORD length;
    } cases[] = {{1000, 1008}, {1024, 1032}, {1, 8}, {7, 8}, {0, 8}, {0xFFFFF, 0x100000}};
    for (const auto& c : cases) {
        Bytes64 h{};
        // Spreads the size over the 20 bits the parser reads; the 0x0F mask keeps it out of the
        // kind bits at the top of byte 2.
        h[0] = c.size & 0xFF, h[1] = (c.size >> 8) & 0xFF, h[2] = (c.size >> 16) & 0x0F;
        FrameInfo f;
        ParseFrameHeader(h.data(), &f);
        EXPECT_EQ(f.dataLength, c.length) << c.size;
    }
}

// No single multiple-of-16 rule explains the table: 1920x1080 is refused and 1920x1088 taken, but
// 180x144 is taken although 180 is no multiple of 16, and 352x480 is refused although both sides
// are.
TEST(StreamHeaders, VideoSizesAccepted) {
    const struct {
        int w, h;
        bool ok;
    } cases[] = {{704, 576, true},    {720, 480, true},    {720, 360, false},  {1280, 720, true},
                 {1280, 1080, false}, {1920, 1080, false}, {1920, 1088, true}, {1920, 1072, true},
                 {944, 576, true},    {960, 480, true},    {176, 120, true},   {180, 144, true},
                 {360, 288, true},    {352, 480, false},   {0, 0, false},      {704, 240, true}};
    for (const auto& c : cases) EXPECT_EQ(IsValidVideoSize(c.w, c.h), c.ok) << c.w << "x" << c.h;
}

// Builds a header of ten little-endian words. Each parameter is named after the byte offset of its
// word, so w12 = 1000 (0x3E8) puts E8 03 00 00 at bytes 12-15.
std::array<BYTE, 40> P6000Header(DWORD w8, DWORD w12, DWORD w16, DWORD w20, DWORD w24, DWORD w28) {
    std::array<BYTE, 40> h{};
    const DWORD words[10] = {0x1FF, 0, w8, w12, w16, w20, w24, w28, 0, 0};
    for (int i = 0; i < 10; ++i)
        for (int b = 0; b < 4; ++b) h[4 * i + b] = static_cast<BYTE>(words[i] >> (8 * b));
    return h;
}

TEST(StreamHeaders, P6000Header) {
    // channel 5, audio channel 3, standard 9, PAL; video 0x12345 bytes, audio length 0x7AB.
    auto h = P6000Header(0x935, 1000, 1u << 23, (0x7ABu << 20) | 0x12345, (0xBEEFu << 16) | 0x0002, 0x1);
    P6000FrameFields p;
    ParseFrameHeader_P6000(h.data(), &p);
    EXPECT_EQ(p.channel, 5);
    EXPECT_EQ(p.pal, 1);
    EXPECT_EQ(p.width, 704);
    EXPECT_EQ(p.height, 288);
    // The audio word 0x0002 is not zero, so there is audio. With bit 18 of the last word clear,
    // the selector is the channel from bits 4-7 of 0x935, which is 3, and not the word's own value
    // 2.
    EXPECT_EQ(p.audioSelector, 3);
    EXPECT_EQ(p.videoSize, 0x12345u);
    EXPECT_EQ(p.audioLength, 0x7ABu);
    EXPECT_EQ(p.frameType, 1);
    EXPECT_EQ(p.timeSeconds, 1000u);
    EXPECT_EQ(p.timeFraction, 0xBEEFu);
    EXPECT_EQ(p.severalChannelAudio, 0);

    FrameInfo f;
    FillFrameInfo_P6000(p, &f);
    // The length is the video bytes plus the 40 header bytes; the audio length 0x7AB is not added.
    EXPECT_EQ(f.dataLength, 0x12345u + 40);
    EXPECT_EQ(f.frameKind, 1);
    EXPECT_EQ(f.audioSelector, 3);
    EXPECT_EQ(f.videoSize, 0x12345u);

    // Several channels: the audio word is the mask.
    h = P6000Header(0x035, 0, 0, 0, 0x0006, 1u << 18);
    ParseFrameHeader_P6000(h.data(), &p);
    EXPECT_EQ(p.severalChannelAudio, 1);
    // The channel nibble still holds 3 in 0x035, but bit 18 of the last word makes the mask 6 win.
    EXPECT_EQ(p.audioSelector, 6);
    EXPECT_EQ(p.width, 352);
    EXPECT_EQ(p.height, 240);

    // A zero audio word means no audio, whatever the channel bits say.
    h = P6000Header(0x0F5, 0, 0, 0, 0xABCD0000u, 1u << 18);
    ParseFrameHeader_P6000(h.data(), &p);
    // The cast compares the low 16 bits, so the check holds whether the field is signed or
    // unsigned.
    EXPECT_EQ(static_cast<WORD>(p.audioSelector), 0xFFFF);

    const struct {
        int code;
        bool pal;
        int w, h;
    } sizes[] = {{1, false, 704, 480}, {8, true, 704, 576}, {5, false, 704, 240}, {9, true, 704, 288},
                 {0, false, 352, 240}, {0, true, 352, 288}, {15, true, 352, 288}};
    for (const auto& s : sizes) {
        // The size code sits in bits 8-11 of the word at byte 8 and PAL in bit 23 of the word at
        // byte 16. Codes 0 and 15 both end at 352 pixels.
        h = P6000Header(static_cast<DWORD>(s.code) << 8, 0, s.pal ? 1u << 23 : 0, 0, 0, 0);
        ParseFrameHeader_P6000(h.data(), &p);
        EXPECT_EQ(p.width, s.w) << s.code;
        EXPECT_EQ(p.height, s.h) << s.code;
    }
}

// The counterpart of P6000Header with the most significant byte first: a word of 1 becomes 00 00
// 00 01.
std::array<BYTE, 20> P7000Header(DWORD w0, DWORD w1, DWORD w2, DWORD w3) {
    std::array<BYTE, 20> h{};
    const DWORD words[5] = {w0, w1, w2, w3, 0};
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b) h[4 * i + b] = static_cast<BYTE>(words[i] >> (24 - 8 * b));
    return h;
}

TEST(StreamHeaders, P7000Headers) {
    P7000FrameInfo v;
    // 5 words rounds up to 8 words = 32 bytes; channel 9, key frame, frame flag, resolution 2, PAL.
    auto h = P7000Header(1, (5u << 8) | 0x40, (0x1234u << 16) | (9u << 5) | 0x10 | 0x1, 0);
    ASSERT_EQ(ParseFrameHeader_P7000(h.data(), &v), 1);
    EXPECT_EQ(v.dataSize, 32u);
    EXPECT_EQ(v.channel, 9);
    EXPECT_EQ(v.keyFrame, 1);
    EXPECT_EQ(v.frameFlag, 1);
    // Two separate bits of the third word make the resolution: 0x1 counts 2 and 0x8 counts 1, so
    // the 0x9 further down gives 3.
    EXPECT_EQ(v.resolution, 2);
    EXPECT_EQ(v.frameWord, 0x1234u);
    EXPECT_EQ(v.width, 704);
    EXPECT_EQ(v.height, 576);

    h = P7000Header(1, 8u << 8, (1u << 11) | 0x8, 0);
    ASSERT_EQ(ParseFrameHeader_P7000(h.data(), &v), 1);
    // A count of 8 words is already full and is not rounded further: 8 * 4 = 32 bytes, the same as
    // for 5 words.
    EXPECT_EQ(v.dataSize, 32u);
    EXPECT_EQ(v.keyFrame, 0);
    EXPECT_EQ(v.resolution, 1);
    EXPECT_EQ(v.width, 352);
    EXPECT_EQ(v.height, 240);

    h = P7000Header(1, 0, 0x9, 0);  // resolution 3
    ASSERT_EQ(ParseFrameHeader_P7000(h.data(), &v), 1);
    EXPECT_EQ(v.width, 704);
    EXPECT_EQ(v.height, 240);

    P7000FrameInfo a;
    // A first word of all ones marks audio, and the parser returns 2 instead of 1. The low half of
    // the fourth word counts units of 16 bytes: 10 * 16 = 160.
    h = P7000Header(0xFFFFFFFFu, 0, (0x7ABCu << 16) | (0x55u << 8) | 0x03, (0x4321u << 16) | 10);
    ASSERT_EQ(ParseFrameHeader_P7000(h.data(), &a), 2);
    EXPECT_EQ(a.channel, 3);
    EXPECT_EQ(a.dataSize, 160u);
    EXPECT_EQ(a.frameWord, 0x7ABCu);
    EXPECT_EQ(a.audioWordA, 0x55);
    EXPECT_EQ(a.audioWordC, 0x4321);

    // Any value set beforehand would do: a first word of 2 is neither kind, so the parser must
    // return 0 without writing to the struct.
    P7000FrameInfo untouched;
    untouched.channel = 77;
    h = P7000Header(2, 0, 0, 0);
    EXPECT_EQ(ParseFrameHeader_P7000(h.data(), &untouched), 0);
    EXPECT_EQ(untouched.channel, 77);
}

// Which 4-byte words each converter turns: a record whose word at offset k holds bytes 00 01 02 03
// reads 03 02 01 00 there afterwards; every other byte keeps its value.
TEST(StreamHeaders, ConvertersTurnExactlyTheirWords) {
    struct Case {
        const char* name;
        void (*ntoh)(BYTE*);
        void (*hton)(BYTE*);
        int size;
        std::vector<int> words;
        // Offset of an eight-byte field that is reversed as a whole; -1 means the record has none,
        // and table rows may leave it out.
        int swap64 = -1;
    };
    std::vector<int> segment = {16, 20, 24, 28, 32, 36, 40, 44};
    // Adds 32 words at offsets 80 to 204, which leaves bytes 48-79 and 208-255 of the segment
    // record unturned.
    for (int i = 0; i < 32; ++i) segment.push_back(80 + 4 * i);
    const Case cases[] = {
        {"FileHeader", NtohFileHeader, HtonFileHeader, 64, {16, 20, 32, 36}, 24},
        {"IdxSummary", NtohIdxSummary, HtonIdxSummary, 64, {16, 20, 24, 28, 32}},
        {"IdxSegment", NtohIdxSegment, HtonIdxSegment, 256, segment},
        {"IdxEntry", NtohIdxEntry, HtonIdxEntry, 8, {0, 4}},
        {"FrameHeader_K7000", NtohFrameHeader_K7000, nullptr, 192, {16, 20, 24, 28, 32, 36, 40, 44, 80, 84}},
        {"FrameHeader_S7000", NtohFrameHeader_S7000, nullptr, 192, {16, 20, 24, 28, 32, 36, 40, 80, 84}},
        {"PacketHeader_K7000", NtohPacketHeader_K7000, nullptr, 64, {16, 20, 24, 28, 32, 36, 40, 44, 48}},
        {"PacketHeader_P7000", NtohPacketHeader_P7000, nullptr, 64, {16, 20, 24, 28, 32, 36, 40, 44, 48, 52}},
        {"PacketHeader_S7000", NtohPacketHeader_S7000, nullptr, 64, {16, 20, 24, 28, 32, 36, 40, 44, 48, 52}},
    };
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        std::vector<BYTE> orig(c.size);
        for (auto& b : orig) b = static_cast<BYTE>(rng());
        std::vector<BYTE> expect = orig;
        for (int w : c.words)
            for (int b = 0; b < 4; ++b) expect[w + b] = orig[w + 3 - b];
        // Byte 24 takes the value of byte 31 and so on. Turning two 4-byte words instead would
        // leave the halves in the wrong order.
        if (c.swap64 >= 0)
            for (int b = 0; b < 8; ++b) expect[c.swap64 + b] = orig[c.swap64 + 7 - b];
        std::vector<BYTE> r = orig;
        c.ntoh(r.data());
        EXPECT_EQ(r, expect) << c.name;
        if (c.hton) {
            c.hton(r.data());
            EXPECT_EQ(r, orig) << c.name << " round trip";
        }
    }
}

}  // namespace
