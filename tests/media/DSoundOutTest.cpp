// The sound output's ring under the test's own pull: where playback starts, lap restarts, the live
// and remote-play resynchronisations, Reset and a failing Lock; and the device's mixing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "AudioTestUtil.h"
#include "media/DSoundOut.h"
#include "platform/sys/Clock.h"
#include "support/TestSupport.h"

namespace {

constexpr DWORD kChunk = 160;  // 80 samples of 8 kHz mono

WAVEFORMATEX Mono8k() {
    WAVEFORMATEX f;
    f.nChannels = 1;
    f.nSamplesPerSec = 8000;
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = 16000;
    return f;
}

// Real-time wait for the play thread to have handled what the pull signalled.
bool Eventually(const std::function<bool()>& f, int ms = 2000) {
    return ztest::WaitUntil(f, ms);
}

std::vector<int16_t> Pull(int frames) {
    std::vector<int16_t> out(frames);
    CSoundDevice::Render(out.data(), frames);
    return out;
}

DWORD PlayPos(CDSoundOut& o) {
    DWORD p = 0, c = 0;
    o.Buffer()->GetCurrentPosition(&p, &c);
    return p;
}

class SoundOut : public ::testing::Test {
protected:
    void SetUp() override {
        CSoundDevice::UseManual(8000, 1);
        CDSoundOut::ResetRemoteTimerForTests();
    }
    void TearDown() override {
        CSoundDevice::UseSdl();
        EXPECT_EQ(CSoundDevice::LiveBuffers(), 0);
    }
    std::vector<BYTE> Chunk(BYTE v) { return std::vector<BYTE>(kChunk, v); }
    audiotest::FakeAudioHost host;
};

TEST_F(SoundOut, FirstWriteStartsAtTheLastSlotThenTheRingPlaysInOrder) {
    CDSoundOut o(&host, 0);
    ASSERT_EQ(o.CreateBuffer(Mono8k(), kChunk), 0);
    ASSERT_TRUE(o.Write(kChunk, Chunk(0x11).data()));
    EXPECT_EQ(PlayPos(o), 15 * kChunk);
    EXPECT_EQ(o.WriteOffset(), kChunk);
    // The last slot's old content (silence) first, then the lap ends and the play thread restarts
    // the buffer at 0, where the chunk lies.
    const auto lead = Pull(80);
    EXPECT_TRUE(std::all_of(lead.begin(), lead.end(), [](int16_t v) { return v == 0; }));
    ASSERT_TRUE(Eventually([&] { return o.PlayLaps() == 1 && o.Buffer()->IsPlaying(); }));
    EXPECT_EQ(PlayPos(o), 0u);
    const auto first = Pull(80);
    EXPECT_EQ(first[0], 0x1111);
    // Play laps 1 ahead of write laps 0: the next notification resynchronises.
    EXPECT_TRUE(Eventually([&] { return o.m_bStartPending.load() == 1; }));
    EXPECT_EQ(o.PlayLaps(), 0);
    EXPECT_FALSE(o.Buffer()->IsPlaying());
}

TEST_F(SoundOut, WriteAfterResyncStartsExactlyAtTheWriteOffset) {
    CDSoundOut o(&host, 0);
    ASSERT_EQ(o.CreateBuffer(Mono8k(), kChunk), 0);
    for (BYTE v : {1, 2, 3}) ASSERT_TRUE(o.Write(kChunk, Chunk(v).data()));
    // More than one chunk waits ahead of the player when its lap ends: resynchronise.
    Pull(80);
    ASSERT_TRUE(Eventually([&] { return o.m_bStartPending.load() == 1; }));
    EXPECT_EQ(o.WriteOffset(), 3 * kChunk);
    ASSERT_TRUE(o.Write(kChunk, Chunk(4).data()));
    EXPECT_EQ(PlayPos(o), 3 * kChunk);
    EXPECT_EQ(Pull(80)[0], 0x0404);
}

TEST_F(SoundOut, ResetZeroFillsTheRingAndRewinds) {
    CDSoundOut o(&host, 0);
    ASSERT_EQ(o.CreateBuffer(Mono8k(), kChunk), 0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(o.Write(kChunk, Chunk(0x33).data()));
    ASSERT_TRUE(o.Reset());
    EXPECT_EQ(o.WriteOffset(), 0u);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    ASSERT_EQ(o.Buffer()->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    ASSERT_EQ(n1, 16 * kChunk);
    const BYTE* b = static_cast<const BYTE*>(p1);
    EXPECT_TRUE(std::all_of(b, b + n1, [](BYTE v) { return v == 0; }));
    o.Buffer()->Unlock(p1, n1, p2, n2);
}

TEST_F(SoundOut, FailingLockDropsTheChunkAndLeavesTheLockOnce) {
    CDSoundOut o(&host, 0);
    ASSERT_EQ(o.CreateBuffer(Mono8k(), kChunk), 0);
    o.Buffer()->FailLocks(true);
    EXPECT_FALSE(o.Write(kChunk, Chunk(5).data()));
    EXPECT_EQ(o.WriteOffset(), 0u);
    o.Buffer()->FailLocks(false);
    // Another thread can take the object's lock: it was left.
    bool wrote = false;
    std::thread t([&] { wrote = o.Write(kChunk, Chunk(5).data()); });
    t.join();
    EXPECT_TRUE(wrote);
}

TEST_F(SoundOut, NoDeviceWritesNothingResetSucceeds) {
    CSoundDevice::UseManual(8000, 1, false);
    CDSoundOut o(&host, 0);
    EXPECT_FALSE(o.HasDevice());
    EXPECT_EQ(o.CreateBuffer(Mono8k(), kChunk), -1);
    EXPECT_FALSE(o.Write(kChunk, Chunk(1).data()));
    EXPECT_TRUE(o.Reset());
}

// Remote play: a lap of queued audio is tolerated, but 30 s after the last forced resynchronisation
// the next notification resynchronises a healthy stream.
TEST_F(SoundOut, RemotePlayResynchronisesEveryThirtySeconds) {
    host.remotePlay = true;
    auto o = std::make_unique<CDSoundOut>(&host, 4);
    ASSERT_EQ(o->CreateBuffer(Mono8k(), kChunk), 0);
    ASSERT_TRUE(Eventually([&] { return o->m_bRemotePlay.load() == 1; }));
    {
        CClockOverride manual(ClockMode::Manual);
        ASSERT_TRUE(o->Write(kChunk, Chunk(1).data()));
        // Remote-play start: the ring is cleared, the chunk written at 0, playback from the last slot.
        EXPECT_EQ(PlayPos(*o), 15 * kChunk);
        for (BYTE v : {2, 3, 4}) ASSERT_TRUE(o->Write(kChunk, Chunk(v).data()));
        Pull(80);
        ASSERT_TRUE(Eventually([&] { return o->PlayLaps() == 1; }));
        Pull(80);
        Pull(80);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(o->m_bStartPending.load(), 0);
        CClock::Advance(30001);
        Pull(80);
        EXPECT_TRUE(Eventually([&] { return o->m_bStartPending.load() == 1; }));
    }
    o.reset();
}

TEST_F(SoundOut, DeviceMixesBuffersOfOtherFormatsAndSaturates) {
    CSoundDevice::UseManual(16000, 2);
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    auto make = [&](WORD ch, DWORD rate, int16_t value) {
        WAVEFORMATEX f;
        f.nChannels = ch;
        f.nSamplesPerSec = rate;
        f.nBlockAlign = static_cast<WORD>(2 * ch);
        f.nAvgBytesPerSec = rate * f.nBlockAlign;
        DSBUFFERDESC d;
        d.dwBufferBytes = 16000;
        d.lpwfxFormat = &f;
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        void* p1;
        void* p2;
        DWORD n1, n2;
        EXPECT_EQ(b->Lock(0, 16000, &p1, &n1, &p2, &n2, 0), DS_OK);
        std::fill(static_cast<int16_t*>(p1), static_cast<int16_t*>(p1) + n1 / 2, value);
        b->Unlock(p1, n1, p2, n2);
        b->Play(0, 0, 0);
        return b;
    };
    IDirectSoundBuffer* same = make(2, 16000, 30000);
    IDirectSoundBuffer* other = make(1, 8000, 10000);
    std::vector<int16_t> out(2 * 1000);
    CSoundDevice::Render(out.data(), 1000);
    DWORD p = 0, c = 0;
    same->GetCurrentPosition(&p, &c);
    EXPECT_EQ(p, 4000u);  // 1,000 frames of 4 bytes, no conversion
    other->GetCurrentPosition(&p, &c);
    EXPECT_GE(p, 1000u);  // at least the 500 frames of 8 kHz that 1,000 frames of 16 kHz need
    EXPECT_EQ(out[1900], 32767);
    EXPECT_EQ(out[1901], 32767);
    same->Release();
    other->Release();
    ds->Release();
}

}  // namespace

namespace {

// The left channel of the SDL disk driver's 48 kHz stereo file, from its first sound on.
std::vector<int16_t> DiskDriverLeft(const std::string& file) {
    std::vector<int16_t> left;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return left;
    int16_t buf[4096];
    size_t got;
    while ((got = std::fread(buf, 2, 4096, f)) > 0)
        for (size_t i = 0; i + 1 < got; i += 2)
            if (std::abs(buf[i]) > 0 || !left.empty()) left.push_back(buf[i]);
    std::fclose(f);
    return left;
}

// Headless: SDL's disk driver writes what the device plays to a file, which carries the tone.
TEST(SoundOutSdl, DiskDriverFileCarriesTheTone) {
    const std::string file = ::testing::TempDir() + "/zelkom_disk_audio.raw";
    std::remove(file.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    CSoundDevice::UseSdl();
    {
        audiotest::FakeAudioHost host;
        CDSoundOut o(&host, 0);
        if (!o.HasDevice()) {
            unsetenv("SDL_AUDIODRIVER");
            GTEST_SKIP() << "no SDL disk driver";
        }
        ASSERT_EQ(o.CreateBuffer(Mono8k(), 1600), 0);
        std::vector<int16_t> chunk(800);
        long n = 0;
        // Real-time chunks until the driver has written half a second of the tone: a loaded machine
        // starts the player late, so a fixed count of chunks may play too little.
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(ztest::TimeLimit(20000));
        for (int k = 0;
             k < 12 || (DiskDriverLeft(file).size() <= 28000 && std::chrono::steady_clock::now() < end);
             ++k) {
            for (auto& v : chunk)
                v = static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * 600 * n++ / 8000.0)));
            o.Write(1600, chunk.data());
            Sleep(100);
        }
        o.StopThread();
        o.Close();
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::vector<int16_t> left = DiskDriverLeft(file);
    ASSERT_GT(left.size(), 24000u);
    left.resize(24000);
    // The live output drops and restarts when writer and player drift apart, so the file has gaps:
    // the tone is told by its power against its neighbours'.
    const double tone = audiotest::PowerAt(left, 48000, 600);
    EXPECT_GT(tone, 20 * audiotest::PowerAt(left, 48000, 450));
    EXPECT_GT(tone, 20 * audiotest::PowerAt(left, 48000, 800));
}

}  // namespace
