// A simulated recorder's live audio through the reassembly into the audio object and on to the sound
// output: each family's chunks equal FFmpeg's decoding of what was sent for the heard channel, and the
// device (a manual stand-in the test pulls) plays that channel's tone.
#include <gtest/gtest.h>

#include <cmath>

#include "../media/AudioTestUtil.h"
#include "../media/FfmpegAudio.h"
#include "media/G726.h"
#include "platform/sys/Clock.h"
#include "live/MultiScreenDlg.h"
#include "protocol/LiveStream.h"
#include "records/ModelFamily.h"
#include "sim/SimLiveUnits.h"

namespace {

struct Screens : ILiveScreenHost {
    CMultiScreenDlg multi{0};
    int ScreenMode() const override { return 0; }
    IMultiScreen* MultiScreen(int screen) override { return screen == 1 ? &multi : nullptr; }
    ISingleScreen* SingleScreen() override { return nullptr; }
    int HeardScreen() const override { return 1; }
    void SetScreenSplitButton(int, int) override {}
};

TEST(LiveAudio, EachFamilysToneReachesTheSoundOutput) {
    struct Case {
        int family;
        const char* decoder;
        fftest::CodecParams params;
        int rate, channels;  // the output's format
        int chunks;
    } cases[] = {
        {MF_K7000, "g726le", {8000, 1, 3, 0, 24000}, 8000, 2, 4},
        {MF_M7000, "g726le", {8000, 1, 3, 0, 24000}, 8000, 2, 4},
        {MF_P7000, "adpcm_ima_ssi", {16000, 1, 4, 0, 0}, 16000, 1, 3},
        {MF_VX3020N, "pcm_mulaw", {8000, 1, 8, 1, 0}, 8000, 1, 6},
        {MF_TW7000, "adpcm_ima_ssi", {8000, 1, 4, 0, 0}, 8000, 1, 6},
    };
    constexpr int kHeard = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        CSoundDevice::UseManual(c.rate, c.channels);
        audiotest::ChunkTap tap;
        audiotest::FakeAudioHost host;
        host.screenMode = 0;
        host.family = c.family;
        Screens screens;
        std::vector<BYTE> buffer(kLiveUnitBufSize, 0);
        CLiveStream stream;
        stream.SetBuffer(buffer.data());
        stream.Configure({1, c.family, 16, 3, &screens});
        stream.m_nScreenIdx = 1;
        stream.m_bLiveOn = 1;
        stream.m_bAudioFlag = 1;
        stream.m_pAudioListen = new CAudioListenThread(&host, 3, 1, 0);
        screens.multi.SetChannelMask(0xFFFF, false);
        screens.multi.SetFocusChannel(kHeard);
        if (c.family == MF_P7000) screens.multi.SetSplitModePage(0, kHeard);

        // The recorder's tones: the heard channel and two others in each unit (family 2: one only).
        const std::vector<int> channels =
            c.family == MF_P7000 ? std::vector<int>{kHeard} : std::vector<int>{1, kHeard, 9};
        std::vector<std::unique_ptr<CAudioTone>> tones;
        for (int ch : channels) tones.push_back(std::make_unique<CAudioTone>(1, c.family, ch));
        const int heard = c.family == MF_P7000 ? 0 : 1;
        std::vector<uint8_t> codes;
        const AudioFormat format = AudioFormatOf({false, 1, c.family, false}, 0);
        const int perChunk = std::max(format.chunk / 2 / tones[0]->SamplesPerBlock(), 1);
        const int chunkFrames = format.chunk / 2 / c.channels;
        // One chunk's units at a time, the device pulling a chunk in between, as a live stream goes:
        // the live output keeps about one chunk ahead of the player.
        std::vector<int16_t> played;
        for (int k = 0; k <= c.chunks; ++k) {
            for (int u = 0; u < perChunk; ++u) {
                std::vector<SimAudioBlock> blocks;
                for (size_t i = 0; i < channels.size(); ++i) {
                    const AudioBlock& b = tones[i]->Next();
                    blocks.push_back({channels[i], {b.data, b.size}, b.predictor, b.stepIndex});
                    if (static_cast<int>(i) == heard) {
                        const size_t skip = c.family == MF_TW7000 ? 8 : 0;
                        codes.insert(codes.end(), b.data + skip, b.data + b.size);
                    }
                }
                const auto unit = BuildLiveAudioUnit(c.family, blocks);
                for (const SimFragment& f : FragmentUnit(18, unit.size(), 1000, 0, 77, true)) {
                    BytePayload in(unit.data() + f.offset, f.size);
                    ASSERT_TRUE(stream.RecvFn_LiveData(f.header, in));
                }
            }
            // The chunk before this one is written once this one's first packet came.
            if (k == 0) continue;
            ASSERT_EQ(tap.Wait(3, static_cast<size_t>(k)).size(), static_cast<size_t>(k));
            Sleep(20);  // the play thread handles the lap and drift notices of the last pull
            std::vector<int16_t> out(static_cast<size_t>(chunkFrames) * c.channels);
            CSoundDevice::Render(out.data(), chunkFrames);
            played.insert(played.end(), out.begin(), out.end());
        }
        const auto chunks = tap.Wait(3, c.chunks);
        ASSERT_GE(chunks.size(), static_cast<size_t>(c.chunks));
        std::vector<int16_t> got;
        for (int k = 0; k < c.chunks; ++k) got.insert(got.end(), chunks[k].begin(), chunks[k].end());
        std::vector<int16_t> ref;
        if (std::string(c.decoder) == "g726le") {
            // The standard's G.726, which departs from FFmpeg's only in its mix rounding.
            CG726 g;
            ref.resize(codes.size() * 8 / 3);
            g.Decode(codes.data(), static_cast<int>(codes.size()), ref.data(), static_cast<int>(ref.size()));
            auto theirs = fftest::Decode(c.decoder, codes, c.params);
            theirs.resize(got.size());
            EXPECT_GT(fftest::SnrDb(theirs, got), 20.0);
        } else if (c.family == MF_P7000 || c.family == MF_TW7000) {
            // Each unit or frame starts from the state in its header, here the tone's loop start.
            const size_t per = c.family == MF_P7000 ? 4000 : 160;
            for (size_t at = 0; at + per <= codes.size(); at += per) {
                const auto one =
                    fftest::Decode(c.decoder, {codes.begin() + at, codes.begin() + at + per}, c.params);
                ref.insert(ref.end(), one.begin(), one.end());
            }
        } else {
            ref = fftest::Decode(c.decoder, codes, c.params);
        }
        ASSERT_GE(ref.size(), got.size());
        ref.resize(got.size());
        EXPECT_TRUE(got == ref);

        // The device played the heard channel's tone. Families 1 and 4 carry one sequence over both
        // channels: 16,000 samples a second.
        const int rate = c.rate * c.channels;
        const double hz = tones[heard]->FrequencyHz();
        const double tone = audiotest::PowerAt(played, rate, hz);
        EXPECT_GT(tone, 20 * audiotest::PowerAt(played, rate, hz * 0.7));
        EXPECT_GT(tone, 20 * audiotest::PowerAt(played, rate, hz * 1.4));
        stream.StopAudioThread();
        CSoundDevice::UseSdl();
    }
}

}  // namespace
