// Fakes and helpers of the audio tests: a main window that names the stream's source, and a tap that
// collects the chunks the audio objects give their outputs.
#pragma once

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "media/AudioListenThread.h"
#include "media/DSoundOut.h"
#include "media/VideoThread.h"

namespace audiotest {

struct FakeAudioHost : IVideoThreadHost, IAudioHost {
    int screenMode = 1;
    int generation = 1, family = 1;
    bool slotHasConnection = true;
    int screenSource = 1;
    int localGeneration = 1, localFamily = 1;
    std::atomic<bool> remotePlay{false};
    // Stands for the slot table's lock, which the program's lookups take (re-entrant, as it is).
    mutable std::recursive_mutex slotLock;

    bool emapOpen = false;
    int ScreenMode() const override { return screenMode; }
    bool EMapOpen() const override { return emapOpen; }
    bool SlotSource(int, int* g, int* f) const override {
        std::lock_guard<std::recursive_mutex> hold(slotLock);
        if (!slotHasConnection) return false;
        *g = generation;
        *f = family;
        return true;
    }
    int ScreenSource(int) const override { return screenSource; }
    void LocalPlaySource(int* g, int* f) const override {
        *g = localGeneration;
        *f = localFamily;
    }
    void SetScreenTileBuffer(int, int, BYTE*) override {}
    bool SlotRemotePlayOn(int) const override { return remotePlay; }
};

// Every chunk of every audio object, in order, while it exists.
class ChunkTap {
public:
    ChunkTap() {
        CAudioListenThread::SetChunkTap([this](int slot, const BYTE* pcm, int bytes) {
            std::lock_guard<std::mutex> g(m);
            auto& v = chunks[slot];
            v.emplace_back(reinterpret_cast<const int16_t*>(pcm),
                           reinterpret_cast<const int16_t*>(pcm) + bytes / 2);
            cv.notify_all();
        });
    }
    ~ChunkTap() { CAudioListenThread::SetChunkTap(nullptr); }

    // The first `n` chunks of `slot`, waiting up to `ms` of real time; fewer when they did not come.
    std::vector<std::vector<int16_t>> Wait(int slot, size_t n, int ms = 5000) {
        std::unique_lock<std::mutex> g(m);
        cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return chunks[slot].size() >= n; });
        return chunks[slot];
    }
    size_t Count(int slot) {
        std::lock_guard<std::mutex> g(m);
        return chunks[slot].size();
    }

private:
    std::mutex m;
    std::condition_variable cv;
    std::map<int, std::vector<std::vector<int16_t>>> chunks;
};

inline FrameBlockPtr Packet(const std::vector<uint8_t>& bytes) {
    return CFrameBlock::Copy(bytes.data(), bytes.size());
}

// The dominant frequency of a stretch of samples by counting rising zero crossings.
inline double ToneHz(const std::vector<int16_t>& pcm, int rate, int stride = 1) {
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = stride; i < pcm.size(); i += stride)
        if (pcm[i - stride] < 0 && pcm[i] >= 0) {
            if (!crossings) first = i;
            last = i;
            ++crossings;
        }
    if (crossings < 2) return 0;
    return (crossings - 1) * double(rate) * stride / double(last - first);
}

// The same where the stream has gaps of silence (an output that resynchronised): rising crossings
// per sample that is not silent.
inline double ToneHzIgnoringSilence(const std::vector<int16_t>& pcm, int rate) {
    int crossings = 0;
    size_t sounding = 0;
    for (size_t i = 1; i < pcm.size(); ++i) {
        if (pcm[i] == 0 && pcm[i - 1] == 0) continue;
        ++sounding;
        if (pcm[i - 1] < 0 && pcm[i] >= 0) ++crossings;
    }
    return sounding ? crossings * double(rate) / double(sounding) : 0;
}

// Power of one frequency in the samples (Goertzel), to tell the tone from its neighbours where gaps
// and restarts make counting crossings unreliable.
inline double PowerAt(const std::vector<int16_t>& pcm, int rate, double hz) {
    const double w = 2 * M_PI * hz / rate, k = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int16_t v : pcm) {
        const double s0 = v + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

}  // namespace audiotest
