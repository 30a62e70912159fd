// The e-map live popup's family-4 loop against FFmpeg decoding the same access units bare: a producer
// queues a clip's frames at 30 fps into the popup, whose decode thread decodes and hands them to its
// renderer; then one single-threaded FFmpeg context decodes the same number of the same units.
// Printed per size and draw mode: the processor-time ratio (target <= 1.2 in YUV) and the frames the
// popup dropped (target 0).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "bench/BenchProcess.h"
#include "devices/emap/EMapLiveDlg.h"
#include "media/FfmpegBinding.h"
#include "media/H264HeaderWriter.h"
#include "media/VideoThread.h"
#include "protocol/EMapLive.h"
#include "records/ModelFamily.h"
#include "sim/clips/ClipCache.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace {

using bench::ProcessUsage;
using bench::Usage;

// Items queued per run. A full run shows 239 of them, because the last one waits in the queue for
// a successor.
constexpr int kFrames = 240;  // 8 s at 30 fps

// Stands in for the program around the popup: one link that is always up, and the decode host as
// well, since DecodeHost returns this same object. The popup and its thread hold pointers to it,
// so it has to outlive both; RunPopup declares it before the popup for that reason.
struct EMapBenchOwner : IEMapPopupOwner, IVideoThreadHost {
    CFfmpegBinding ffmpeg;
    CCriticalSection openLock;
    EMapBenchOwner() { ffmpeg.Bind(); }
    int LinkedSlot() const override { return 0; }
    // Every slot gets the same answer, and the generation stays 1, so the link never appears to
    // change during a run.
    bool LinkState(int, EMapLinkState* out) const override {
        *out = EMapLinkState{};
        out->connected = true;
        out->generation = 1;
        out->family = MF_M7000;
        out->liveOn = true;
        return true;
    }
    IVideoThreadHost* DecodeHost() override { return this; }
    bool HasAudioOut() const override { return false; }
    bool HasLinkAudio() const override { return false; }
    bool PushLinkAudio(FrameBlockPtr) override { return false; }
    int ScreenMode() const override { return 1; }
    // Reports the same pair, 1 and MF_M7000, that RunPopup passes to StartDecodeThread.
    bool SlotSource(int, int* g, int* f) const override {
        *g = 1;
        *f = MF_M7000;
        return true;
    }
    int ScreenSource(int) const override { return 1; }
    void LocalPlaySource(int* g, int* f) const override { *g = *f = 0; }
    void SetScreenTileBuffer(int, int, BYTE*) override {}
    const CFfmpegBinding* Ffmpeg() const override { return &ffmpeg; }
    CCriticalSection* FFmpegOpenLock() override { return &openLock; }
    int DeinterlaceSetting() const override { return 1; }
};

// This thread's own processor time.
double ThreadCpu() {
    // This clock advances only while the thread runs, so the producer's sleeps between frames cost
    // nothing here. A reading of 2 s and 500,000,000 ns gives 2.5.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct PopupRun {
    Usage used;               // the popup's loop: the process less the producer (this thread)
    double withProducer = 0;  // the whole process
    std::uint64_t shown = 0;
};

// Builds all the items first, then starts the decode thread, then takes the usage readings, so
// that copying the clip into items is not charged to the popup.
PopupRun RunPopup(const CClip& clip, bool rgb) {
    EMapBenchOwner owner;
    CEMapLiveDlg popup(&owner, nullptr);
    // The popup's flag is true for YUV, hence the negation.
    popup.SetDrawMode(!rgb);
    const int w = clip.params.width, h = clip.params.height;
    char site[kEMapSiteNameSize] = "Bench";
    std::vector<FrameBlockPtr> items;
    for (int i = 0; i < kFrames; ++i) {
        // The clip repeats until kFrames items exist: with a clip of 100 frames, item 239 takes
        // frame 39. The clip must not be empty, which main checks.
        const ClipFrame& f = clip.frames[std::size_t(i) % clip.frames.size()];
        FrameItemParts parts;
        parts.info.frameKind = f.key ? 0 : 1;
        parts.info.width = WORD(w);
        parts.info.height = WORD(h);
        parts.info.size20 = DWORD(f.data.size());
        parts.info.liveSeq = 1;
        items.push_back(MakeEMapFrameItem(FrameItemLayout::kMain, parts, site, f.data.data(), f.data.size()));
    }
    popup.StartDecodeThread(0, 0, 1, MF_M7000);
    const Usage u0 = ProcessUsage();
    const double producer0 = ThreadCpu();
    // Frame times are steps from one starting point, not from each wake-up, so a late wake-up does
    // not push back the later frames. The step is 33,333 microseconds after integer division.
    auto next = std::chrono::steady_clock::now();
    for (FrameBlockPtr& item : items) {
        EMapFrameQueue& q = popup.FrameQueue();
        {
            // The lock covers the append alone and is released before the event is set, so the
            // woken decode thread does not run straight into a held lock.
            CCsGuard lock(q.m_csQueue);
            q.m_pQueue->AddTail(std::move(item));
        }
        q.m_hEvent.SetEvent();
        next += std::chrono::microseconds(1000000 / 30);
        std::this_thread::sleep_until(next);
    }
    // The last item stays queued until a successor comes: the count is taken after the next frame time.
    std::this_thread::sleep_until(next + std::chrono::milliseconds(100));
    // Read after the last wait, so the decoding of the final frames falls inside the measured
    // span; the wait itself uses almost no processor time.
    const Usage u1 = ProcessUsage();
    const double producer = ThreadCpu() - producer0;
    PopupRun out;
    // Read while the decode thread is still running, so nothing that stopping it does can alter
    // the count.
    out.shown = popup.m_nShown.load();
    popup.StopDecodeThread();
    // The producer stands for the receive thread, which is not the popup's: its share is left out.
    out.withProducer = u1.cpu - u0.cpu;
    // Only the processor time has the producer's share taken out. The context switches are those
    // of the whole process, this thread included.
    out.used = {out.withProducer - producer, u1.switches - u0.switches};
    return out;
}

// The reference: prepares every unit and the decoder before the first usage reading, so that the
// difference holds decoding and, for RGB, colour conversion.
Usage RunBare(const CClip& clip, int frames, bool rgb) {
    const int w = clip.params.width, h = clip.params.height;
    std::vector<std::vector<uint8_t>> units;
    for (const ClipFrame& f : clip.frames) {
        std::vector<uint8_t> b;
        // A decoder needs the stream's parameter sets before its first picture, so each key frame
        // gets headers built from the clip's size in front of its data.
        if (f.key) {
            CH264HeaderWriter hw;
            uint8_t ps[32];
            int n = 0;
            hw.Build(w, h, ps, &n);
            b.assign(ps, ps + n);
        }
        b.insert(b.end(), f.data.begin(), f.data.end());
        // FFmpeg may read past the end of a packet and requires this padding; resize fills it with
        // zeros.
        b.resize(b.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        units.push_back(std::move(b));
    }
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    // One thread and low delay keep the decoder from holding pictures back for threading or
    // reordering, so one receive after each send is enough.
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(c, codec, nullptr);
    AVFrame* fr = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    std::vector<uint8_t> rgbOut(std::size_t(w) * h * 3);
    SwsContext* sws = rgb ? sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGR24, SWS_BICUBIC,
                                           nullptr, nullptr, nullptr)
                          : nullptr;
    const Usage u0 = ProcessUsage();
    for (int i = 0; i < frames; ++i) {
        const auto& b = units[std::size_t(i) % units.size()];
        p->data = const_cast<uint8_t*>(b.data());
        // The padding is allocated but not part of the data, so it is left out of the size.
        p->size = int(b.size() - AV_INPUT_BUFFER_PADDING_SIZE);
        avcodec_send_packet(c, p);
        if (avcodec_receive_frame(c, fr) == 0 && sws) {
            uint8_t* dst[4] = {rgbOut.data(), nullptr, nullptr, nullptr};
            // Three bytes per pixel in a single plane: a 704-pixel row takes 2,112 bytes.
            int stride[4] = {w * 3, 0, 0, 0};
            sws_scale(sws, fr->data, fr->linesize, 0, h, dst, stride);
        }
    }
    const Usage u1 = ProcessUsage();
    if (sws) sws_freeContext(sws);
    av_packet_free(&p);
    av_frame_free(&fr);
    avcodec_free_context(&c);
    return {u1.cpu - u0.cpu, u1.switches - u0.switches};
}

}  // namespace

int main() {
    CClipCache cache;
    for (const auto& size : {std::pair<int, int>{704, 480}, std::pair<int, int>{1920, 1088}}) {
        ClipParams cp;
        cp.family = MF_M7000;
        cp.channel = 0;
        cp.width = size.first;
        cp.height = size.second;
        auto clip = cache.Get(cp);
        // An empty clip would make the frame index a remainder by zero in both runs.
        if (!clip || clip->frames.empty()) {
            std::printf("no clip for %d x %d\n", size.first, size.second);
            return 1;
        }
        for (bool rgb : {false, true}) {
            const PopupRun run = RunPopup(*clip, rgb);
            // Decodes only as many frames as the popup showed, so dropped frames do not make the
            // popup look cheaper.
            const Usage bare = RunBare(*clip, int(run.shown), rgb);
            // A ratio of 0 means that the bare run had no measurable time, not that the popup was
            // free.
            const double ratio = bare.cpu > 0 ? run.used.cpu / bare.cpu : 0;
            // One item stays queued by design; every other frame not shown was dropped.
            const long long dropped = (kFrames - 1) - static_cast<long long>(run.shown);
            std::printf(
                "%s %d x %d: %llu of %d frames shown, %lld dropped (target 0); processor time popup "
                "%.3f s (%.3f s with the producer), bare FFmpeg %.3f s%s: ratio %.3f%s\n",
                rgb ? "RGB" : "YUV", size.first, size.second, static_cast<unsigned long long>(run.shown),
                kFrames, dropped, run.used.cpu, run.withProducer, bare.cpu, rgb ? " with libswscale" : "",
                ratio, rgb ? "" : " (target <= 1.2)");
            std::fflush(stdout);
        }
    }
    return 0;
}
