// The talk object over a stand-in microphone: buffer to chunk, the 200-chunk limit while sending is
// blocked, a stop with chunks queued, the capture's start rules and the wave format's arithmetic.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "media/AudioMikeThread.h"
#include "media/G726.h"
#include "platform/sys/Clock.h"
#include "support/TestSupport.h"

namespace {

// Runs the talk object and its capture against a scripted microphone and a recording sender, so no
// sound hardware is needed. Samples go from CountingMic through CWaveInDevice to the talk object,
// which encodes them and hands the chunks to SendTalkAudio. Both fakes guard their records with a
// mutex, as tests read them while other threads may write. The capture source is global, so a test
// that replaces it puts SDL back at its end.
struct RecordingSender : ITalkSender {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::vector<BYTE>> sent;
    bool block = false;
    bool SendTalkAudio(const BYTE* data, int size) override {
        std::unique_lock<std::mutex> g(m);
        // While blocked, the calling thread is held here; the wait releases m, so Count and Block
        // can still be called.
        cv.wait(g, [&] { return !block; });
        sent.emplace_back(data, data + size);
        cv.notify_all();
        return true;
    }
    size_t Count() {
        std::lock_guard<std::mutex> g(m);
        return sent.size();
    }
    void Block(bool on) {
        std::lock_guard<std::mutex> g(m);
        block = on;
        cv.notify_all();
    }
};

struct CountingMic {
    std::mutex m;
    std::vector<int16_t> given;
    int buffers = 0, limit;
    explicit CountingMic(int limitBuffers, bool paced = false) : limit(limitBuffers) {
        CWaveInDevice::UseSource(
            [this](int16_t* pcm, int frames, int channels) {
                std::lock_guard<std::mutex> g(m);
                if (buffers == limit) return false;
                ++buffers;
                // Adding given.size() continues the pattern across buffers: sample 0 is -4000,
                // sample 1 is -3963, and the values stay within -4000 to 3999.
                for (int i = 0; i < frames * channels; ++i)
                    pcm[i] = static_cast<int16_t>(((given.size() + i) * 37) % 8000 - 4000);
                given.insert(given.end(), pcm, pcm + frames * channels);
                return true;
            },
            paced);
    }
    ~CountingMic() { CWaveInDevice::UseSdl(); }
};

bool WaitFor(const std::function<bool()>& f, int ms = 5000) {
    return ztest::WaitUntil(f, ms);
}

TEST(WaveFormat, DefaultsAndUpdate) {
    CWaveFormat f;
    EXPECT_EQ(f.m_wfx.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.m_wfx.nChannels, 2);
    EXPECT_EQ(f.m_wfx.nSamplesPerSec, 8000u);
    // Two channels of 2 bytes make 4 bytes a frame, and 8000 frames a second make 32000 bytes.
    EXPECT_EQ(f.m_wfx.nBlockAlign, 4);
    EXPECT_EQ(f.m_wfx.nAvgBytesPerSec, 32000u);
    EXPECT_EQ(f.m_nSamplesPerBuffer, 20);
    f.SetChannels(1);
    EXPECT_EQ(f.m_wfx.nBlockAlign, 2);
    EXPECT_EQ(f.m_wfx.nAvgBytesPerSec, 16000u);
    CWaveBuffer wrapped(nullptr, 100);
    EXPECT_EQ(wrapped.m_nSize, 0);
}

TEST(AudioMike, EachBufferBecomesOneChunkOfOurEncoding) {
    CountingMic mic(3);
    RecordingSender sender;
    auto* t = new CAudioMikeThread(nullptr, &sender);
    ASSERT_TRUE(WaitFor([&] { return sender.Count() == 3; }));
    EXPECT_TRUE(t->IsCapturing());
    // The comparison below reads given and sent without their locks, so the talk object is ended
    // first.
    t->DestroyWindow();
    delete t;
    CG726 enc;
    // 4096 samples at 3 bits are 12288 bits, or 1536 bytes. One encoder runs over all three
    // buffers, so its state carries across chunk borders.
    std::vector<BYTE> want(3 * 1536);
    ASSERT_EQ(mic.given.size(), 3u * 4096);
    enc.Encode(mic.given.data(), 3 * 4096, want.data(), static_cast<int>(want.size()));
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(sender.sent[k].size(), 1536u);
        EXPECT_TRUE(std::equal(sender.sent[k].begin(), sender.sent[k].end(), want.begin() + 1536 * k)) << k;
    }
}

TEST(AudioMike, AtMost200ChunksWhileSendingIsBlockedAndAStopFreesThem) {
    CWaveInDevice::UseNone();
    RecordingSender sender;
    sender.Block(true);
    auto* t = new CAudioMikeThread(nullptr, &sender);
    EXPECT_FALSE(t->IsCapturing());  // no microphone: the send thread runs with an empty list
    // The send thread takes the first chunk and blocks in sending it; 201 more are offered.
    std::vector<int16_t> pcm(4096, 100);
    CWaveBuffer buf(pcm.data(), 8192);
    t->OnSoundData(buf);
    // An empty list shows that the first chunk is with the sender, so it takes none of the 200
    // places.
    ASSERT_TRUE(WaitFor([&] { return t->ChunkCount() == 0; }));
    for (int i = 0; i < 201; ++i) {
        pcm[0] = static_cast<int16_t>(i);
        t->OnSoundData(buf);
    }
    EXPECT_EQ(t->ChunkCount(), 200);
    sender.Block(false);
    // The second send must be a chunk from the list, as the first was already held in the sender.
    ASSERT_TRUE(WaitFor([&] { return sender.Count() >= 2; }));
    t->DestroyWindow();
    EXPECT_EQ(t->ChunkCount(), 0);
    delete t;
    CWaveInDevice::UseSdl();
}

TEST(AudioMike, CaptureStartsOnceAndNeedsADevice) {
    // With a limit of 0 the source refuses its first read, so no buffer gets filled.
    CountingMic mic(0);
    CSoundIn in(nullptr);
    in.SetSamplesPerBuffer(2048);
    EXPECT_TRUE(in.Start(nullptr));
    EXPECT_EQ(in.QueuedBuffers(), CSoundIn::kBuffers);
    EXPECT_FALSE(in.Start(nullptr));
    in.Stop();
    EXPECT_FALSE(in.IsCapturing());
    EXPECT_EQ(in.QueuedBuffers(), 0);
    CWaveInDevice::UseNone();
    CSoundIn none(nullptr);
    EXPECT_FALSE(none.Start(nullptr));
}

}  // namespace
