// The live and play records against bytes placed by hand at the offsets of their tables: encoding the
// values gives the fixture, and the stream parsers read the fixture back as the values.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/base/Crc32.h"
#include "support/ByteFixture.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/StreamHeaders.h"
#include "records/Live.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using ztest::Fixture;

// Gives the header as the bytes that go on the wire, so a test can compare it with a fixture.
// ToWire writes into memory the caller provides, so the vector gets its full size first.
Bytes Wire(const ProtocolHeader& h) {
    Bytes b(ProtocolHeader::kSize);
    h.ToWire(b.data());
    return b;
}

// The two generations carry the channel mask in different places: the newer in a four-byte
// payload, the older in header bytes 8 to 11. Both directions are checked for each, and each
// generation must refuse the other's header.
TEST(LiveRecords, LiveRequestOfBothGenerations) {
    LiveRequestRecord payload;
    // Mask 0x8005 is channels 0, 2 and 15. With the top bit of the 16 set, a sign-extended mask
    // would show as 0xFF in the two upper bytes. The 4 in the header's second word is the
    // payload's length.
    const ProtocolHeader newer = MakeLiveRequest(false, 0x8005, &payload);
    EXPECT_EQ(Wire(newer), Fixture(16, {{0, {0x00, 0x00, 0x08, 0x00}}, {4, {0x00, 0x00, 0x00, 0x04}}}));
    EXPECT_EQ(payload.ToVector(), (Bytes{0x00, 0x00, 0x80, 0x05}));

    // No payload is made here, so null is passed for it and the length word stays 0. The first
    // word holds the command code shifted left by 7: 23 << 7 is 0x0B80.
    const ProtocolHeader older = MakeLiveRequest(true, 0x8005, nullptr);
    EXPECT_EQ(Wire(older), Fixture(16, {{0, {0x00, 0x00, 0x0B, 0x80}}, {8, {0x00, 0x00, 0x80, 0x05}}}));

    const Bytes full{0x00, 0x00, 0x80, 0x05}, cut{0x00, 0x00};
    EXPECT_EQ(LiveRequestMask(false, newer, full), 0x8005);
    EXPECT_EQ(LiveRequestMask(false, newer, cut), 0);  // the mask's bytes are the missing ones
    // The older request's mask is in its header, so an empty payload is no loss.
    EXPECT_EQ(LiveRequestMask(true, older, {}), 0x8005);
    // Code 23 of the newer generation is the audio switch, no live request.
    EXPECT_EQ(LiveRequestMask(false, older, full), 0);
    // The reverse case: the newer request's code is not the older generation's, so the result is 0
    // although the payload holds a good mask.
    EXPECT_EQ(LiveRequestMask(true, newer, full), 0);
}

// All these values are big-endian on the wire. The channel info packs two 16-bit masks into four
// bytes, the covert one first.
TEST(LiveRecords, ChannelInfoStopAndPlayCommands) {
    const Bytes info{0x00, 0x01, 0x00, 0x0F};  // channels 0-3 live, channel 0 covert
    LiveChannelInfoRecord r;
    EXPECT_TRUE(r.Load(info.data(), info.size()));
    EXPECT_EQ(r.VideoMask(), 0x000F);
    EXPECT_EQ(r.CovertMask(), 0x0001);
    EXPECT_EQ(LiveChannelInfoRecord::Make(0x000F, 0x0001).ToVector(), info);
    // Two bytes: the video half is missing and reads 0.
    EXPECT_FALSE(r.Load(info.data(), 2));
    // The record still held 0x000F from the full load above, so reading 0 shows that a short load
    // clears what it could not fill.
    EXPECT_EQ(r.VideoMask(), 0);
    EXPECT_EQ(r.CovertMask(), 0x0001);

    // The stop is a header alone: code 20 (20 << 7 is 0x0A00), with no mask and no length.
    EXPECT_EQ(Wire(MakeLiveStop()), Fixture(16, {{0, {0x00, 0x00, 0x0A, 0x00}}}));

    PlayGrantRecord g;
    g.Set(PlayGrantRecord::count, 48);
    EXPECT_EQ(g.ToVector(), (Bytes{0x00, 0x00, 0x00, 0x30}));
    PlayChannelMaskRecord m;
    // Two separate 32-bit words. The masks differ, channels 0 to 3 against 0 and 2, so that
    // swapped fields would fail.
    m.Set(PlayChannelMaskRecord::play_mask, 0x000F);
    m.Set(PlayChannelMaskRecord::visible_mask, 0x0005);
    EXPECT_EQ(m.ToVector(), (Bytes{0, 0, 0, 0x0F, 0, 0, 0, 0x05}));
}

// This header is little-endian, unlike the commands above. The record writes it, then the parser
// reads the hand-placed bytes, so neither side is checked only against the other.
TEST(LiveRecords, StreamFrameHeaderWrittenAsTheParsersRead) {
    // Byte 2 is shared: its low four bits are the top of the 20-bit size and its top two bits the
    // kind, so size 0x12345 with kind 2 gives 0x01 | 0x80 = 0x81.
    const Bytes wire = Fixture(64, {{0, {0x45, 0x23, 0x81, 0x40, 30, 44}},  // size 0x12345, kind 2, flag
                                    {20, {0x00, 0x00, 0x00, 0x5F}},         // seconds 0x5F000000
                                    {24, {0x00, 0xD0, 0x07, 0x00}},         // 500 ms << 10
                                    {36, {7}},
                                    {40, {0xE8, 0x03, 0x00}}});  // 1,000
    StreamFrameHeaderRecord h;
    h.SetSize(0x12345);
    h.SetKind(2);
    h.Set(StreamFrameHeaderRecord::flags, 0x40);
    // Height and width are stored in units of 16 pixels: 30 is 480 lines and 44 is 704 pixels, as
    // the parser returns them below.
    h.Set(StreamFrameHeaderRecord::height16, 30);
    h.Set(StreamFrameHeaderRecord::width16, 44);
    h.Set(StreamFrameHeaderRecord::time_seconds, 0x5F000000);
    h.Set(StreamFrameHeaderRecord::time_fraction, 500u << 10);
    h.Set(StreamFrameHeaderRecord::channel, 7);
    h.SetSize2(1000);
    EXPECT_EQ(h.ToVector(), wire);
    EXPECT_EQ(h.DataSize(), 0x12345u);
    EXPECT_EQ(h.DataSize2(), 1000u);
    EXPECT_EQ(h.Size(), 64u);  // the record's size, which copies of the header rely on
    EXPECT_EQ(h.Kind(), 2);
    h.SetSize(0xFFFFF);  // the size keeps the kind and the kind the size
    h.SetKind(0);
    EXPECT_EQ(h.DataSize(), 0xFFFFFu);
    EXPECT_EQ(h.Kind(), 0);

    FrameInfo fi;
    ParseFrameHeader_K7000(wire.data(), &fi);
    EXPECT_EQ(fi.channel, 7);
    EXPECT_EQ(fi.frameKind, 2);
    EXPECT_EQ(fi.frameFlag, 1);
    EXPECT_EQ(fi.width, 704);
    EXPECT_EQ(fi.height, 480);
    EXPECT_EQ(fi.timeSeconds, 0x5F000000u);
    EXPECT_EQ(fi.timeFraction, 500u << 10);
    EXPECT_EQ(fi.size20, 1000u);
    // The low three bits are dropped and 8 added: 0x12345 becomes 0x12340, then 0x12348.
    EXPECT_EQ(fi.dataLength, (0x12345u & ~7u) + 8);
}

TEST(LiveRecords, P6000FrameHeaderWrittenAsTheParserReads) {
    const Bytes wire = Fixture(40, {{0, {0xFF, 0x01, 0x00, 0x00}},
                                    {8, {0x53, 0x09, 0x00, 0x00}},  // channel 3, audio 5, standard 9
                                    {12, {0x04, 0x03, 0x02, 0x01}},
                                    {16, {0x00, 0x00, 0x80, 0x00}},    // PAL
                                    {20, {0x45, 0x23, 0x01, 0x80}},    // video 0x12345, audio 2,048
                                    {24, {0x01, 0x00, 0x34, 0x12}},    // audio word 1, fraction 0x1234
                                    {28, {0x01, 0x00, 0x04, 0x00}}});  // key, several channels
    using P = P6000FrameHeaderRecord;
    P h;
    h.Set(P::marker, kP6000FrameMarker);
    h.Set(P::channel_word, 3 | (5 << 4) | (9 << 8));
    h.Set(P::time, 0x01020304);
    h.Set(P::pal_word, P::kPalBit);
    // The video size takes the low 20 bits and the audio length the 12 above. 2048 << 20 reaches
    // bit 31, so the constant must be unsigned.
    h.Set(P::size_word, 0x12345 | (2048u << 20));
    h.Set(P::audio_word, 1 | (0x1234u << 16));
    h.Set(P::type_word, 1 | P::kSeveralChannels);
    EXPECT_EQ(h.ToVector(), wire);

    P6000FrameFields f;
    ParseFrameHeader_P6000(wire.data(), &f);
    EXPECT_EQ(f.channel, 3);
    EXPECT_EQ(f.pal, 1);
    // No width or height is set in the header; the parser works out 704 by 288 from the words it
    // has.
    EXPECT_EQ(f.width, 704);
    EXPECT_EQ(f.height, 288);
    EXPECT_EQ(f.videoSize, 0x12345u);
    EXPECT_EQ(f.audioLength, 2048u);
    EXPECT_EQ(f.frameType, 1);
    // The parser turns the bit into 1 and keeps it out of the frame type, which shares the word.
    EXPECT_EQ(f.severalChannelAudio, 1);
    EXPECT_EQ(f.audioSelector, 1);
    EXPECT_EQ(f.timeSeconds, 0x01020304u);
    EXPECT_EQ(f.timeFraction, 0x1234u);
}

// One five-word big-endian header serves video and audio; the first word tells which, and the
// other words are then read differently.
TEST(LiveRecords, P7000FrameHeadersWrittenAsTheParserReads) {
    using P = P7000FrameHeaderRecord;
    struct Case {
        std::array<std::uint32_t, 5> words;
        Bytes wire;
    };
    // In the third word channel 6 is 6 << 5 = 0xC0. The three flag bits add 0x0800, 0x10 and 0x01,
    // which gives 0x08D1 under the frame word 0xABCD.
    const Case video{
        {P::kVideo, P::kPalBit | (5u << 8),
         P::kResolutionBit0 | P::kFrameFlagBit | (6u << 5) | P::kNotKeyBit | (0xABCDu << 16), 0, 0},
        Fixture(20, {{0, {0, 0, 0, 1}}, {4, {0x00, 0x00, 0x05, 0x40}}, {8, {0xAB, 0xCD, 0x08, 0xD1}}})};
    const Case audio{{P::kAudio, 0, 3 | (0x12u << 8) | (0x1234u << 16), 10 | (0x5678u << 16), 0},
                     Fixture(20, {{0, {0xFF, 0xFF, 0xFF, 0xFF}},
                                  {8, {0x12, 0x34, 0x12, 0x03}},
                                  {12, {0x56, 0x78, 0x00, 0x0A}}})};
    for (const Case* c : {&video, &audio}) {
        P h;
        for (int i = 0; i < 5; ++i) h.Set(P::word, i, c->words[i]);
        EXPECT_EQ(h.ToVector(), c->wire);
    }

    P7000FrameInfo v;
    // The return value is the kind of header, 1 for video and 2 for audio. The fields below mean
    // nothing if it is wrong, hence the ASSERT.
    ASSERT_EQ(ParseFrameHeader_P7000(video.wire.data(), &v), 1);
    EXPECT_EQ(v.channel, 6);
    // The wire bit says "not a key frame", so a set bit reads as 0 here.
    EXPECT_EQ(v.keyFrame, 0);
    EXPECT_EQ(v.resolution, 2);
    EXPECT_EQ(v.frameFlag, 1);
    EXPECT_EQ(v.pal, 1);
    EXPECT_EQ(v.width, 704);
    EXPECT_EQ(v.height, 576);
    // The rounding is in words, not bytes: 5 words become 8, and 8 words are 32 bytes. Rounding 20
    // bytes to a multiple of 8 would give 24.
    EXPECT_EQ(v.dataSize, 32u);  // 5 words rounded up to 8
    EXPECT_EQ(v.frameWord, 0xABCDu);
    P7000FrameInfo a;
    ASSERT_EQ(ParseFrameHeader_P7000(audio.wire.data(), &a), 2);
    EXPECT_EQ(a.channel, 3);
    // The header's length value is 10, and the size expected is 16 times that.
    EXPECT_EQ(a.dataSize, 160u);
    EXPECT_EQ(a.audioWordA, 0x12);
    EXPECT_EQ(a.frameWord, 0x1234u);
    EXPECT_EQ(a.audioWordC, 0x5678);
}

// Both records use the same offsets and differ in byte order only. The three masks have different
// values, so a mix-up of offsets 36, 40 and 52 would show.
TEST(LiveRecords, PacketHeaderInNetworkAndHostOrder) {
    StreamPacketHeaderRecord net;
    net.Set(StreamPacketHeaderRecord::magic, AudioBlockMagic);
    net.Set(StreamPacketHeaderRecord::audio_mask, 0x5);
    net.Set(StreamPacketHeaderRecord::audio_mask_40, 0x6);
    net.Set(StreamPacketHeaderRecord::audio_mask_52, 0x7);
    EXPECT_EQ(net.ToVector(), Fixture(64, {{16, {0x25, 0x18, 0xF0, 0x49}},
                                           {36, {0, 0, 0, 5}},
                                           {40, {0, 0, 0, 6}},
                                           {52, {0, 0, 0, 7}}}));
    StreamPacketHeaderHostRecord host;
    host.Set(StreamPacketHeaderHostRecord::magic, AudioBlockMagic);
    host.Set(StreamPacketHeaderHostRecord::audio_mask, 0x5);
    host.Set(StreamPacketHeaderHostRecord::p7000_play_audio, 1);
    EXPECT_EQ(host.ToVector(),
              Fixture(64, {{16, {0x49, 0xF0, 0x18, 0x25}}, {28, {1, 0, 0, 0}}, {36, {5, 0, 0, 0}}}));
}

TEST(LiveRecords, DownloadFrameHeaderWithCameraName) {
    DownloadFrameHeaderRecord net;
    net.Set(DownloadFrameHeaderRecord::magic, P7000VideoMagic);
    net.Set(DownloadFrameHeaderRecord::name_present, 1);
    net.Set(DownloadFrameHeaderRecord::play_clock, 0x11223344);
    net.Set(DownloadFrameHeaderRecord::frame_length, 1000);
    net.Set(DownloadFrameHeaderRecord::decode_only, 1);
    net.Set(DownloadFrameHeaderRecord::time_seconds, 0x5F000001);
    net.Set(DownloadFrameHeaderRecord::time_microseconds, 250000);
    net.SetCameraName("Gate");
    // The CRC covers the whole 32-byte name field with its zero padding, not just the four
    // letters.
    std::array<std::uint8_t, 32> name{'G', 'a', 't', 'e'};
    const std::uint32_t crc = Crc32(0, name.data(), name.size());
    EXPECT_EQ(net.ToVector(), Fixture(192, {{16, {0x20, 0x06, 0x11, 0x23}},
                                            {20, {0, 0, 0, 1}},
                                            {24, {0x11, 0x22, 0x33, 0x44}},
                                            {28, {0x00, 0x00, 0x03, 0xE8}},
                                            {52, {1}},
                                            {80, {0x5F, 0x00, 0x00, 0x01}},
                                            {84, {0x00, 0x03, 0xD0, 0x90}},
                                            {92,
                                             {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16),
                                              std::uint8_t(crc >> 8), std::uint8_t(crc)}},
                                            {96, {'G', 'a', 't', 'e'}}}));

    // Host order: the words turn round, the CRC stays big-endian; a longer name is cut at 32 bytes.
    DownloadFrameHeaderHostRecord host;
    host.Set(DownloadFrameHeaderHostRecord::frame_length, 1000);
    host.SetCameraName("Gate");
    // This replaces the short name set before. It has 35 characters, so 32 are kept, up to the
    // 'F', and they fill the field with no terminating zero.
    host.SetCameraName("0123456789abcdef0123456789ABCDEFxyz");
    const auto& n = DownloadFrameHeaderHostRecord::camera_name;
    EXPECT_EQ(host.Span(n).size(), 32u);
    EXPECT_EQ(host.Span(n)[31], 'F');
    // Byte 128 is the first one after the name field (96 + 32); an uncut name would have put its
    // 'x' there.
    EXPECT_EQ(host.Data()[128], 0);
    const Bytes v = host.ToVector();
    EXPECT_EQ(Bytes(v.begin() + 28, v.begin() + 32), (Bytes{0xE8, 0x03, 0x00, 0x00}));
    // The CRC is taken over the name as cut, so it matches the bytes in the record and not the
    // string passed in.
    const std::uint32_t crc2 = Crc32(0, host.Span(n).data(), 32);
    EXPECT_EQ(Bytes(v.begin() + 92, v.begin() + 96),
              (Bytes{std::uint8_t(crc2 >> 24), std::uint8_t(crc2 >> 16), std::uint8_t(crc2 >> 8),
                     std::uint8_t(crc2)}));
}

TEST(LiveRecords, UnitLayouts) {
    using namespace live_unit;
    EXPECT_EQ(kFrameHeaderAt, 260);
    EXPECT_EQ(kFrameDataAt, 324);
    // Family 2: the packet header's magic is unit byte 20 and its audio mask unit byte 44.
    EXPECT_EQ(kP7000PacketHeaderAt + 16, 20);
    // The packet header starts at unit byte 4, so this is the mask at header byte 40, not the one
    // at 36.
    EXPECT_EQ(kP7000PacketHeaderAt + 40, 44);
    EXPECT_EQ(kP7000VideoAt, 196);
    EXPECT_EQ(kP7000AudioAt, 132);
    // Family 3: four 512-byte slots behind the video, position 0 the last, position 3 right behind it.
    EXPECT_EQ(P6000AudioBlockAt(1000, 0), 2576);
    // The slots start after the 40-byte header and the video, at 1040 for 1,000 bytes. Position 0
    // lies three slots further: 1040 + 3 * 512 = 2576.
    EXPECT_EQ(P6000AudioBlockAt(1000, 3), kP6000FrameHeaderSize + 1000);

    // The size of one channel's audio block. Families 2 and 3 give 0 because their audio is found
    // by the offsets above.
    const std::pair<int, int> blocks[] = {{MF_K7000, 48}, {MF_P7000, 0},   {MF_P6000, 0},   {MF_M7000, 48},
                                          {MF_S7000, 48}, {MF_N2150, 48},  {MF_VX3020, 80}, {MF_VX3020N, 80},
                                          {MF_S5030, 0},  {MF_TW7000, 168}};
    for (const auto& [family, size] : blocks) EXPECT_EQ(AudioBlockSize(family), size) << family;
}

}  // namespace
