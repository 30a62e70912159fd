// The simulator's units against bytes placed by hand at the offsets of the unit layouts of each
// family: small frames, so every byte of the unit is the fixture's.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Crc32.h"
#include "support/ByteFixture.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "sim/SimLiveUnits.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using ztest::Fixture;

Bytes Fill(std::size_t n, std::uint8_t v) {
    return Bytes(n, v);
}

// Values wrap modulo 256. Counting bytes, unlike one repeated value, show up a shifted or swapped
// copy in a comparison.
Bytes Seq(std::size_t n, std::uint8_t first) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

// The frame keeps a bare pointer into data, so the vector passed in must outlive it; the tests
// pass named vectors for that reason. A firstField of 0 means the whole picture counts as the
// first field. The fixed number 7, the seconds 0x5F000000 and the 250 ms come back in the expected
// headers.
StreamFrame Frame(const Bytes& data, bool key, int w, int h, std::uint32_t firstField = 0) {
    StreamFrame f;
    f.data = data.data();
    f.size = data.size();
    f.key = key;
    f.width = w;
    f.height = h;
    f.number = 7;
    f.timeSeconds = 0x5F000000;
    f.timeMilliseconds = 250;
    f.firstFieldSize = firstField ? firstField : static_cast<std::uint32_t>(data.size());
    return f;
}

// Most significant byte first whatever the host's order: BE(256) gives 00 00 01 00.
Bytes BE(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

TEST(SimLiveUnits, LiveVideoUnitsOfEachLayout) {
    // two16 runs from 0x40 to 0x5F, so when it is split at 16 the second field must begin with
    // 0x50.
    const Bytes eight = Seq(8, 1), two16 = Seq(32, 0x40);
    const Bytes audio512 = Fill(512, 0xAB);
    const SimAudioBlock p6000Audio{2, audio512};
    // Both are little-endian here: 250 << 10 is 256000, or 0x0003E800, stored as 00 E8 03 00.
    const Bytes time = {0x00, 0x00, 0x00, 0x5F}, frac = {0x00, 0xE8, 0x03, 0x00};  // 250 ms << 10
    StreamFrame flagged = Frame(eight, false, 704, 480);
    flagged.frameFlag = true;
    // A null audio pointer means the channel has no audio block. layout is where the builder must
    // report the picture data, which may take in a per-picture header and padding as well as the
    // frame's own bytes.
    struct Case {
        const char* what;
        int generation, family, channel;
        StreamFrame frame;
        const SimAudioBlock* audio;
        Bytes unit;
        SimUnitLayout layout;
    };
    // In the 324-byte headers, 30 and 44 are 480 / 16 and 704 / 16. In the P7000 units the first
    // word is the unit size less its own 4 bytes (260 gives 256), and the word at 200 counts
    // 4-byte words: the 20-byte header at 196 plus a 16-byte field is padded to 48, so 12, and the
    // bottom field starts at 196 + 48 = 244. The P6000 layout stays {0, 48} with or without audio,
    // as the audio lies outside the picture data.
    const Case cases[] = {
        {"VX3020N key frame",
         1,
         MF_VX3020N,
         5,
         Frame(eight, true, 704, 480),
         nullptr,
         Fixture(332,
                 {{260, {8, 0, 0x00, 0x00, 30, 44}}, {280, time}, {284, frac}, {296, {5}}, {324, eight}}),
         {324, 8}},
        // Padded to the 64 bytes the K7000 size check wants; the size also at 40-42.
        {"K7000 interlaced P frame",
         1,
         MF_K7000,
         1,
         flagged,
         nullptr,
         Fixture(388, {{260, {64, 0, 0x40, 0x40, 30, 44}},
                       {280, time},
                       {284, frac},
                       {296, {1}},
                       {300, {64, 0, 0}},
                       {324, eight}}),
         {324, 64}},
        // Header, top field padded so that header and field end on 16 bytes, bottom field.
        {"P7000 two fields",
         1,
         MF_P7000,
         3,
         Frame(two16, false, 704, 480, 16),
         nullptr,
         Fixture(260, {{0, BE(256)},
                       {20, BE(0x20061123)},
                       {196, BE(1)},
                       {200, BE(12 << 8)},
                       {204, BE(0x00070861)},
                       {216, Seq(16, 0x40)},
                       {244, Seq(16, 0x50)}}),
         {196, 64}},
        {"P7000 CIF key frame, PAL",
         1,
         MF_P7000,
         0,
         Frame(eight, true, 352, 288),
         nullptr,
         Fixture(228, {{0, BE(224)},
                       {20, BE(0x20061123)},
                       {196, BE(1)},
                       {200, BE((8 << 8) | 0x40)},
                       {204, BE(0x00070008)},
                       {216, eight}}),
         {196, 32}},
        {"P6000 with the channel's audio block",
         1,
         MF_P6000,
         2,
         Frame(eight, true, 352, 240),
         &p6000Audio,
         Fixture(2096, {{0, {0xFF, 0x01, 0, 0}},
                        {8, {0x22, 0, 0, 0}},
                        {12, {0x00, 0x00, 0x00, 0x5F}},
                        {20, {0x08, 0x00, 0x00, 0x80}},
                        {24, {0x01, 0x00, 0xFA, 0x00}},
                        {28, {0x01, 0, 0, 0}},
                        {40, eight},
                        {1584, audio512}}),
         {0, 48}},
        {"P6000 D1 PAL without audio",
         1,
         MF_P6000,
         4,
         Frame(eight, false, 704, 576),
         nullptr,
         Fixture(48, {{0, {0xFF, 0x01, 0, 0}},
                      {8, {0x04, 0x01, 0, 0}},
                      {12, {0x00, 0x00, 0x00, 0x5F}},
                      {16, {0, 0, 0x80, 0}},
                      {20, {0x08, 0, 0, 0}},
                      {24, {0, 0, 0xFA, 0}},
                      {40, eight}}),
         {0, 48}},
        {"older generation PES as it stands",
         0,
         MF_P6000,
         1,
         Frame(eight, true, 352, 240),
         nullptr,
         eight,
         {0, 8}},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that one case's layout can't satisfy the checks of the next.
        SimUnitLayout l;
        EXPECT_EQ(BuildLiveVideoUnit(c.generation, c.family, c.channel, c.frame, c.audio, &l), c.unit)
            << c.what;
        EXPECT_EQ(l.dataAt, c.layout.dataAt) << c.what;
        EXPECT_EQ(l.dataLength, c.layout.dataLength) << c.what;
    }
}

TEST(SimLiveUnits, AudioUnitsOfEachLayout) {
    // Each buffer has its own fill value, so a block copied to the wrong slot shows in the
    // comparison.
    const Bytes a = Fill(48, 0x11), b = Fill(48, 0x22), tw = Fill(168, 0x33), ima = Fill(4000, 0x5A);
    // Channels 2 and 0 give the mask 1 << 2 | 1 << 0 = 5. The unit must still hold channel 0's 48
    // bytes at 64 and channel 2's at 112.
    const SimAudioBlock s7000[] = {{2, b}, {0, a}};  // given out of order
    const SimAudioBlock tw7000[] = {{1, tw}};
    // The predictor -2 must appear as FF FE, and step index 17 with channel 3 as 0x1103.
    const SimAudioBlock p7000[] = {{3, ima, -2, 17}};
    // blocks only views the arrays above, so they have to stay alive while the cases are used.
    struct Case {
        const char* what;
        int family;
        std::span<const SimAudioBlock> blocks;
        bool play;
        Bytes unit;
    };
    // The P7000 length is 251, not 250, because the 16-byte audio header counts too: (16 + 4000) /
    // 16 = 251 = 0xFB. The live unit opens with a 4-byte length word that the play unit lacks, so
    // the mask, header and codes sit 4 bytes earlier in play: 44 becomes 40, 132 becomes 128 and
    // 148 becomes 144.
    const Case cases[] = {
        {"S7000: mask at 40, blocks ascending", MF_S7000, s7000, false,
         Fixture(160, {{16, BE(0x2518F049)}, {40, BE(5)}, {64, a}, {112, b}})},
        {"N2150 play: mask at 52", MF_N2150, s7000, true,
         Fixture(160, {{16, BE(0x2518F049)}, {52, BE(5)}, {64, a}, {112, b}})},
        {"TW7000: host order, mask at 36", MF_TW7000, tw7000, false,
         Fixture(232, {{16, {0x49, 0xF0, 0x18, 0x25}}, {36, {2, 0, 0, 0}}, {64, tw}})},
        // The IMA codes begin at byte 16 of the audio frame; word 3 holds the length in 16 bytes and
        // the predictor, word 2 the channel and step index.
        {"P7000 live", MF_P7000, p7000, false,
         Fixture(4148, {{0, BE(4144)},
                        {44, BE(8)},
                        {132, BE(0xFFFFFFFF)},
                        {140, BE(0x1103)},
                        {144, {0xFF, 0xFE, 0x00, 0xFB}},
                        {148, ima}})},
        {"P7000 play", MF_P7000, p7000, true,
         Fixture(4144, {{28, BE(1)},
                        {40, BE(8)},
                        {128, BE(0xFFFFFFFF)},
                        {136, BE(0x1103)},
                        {140, {0xFF, 0xFE, 0x00, 0xFB}},
                        {144, ima}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.play ? BuildPlayAudioUnit(c.family, c.blocks) : BuildLiveAudioUnit(c.family, c.blocks),
                  c.unit)
            << c.what;
    EXPECT_TRUE(BuildLiveAudioUnit(MF_P6000, s7000).empty());  // its audio rides in the frames
}

TEST(SimLiveUnits, PlayVideoUnits) {
    const Bytes eight = Seq(8, 1);
    // Zero-filled to the full 32 bytes of the name field, because the CRC covers the padding as
    // well as the four letters.
    std::array<std::uint8_t, 32> name{'C', 'H', '0', '2'};
    const std::uint32_t crc = Crc32(0, name.data(), name.size());
    // Shared by the three builds below; fileStyle is changed only before the last one, so their
    // order matters.
    SimPlayFrame p;
    p.cameraName = "CH02";
    p.playClock = 0x11223344;

    SimUnitLayout l;
    const Bytes k7000 = BuildPlayVideoUnit(MF_K7000, 1, Frame(eight, true, 704, 480), p, nullptr, &l);
    // From 128 on, this is the live K7000 header moved down by 132 bytes: 260 becomes 128, 280
    // becomes 148 and 324 becomes 192. The play header before it gives the time a second time,
    // with 250 ms as 250000 microseconds, and the padded length 64 rather than the frame's 8.
    EXPECT_EQ(k7000, Fixture(256, {{20, BE(1)},
                                   {24, BE(0x11223344)},
                                   {28, BE(64)},
                                   {80, BE(0x5F000000)},
                                   {84, BE(250000)},
                                   {92, BE(crc)},
                                   {96, {'C', 'H', '0', '2'}},
                                   {128, {64, 0, 0, 0, 30, 44}},
                                   {148, {0, 0, 0, 0x5F}},
                                   {152, {0x00, 0xE8, 0x03, 0x00}},
                                   {164, {1}},
                                   {168, {64, 0, 0}},
                                   {192, eight}}));
    EXPECT_EQ(l.dataAt, 192u);
    EXPECT_EQ(l.dataLength, 64u);

    // Host order for TW7000: the length turns round, the CRC does not.
    const Bytes tw = BuildPlayVideoUnit(MF_TW7000, 1, Frame(eight, true, 704, 480), p, nullptr);
    // The length is 8 and not 64: the padding seen for K7000 is not applied here.
    EXPECT_EQ(Bytes(tw.begin() + 28, tw.begin() + 32), (Bytes{8, 0, 0, 0}));
    EXPECT_EQ(Bytes(tw.begin() + 92, tw.begin() + 96), BE(crc));

    p.fileStyle = true;
    const Bytes file = BuildPlayVideoUnit(MF_P6000, 2, Frame(eight, true, 352, 240), p, nullptr, &l);
    // Stops the test on a wrong size, since the slices below would otherwise run past the end. The
    // 48 bytes are the P6000 picture header of 40 and the frame's 8.
    ASSERT_EQ(file.size(), 192u + 48u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), Bytes({'p', 'd', 'v', 'r', '3', '0', '2', '0'}));
    EXPECT_EQ(Bytes(file.begin() + 20, file.begin() + 24), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(Bytes(file.begin() + 96, file.begin() + 100), (Bytes{'C', 'H', '0', '2'}));
    EXPECT_EQ(Bytes(file.begin() + 192, file.begin() + 196), (Bytes{0xFF, 0x01, 0, 0}));
    // The data starts at the P6000 picture header, not at the frame's own bytes 40 further on,
    // just as in the live unit.
    EXPECT_EQ(l.dataAt, 192u);
}

TEST(SimLiveUnits, FragmentsAndSpeedCodes) {
    // 40000 is two full pieces of 16384 and a rest of 7232, which starts at 32768.
    const std::vector<SimFragment> f = FragmentUnit(cmd::LIVE_DATA, 40000, 16384, 5, 0x5F000000, true);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].size, 16384u);
    EXPECT_EQ(f[2].offset, 32768u);
    EXPECT_EQ(f[2].size, 7232u);
    EXPECT_FALSE(f[0].header.LastFragment());
    EXPECT_FALSE(f[1].header.LastFragment());
    std::uint8_t wire[16];
    // In the first word, 18 << 7 is 0x900 and the audio flag adds 8. In the second, 0x1C40 is
    // 7232, 5 << 22 is 0x01400000, and the remaining 0x40000000 marks the last fragment.
    f[2].header.ToWire(wire);
    // Code 18 with the audio flag; 7,232 bytes, CamID 5, LastFragment; word 3 the picture time.
    EXPECT_EQ(
        Bytes(wire, wire + 16),
        Fixture(16, {{0, {0x00, 0x00, 0x09, 0x08}}, {4, {0x41, 0x40, 0x1C, 0x40}}, {12, {0x5F, 0, 0, 0}}}));
    // An empty unit still yields one fragment, a header without payload, so that the end of the
    // unit is marked.
    const std::vector<SimFragment> empty = FragmentUnit(cmd::PLAY_DATA, 0, 16384, 0, 0, false);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].header.LastFragment());
    EXPECT_EQ(empty[0].header.PayloadSize(), 0);

    // The code is 10 plus the level, checked from -6 to 6 for K7000.
    const std::pair<int, int> levels[] = {{-6, 4}, {-1, 9}, {0, 10}, {1, 11}, {6, 16}};
    for (const auto& [level, code] : levels) EXPECT_EQ(PlaySpeedCode(MF_K7000, level), code) << level;
    // P7000 uses the same sum, but level 5, which K7000's range includes, falls back to 10 here.
    EXPECT_EQ(PlaySpeedCode(MF_P7000, 4), 14);
    EXPECT_EQ(PlaySpeedCode(MF_P7000, -4), 6);
    EXPECT_EQ(PlaySpeedCode(MF_P7000, 5), 10);  // no such level: normal speed's code
}

}  // namespace
