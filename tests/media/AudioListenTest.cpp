// The audio object's loops per source: what each family's chunks hold against FFmpeg's decoding of
// the same packets, the chunk rules, the bounds on broken packets and the stop paths.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <cstdlib>
#include <future>

#include "AudioTestUtil.h"
#include "FfmpegAudio.h"
#include "platform/base/ByteOrder.h"
#include "platform/sys/Clock.h"
#include "sim/clips/AudioTones.h"
#include "support/TestSupport.h"

namespace {
using namespace bo;

using audiotest::ChunkTap;
using audiotest::FakeAudioHost;
using audiotest::Packet;

class AudioListen : public ::testing::Test {
protected:
    void SetUp() override { CSoundDevice::UseManual(48000, 2); }
    void TearDown() override {
        StopAudioListenThread(a);
        CSoundDevice::UseSdl();
        EXPECT_EQ(CSoundDevice::LiveBuffers(), 0);
    }
    void Start(int generation, int family, int mode = 0, int slot = 3) {
        host.generation = generation;
        host.family = family;
        a = new CAudioListenThread(&host, slot, 0, mode);
    }
    // Pushes the packets and one more, which stays queued, so that all of them are taken.
    void Feed(const std::vector<std::vector<uint8_t>>& packets) {
        for (const auto& p : packets) a->Push(Packet(p));
    }
    FakeAudioHost host;
    ChunkTap tap;
    CAudioListenThread* a = nullptr;
};

// Family 2's unit: a 20-byte audio header with length, predictor and step index, codes from 16.
std::vector<uint8_t> P7000Unit(const uint8_t* codes, size_t n, int16_t predictor, int index,
                               size_t statedLength = 0) {
    std::vector<uint8_t> u(16 + n);
    const size_t length = statedLength ? statedLength : u.size();
    WriteBE32(u.data(), 0xFFFFFFFFu);
    WriteBE32(u.data() + 8, static_cast<uint32_t>(index) << 8);
    WriteBE32(u.data() + 12, static_cast<uint32_t>(static_cast<uint16_t>(predictor)) << 16 |
                                 static_cast<uint32_t>(length / 16));
    std::memcpy(u.data() + 16, codes, n);
    return u;
}

// Per family: the chunks equal FFmpeg's decoding of the tone the simulator sends.
TEST_F(AudioListen, ChunksEqualFfmpegDecodingPerFamily) {
    struct Case {
        int family;
        const char* decoder;
        fftest::CodecParams params;
        int packets;  // per chunk
    } cases[] = {
        {1, "g726le", {8000, 1, 3, 0, 24000}, 50},    {4, "g726le", {8000, 1, 3, 0, 24000}, 50},
        {6, "g726le", {8000, 1, 3, 0, 24000}, 50},    {3, "pcm_mulaw", {8000, 1, 8, 1, 0}, 5},
        {9, "pcm_mulaw", {8000, 1, 8, 1, 0}, 5},      {7, "pcm_mulaw", {8000, 1, 8, 1, 0}, 30},
        {8, "pcm_mulaw", {8000, 1, 8, 1, 0}, 30},     {2, "adpcm_ima_ssi", {16000, 1, 4, 0, 0}, 1},
        {10, "adpcm_ima_ssi", {8000, 1, 4, 0, 0}, 7},
    };
    int slot = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "family " << c.family);
        Start(1, c.family, 0, ++slot);
        CAudioTone tone(1, c.family, 2);
        ASSERT_TRUE(tone.Ok()) << tone.Error();
        std::vector<std::vector<uint8_t>> packets;
        std::vector<uint8_t> codes;  // what FFmpeg decodes: the code bytes alone
        for (int i = 0; i < 2 * c.packets; ++i) {
            const AudioBlock& b = tone.Next();
            if (c.family == 2 || c.family == 10) {
                const int16_t p =
                    c.family == 2 ? b.predictor : static_cast<int16_t>(b.data[4] | b.data[5] << 8);
                const int idx = c.family == 2 ? b.stepIndex : b.data[6];
                ASSERT_EQ(p, 0);
                ASSERT_EQ(idx, 0);
            }
            if (c.family == 2) {
                packets.push_back(P7000Unit(b.data, b.size, b.predictor, b.stepIndex));
                codes.insert(codes.end(), b.data, b.data + b.size);
            } else {
                packets.emplace_back(b.data, b.data + b.size);
                if (c.family == 10)
                    codes.insert(codes.end(), b.data + 8, b.data + b.size);
                else
                    codes.insert(codes.end(), b.data, b.data + b.size);
            }
        }
        Feed(packets);
        a->Push(Packet(packets[0]));  // held back: the last packet leaves only when another comes
        const auto chunks = tap.Wait(slot, 2);
        ASSERT_EQ(chunks.size(), 2u);
        // The IMA units and frames each start from the state in their header: here always the tone's
        // loop start (0, 0), so each is judged by a fresh FFmpeg decoder.
        std::vector<int16_t> ref;
        if (c.family == 2 || c.family == 10) {
            const size_t per = c.family == 2 ? 4000 : 160;
            for (size_t at = 0; at < codes.size(); at += per) {
                const auto one =
                    fftest::Decode(c.decoder, {codes.begin() + at, codes.begin() + at + per}, c.params);
                ref.insert(ref.end(), one.begin(), one.end());
            }
        } else {
            ref = fftest::Decode(c.decoder, codes, c.params);
        }
        std::vector<int16_t> got;
        for (const auto& ch : chunks) got.insert(got.end(), ch.begin(), ch.end());
        ASSERT_EQ(got.size(), ref.size());
        if (std::string(c.decoder) == "g726le") {
            // G.726: the standard's decoding, which departs from FFmpeg's only in its mix rounding.
            CG726 g;
            std::vector<int16_t> standard(got.size());
            g.Decode(codes.data(), static_cast<int>(codes.size()), standard.data(),
                     static_cast<int>(standard.size()));
            EXPECT_GT(fftest::SnrDb(ref, got), 20.0);
            ref = standard;
        }
        const auto diff = std::mismatch(got.begin(), got.end(), ref.begin());
        EXPECT_TRUE(diff.first == got.end())
            << "sample " << (diff.first - got.begin()) << ": " << *diff.first << " against " << *diff.second;
        StopAudioListenThread(a);
    }
}

TEST_F(AudioListen, FormatsPerSource) {
    const struct {
        int generation, family, mode;
        AudioFormat f;
    } cases[] = {
        {0, 0, 0, {8000, 1, 16384}},  {0, 0, 1, {8000, 2, 16384}}, {1, 1, 0, {8000, 2, 12800}},
        {1, 4, 0, {8000, 2, 12800}},  {1, 5, 0, {8000, 2, 12800}}, {1, 6, 0, {8000, 1, 12800}},
        {1, 2, 0, {16000, 1, 16000}}, {1, 3, 0, {8000, 1, 5120}},  {1, 9, 0, {8000, 1, 5120}},
        {1, 7, 0, {8000, 1, 4800}},   {1, 8, 0, {8000, 1, 4800}},  {1, 10, 0, {8000, 1, 4480}},
        {1, 11, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        VideoSource s;
        s.generation = c.generation;
        s.family = c.family;
        const AudioFormat f = AudioFormatOf(s, c.mode);
        EXPECT_EQ(f.rate, c.f.rate) << c.family;
        EXPECT_EQ(f.channels, c.f.channels) << c.family;
        EXPECT_EQ(f.chunk, c.f.chunk) << c.family;
    }
}

// Older blocks: mono and stereo against FFmpeg's adpcm_ima_wav from the same block state.
TEST_F(AudioListen, OlderBlocksBitExactWithFfmpegImaWav) {
    std::mt19937 rng(3);
    for (int channels = 1; channels <= 2; ++channels) {
        SCOPED_TRACE(channels);
        std::vector<uint8_t> block(kOlderAudioBlockBytes);
        for (auto& b : block) b = static_cast<uint8_t>(rng());
        for (int c = 0; c < 2; ++c) block[58 + 4 * c] = static_cast<uint8_t>(rng() % 89);
        std::vector<int16_t> ours(8192);
        if (channels == 1)
            CAudioListenThread::DecodeImaMono(block.data(), 16384, ours.data());
        else
            CAudioListenThread::DecodeImaStereo(block.data(), 16384, ours.data());
        // The same codes as one adpcm_ima_wav block: per channel a 4-byte state, then the codes.
        std::vector<uint8_t> wav;
        for (int c = 0; c < channels; ++c) {
            const uint8_t* st = block.data() + (channels == 1 ? 60 : 56 + 4 * c);
            wav.insert(wav.end(), {st[0], st[1], st[2], 0});
        }
        wav.insert(wav.end(), block.begin() + 64, block.end());
        const auto ref =
            fftest::Decode("adpcm_ima_wav", wav, {8000, channels, 4, static_cast<int>(wav.size()), 0});
        ASSERT_EQ(ref.size(), size_t(8192 + channels));
        for (size_t i = 0; i < 8192; ++i) {
            if (channels == 1) {
                ASSERT_EQ(ours[i], ref[i + 1]) << i;
            } else {
                // Both channels carry channel 1.
                const size_t frame = i / 2;
                ASSERT_EQ(ours[i], ref[2 * (frame + 1) + 1]) << i;
            }
        }
    }
}

TEST_F(AudioListen, MonoBlockHeaderByHand) {
    std::vector<uint8_t> block(kOlderAudioBlockBytes, 0);
    block[60] = 0x80;
    block[61] = 0x12;
    block[62] = 100;  // used as 88
    std::vector<int16_t> out(8192);
    CAudioListenThread::DecodeImaMono(block.data(), 16384, out.data());
    EXPECT_EQ(out[0], 4736 + 32767 / 8);  // code 0 at step 32767
}

std::vector<uint8_t> OlderPacket(uint32_t length) {
    std::vector<uint8_t> p(kOlderAudioPacketBytes, 0x77);
    WriteLE32(p.data(), length);
    return p;
}

TEST_F(AudioListen, OlderPacketOfAnotherLengthIsDropped) {
    Start(0, 0);
    Feed({OlderPacket(4161), OlderPacket(4160), OlderPacket(4160)});
    const auto chunks = tap.Wait(3, 2, 800);
    EXPECT_EQ(chunks.size(), 1u);
}

TEST_F(AudioListen, VoiceSevenFramesMakeOneWriteAndBadFramesAreSilent) {
    Start(1, 10);
    CAudioTone tone(1, 10, 0);
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 7; ++i) {
        const AudioBlock& b = tone.Next();
        frames.emplace_back(b.data, b.data + b.size);
    }
    frames[1][1] |= 0x02;  // bit 9: not a voice frame
    frames[2][2] = 200;    // a length beyond the frame
    frames[3][2] = 40;     // a shorter frame: 152 samples, then silence
    Feed({frames.begin(), frames.begin() + 6});
    EXPECT_EQ(tap.Wait(3, 1, 500).size(), 0u);
    Feed({frames[6], frames[0]});
    const auto chunks = tap.Wait(3, 1);
    ASSERT_EQ(chunks.size(), 1u);
    const auto& c = chunks[0];
    ASSERT_EQ(c.size(), 2240u);
    auto silent = [&](size_t from, size_t to) {
        return std::all_of(c.begin() + from, c.begin() + to, [](int16_t v) { return v == 0; });
    };
    EXPECT_FALSE(silent(0, 320));
    EXPECT_TRUE(silent(320, 960));
    EXPECT_FALSE(silent(960, 960 + 152));
    EXPECT_TRUE(silent(960 + 152, 1280));
    EXPECT_FALSE(silent(1280, 1600));
}

TEST_F(AudioListen, P7000UnitBoundedByItsPacketAndShortUnitsLeaveSilence) {
    Start(1, 2);
    std::vector<uint8_t> codes(4000, 0x31);
    const auto full = P7000Unit(codes.data(), codes.size(), 0, 10);
    const auto shortUnit = P7000Unit(codes.data(), 96, 0, 10);               // 192 samples
    const auto lying = P7000Unit(codes.data(), 96, 0, 10, 16 + 4000);        // says 4,016 bytes
    const std::vector<uint8_t> tiny = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};  // no whole header
    Feed({full, shortUnit, tiny, lying, full});
    const auto chunks = tap.Wait(3, 3);
    ASSERT_EQ(chunks.size(), 3u);
    for (size_t k = 1; k < 3; ++k) {
        EXPECT_NE(chunks[k][191], 0) << k;
        EXPECT_TRUE(std::all_of(chunks[k].begin() + 192, chunks[k].end(), [](int16_t v) { return v == 0; }))
            << k;
    }
}

TEST_F(AudioListen, ShortPacketsAreDroppedNeverReadPast) {
    Start(1, 1);
    std::vector<std::vector<uint8_t>> packets(50, std::vector<uint8_t>(48, 0x5A));
    packets.insert(packets.begin() + 10, std::vector<uint8_t>(47, 0x5A));
    packets.push_back(packets[0]);
    Feed(packets);
    const auto chunks = tap.Wait(3, 1);
    ASSERT_EQ(chunks.size(), 1u);
    std::vector<uint8_t> codes(2400, 0x5A);
    CG726 g;
    std::vector<int16_t> want(6400);
    g.Decode(codes.data(), 2400, want.data(), 6400);
    EXPECT_EQ(chunks[0], want);
}

TEST_F(AudioListen, DiscardWritesNothingAndLosesTheGatheredPart) {
    Start(1, 3);
    std::vector<uint8_t> p(512, 0xA5);
    Feed({p, p, p});
    const auto deadline = CClock::NowMs() + 300;
    while (a->QueueCount() > 3 && CClock::NowMs() < deadline) Sleep(1);
    a->m_bDiscard = 1;
    Feed({p, p, p, p, p, p});
    Sleep(200);
    EXPECT_EQ(tap.Count(3), 0u);
    a->m_bDiscard = 0;
    // Five more make a chunk only because the three before the discard were lost.
    Feed({p, p, p, p});
    EXPECT_EQ(tap.Wait(3, 1, 400).size(), 0u);
    Feed({p, p});
    EXPECT_EQ(tap.Wait(3, 1).size(), 1u);
}

TEST_F(AudioListen, NoSourceOrNoLoopEndsAtOnceAndReleasesCleanly) {
    const struct {
        int slot, screenMode, family;
        bool connection;
    } cases[] = {{3, 1, 11, true}, {3, 1, 1, false}, {-1, 1, 1, true}};
    for (const auto& c : cases) {
        host.screenMode = c.screenMode;
        host.family = c.family;
        host.slotHasConnection = c.connection;
        auto* o = new CAudioListenThread(&host, c.slot, 0, 0);
        const auto deadline = CClock::NowMs() + 2000;
        while (o->m_nThreadID != 0 && CClock::NowMs() < deadline) Sleep(1);
        EXPECT_EQ(o->m_nThreadID.load(), 0u);
        EXPECT_EQ(o->m_bStop.load(), 1);
        // A family without audio has no output; no source opens the older format.
        EXPECT_EQ(o->m_pOutput != nullptr, c.family != 11);
        o->Push(Packet(std::vector<uint8_t>(48)));
        StopAudioListenThread(o);
    }
}

// While the e-map window is open, its popup's object (screen 0) takes the slot's connection in Multi
// mode too; a local player's (slot -1) has none.
TEST_F(AudioListen, EMapWindowOpenTakesTheSlotsConnection) {
    const struct {
        bool emap;
        int screenMode, slot, family;
    } cases[] = {
        {true, 0, 3, 2}, {false, 0, 3, kNoVideoFamily}, {true, 1, 3, 2}, {true, 0, -1, kNoVideoFamily}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.emap << " " << c.screenMode << " " << c.slot);
        host.emapOpen = c.emap;
        host.screenMode = c.screenMode;
        host.family = 2;
        auto* o = new CAudioListenThread(&host, c.slot, 0, 0);
        EXPECT_EQ(o->Source().family, c.family);
        StopAudioListenThread(o);
    }
}

// Created and stopped by a thread that holds the slot table's lock (a live request made under it): the
// object's thread must not need that lock, or the stop waits for it for good.
TEST_F(AudioListen, StartAndStopUnderTheSlotLockEnd) {
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread owner([&] {
        std::lock_guard<std::recursive_mutex> hold(host.slotLock);
        auto* o = new CAudioListenThread(&host, 3, 0, 0);
        StopAudioListenThread(o);
        done.set_value();
    });
    if (ended.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the stop waited for a thread that waits for the slot lock";
        std::_Exit(1);  // the owner thread can never be joined
    }
    owner.join();
}

// Broken units and frames of every loop's size and a few more, for the sanitizers.
TEST_F(AudioListen, FuzzFeedOfBrokenPackets) {
    std::mt19937 rng(11);
    for (int family : {0, 1, 2, 3, 7, 10}) {
        Start(family == 0 ? 0 : 1, family);
        for (int i = 0; i < 300; ++i) {
            const size_t sizes[] = {0, 1, 19, 20, 47, 48, 80, 167, 168, 512, 4015, 4016, 4187, 4188, 5000};
            std::vector<uint8_t> p(sizes[rng() % std::size(sizes)]);
            for (auto& b : p) b = static_cast<uint8_t>(rng());
            if (p.size() >= 4 && rng() % 2) WriteBE32(p.data(), 0xFFFFFFFFu);
            if (p.size() >= 4 && rng() % 3 == 0) WriteLE32(p.data(), 4160);
            if (p.size() >= 3 && family == 10 && rng() % 2) p[1] = 1;
            a->Push(Packet(p));
        }
        // The loop lives through them and takes all but the held-back one (behind the two sentinels).
        EXPECT_TRUE(ztest::WaitUntil([&] { return a->QueueCount() < 4; })) << "family " << family;
        EXPECT_NE(a->m_nThreadID.load(), 0u) << "family " << family;
        StopAudioListenThread(a);
    }
}

}  // namespace
