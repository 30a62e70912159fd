// The client's decode objects against libavcodec: 16 channels of 704 x 480 P6000 H.264 at 30 fps are
// queued, one frame a channel every 1/30 s, on 16 CClientVideoThreads over libH264_P6 (YUV, drawing
// into a tile model that keeps the picture); in the same run the same frames are decoded bare by 16
// threads on the same schedule, one single-threaded libavcodec context each. Then both again without
// the schedule (the producer keeps each queue short). Printed: the processor-time ratios (target
// <= 1.25), pictures shown and dropped.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/BenchRow.h"
#include "client/ClientVideoThread.h"
#include "media/TileScreen.h"
#include "platform/sys/DynLib.h"
#include "records/FrameQueueItem.h"
#include "records/ModelFamily.h"
#include "sim/clips/ClipCache.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Measures what the client's decode path costs in processor time compared with plain libavcodec
// fed the same frames. main gets one clip per channel from the cache, then for the paced and the
// unpaced mode runs RunBare and RunThreads in turn and keeps the cheaper pass of each. RunThreads
// wraps clip frames with Item, queues them on threads that reach the tiles and the decoder library
// through BenchHost, and waits for the frames to be taken before it reads the counters. Usage is
// measured for the whole process, so the two sides must run one after the other, not at once.
constexpr int kChannels = 16, kFps = 30, kRounds = 2;

// The window side the thread draws into: the tile buffers, every call answered cheaply.
class BenchTiles : public IMultiTiles {
public:
    std::vector<std::vector<BYTE>> buffers =
        std::vector<std::vector<BYTE>>(kChannels, std::vector<BYTE>(kClientTileBufferSize));
    void LockTile(int) override {}
    void UnlockTile(int) override {}
    BYTE* GetTileBuffer(int t) const override { return const_cast<BYTE*>(buffers[t].data()); }
    void ClearTileBuffer(int t, std::size_t n) override { std::memset(buffers[t].data(), 0, n); }
    void PrepareYuvSurface(int, int, int) override {}
    void DrawTile(int) override {}
    void StoreRgbPicture(int, int, int, BYTE*) override {}
    void GetDrawMode(BYTE* b) const override { *b = 1; }
    void GetOsdMode(int* m) const override { *m = 0; }
    void GetOsdFont(int* p, int* w, char* f) const override {
        *p = 10;
        *w = 400;
        f[0] = 0;
    }
    SIZE GetTileSize(int) const override { return SIZE{176, 120}; }
    void SetTileTitle(int, int, char*) override {}
    int GetTileFps(int) const override { return kFps; }
    void CountTileFrame(int) override {}
    void SetTileOsdText(int, const char*, const char*, int, int, COLORREF, COLORREF) override {}
    void SetTileAudioIcon(int, int, int, BOOL) override {}
    void SetChannelFull(BYTE) override {}
    void SetTileBuffer(int, BYTE*) override {}
    void Deinterlace(int t, int w, int h, BOOL rgb, int m) override {
        DeinterlacePicture(buffers[t].data(), w, h, rgb != 0, m);
    }
    void SetPlayIconPos(int, int, BOOL) override {}
    void SetWatermarkIconPos(int, int, BOOL) override {}
    void MarkChannelFrame(int) override {}
    void MarkChannelVideo(int) override {}
    void SetStreamFamily(int) override {}
    void SetChannelPicture(int, int, int) override {}
    void SetChannelTime(int, DWORD) override {}
    int GetTileState(int, int) const override { return 1; }
    int GetTileStateRemote(int, int) const override { return 1; }
};

class BenchHost : public IClientVideoHost {
public:
    BenchTiles tiles;
    // Loaded together with the host; it is null if the load fails, which RunThreads checks before
    // it starts any thread.
    HMODULE lib = LoadLibrary(kClientDecoderLibName);
    IMultiTiles* VideoTiles() override { return &tiles; }
    int ViewMode() const override { return 1; }
    void* DecoderProc(const char* name) const override { return lib ? GetProcAddress(lib, name) : nullptr; }
    bool IsCovertChannel(int) const override { return false; }
    DWORD PlayClockTime(int) const override { return 0; }
    void ShowFrameTime(int, DWORD) override {}
    // 1: no deinterlacing, so both sides do the same work.
    int DeinterlaceSetting(int) const override { return 1; }
    void LocalCameraName(int, char* out, std::size_t) const override { out[0] = 0; }
    void RecorderCameraName(int c, char* out, std::size_t n) const override {
        std::snprintf(out, n, "CH%d", c);
    }
    void LoadResString(UINT, char* out, std::size_t n) const override { std::snprintf(out, n, "Live"); }
    int AudioShown(int, bool) const override { return 0; }
    int GetAudioMark(int, int, bool) const override { return 0; }
    void PostDecoderInitError() override { std::printf("the decoder's Init failed\n"); }
};

// Builds one queue item from a clip frame: a zeroed stream header of kClientStreamHeaderSize
// bytes, then the encoded data. dataLength counts both parts, so a frame of 5000 bytes gives 5000
// plus the header size.
FrameBlockPtr Item(const ClipFrame& f, DWORD seq) {
    FrameItemParts parts;
    parts.info.frameKind = f.key ? 1 : 0;
    parts.info.width = 704;
    parts.info.height = 480;
    parts.info.liveSeq = seq;
    std::vector<BYTE> payload(kClientStreamHeaderSize, 0);
    payload.insert(payload.end(), f.data.begin(), f.data.end());
    parts.info.dataLength = DWORD(payload.size());
    return MakeFrameItem(FrameItemLayout::kP6000, parts, payload.data(), payload.size());
}

struct Ours {
    bench::Usage used;
    DWORD shown = 0, dropped = 0;
};

// Takes the frame count from channel 0's clip for all channels, so the other clips must hold at
// least as many frames; RunBare walks each clip to its own end, so the work is equal only when the
// lengths are. Returns zeroed figures if the decoder library did not load.
Ours RunThreads(const std::vector<std::shared_ptr<const CClip>>& clips, bool paced) {
    BenchHost host;
    if (!host.lib) {
        std::printf("libH264_P6.so not found beside the bench\n");
        return {};
    }
    // The items are the producer's (the connection's reassembly): made before the measure.
    const std::size_t frames = clips[0]->frames.size();
    std::vector<FrameBlockPtr> items;
    for (int round = 0; round < kRounds; ++round)
        for (std::size_t i = 0; i < frames; ++i)
            for (int c = 0; c < kChannels; ++c) items.push_back(Item(clips[c]->frames[i], 1));
    std::vector<CClientVideoThread*> threads;
    // Taken after the items are built and before the threads exist, so thread start-up counts
    // while copying the payloads does not.
    const bench::Usage u0 = bench::ProcessUsage();
    for (int c = 0; c < kChannels; ++c) threads.push_back(new CClientVideoThread(&host, c));
    auto next = std::chrono::steady_clock::now();
    std::size_t at = 0;
    for (int round = 0; round < kRounds; ++round)
        for (std::size_t i = 0; i < frames; ++i) {
            // The items were stored by round, then frame, then channel, and this walks them in the
            // same order: in round 0, frame 2 of channel 3 is item 2 * 16 + 3 = 35. The move gives
            // the item away, so each can be queued only once.
            for (int c = 0; c < kChannels; ++c) threads[c]->QueueFrame(std::move(items[at++]));
            // The deadline moves by a fixed 33333 microseconds instead of being reckoned from now,
            // so a late wake-up shortens the next sleep and delays do not add up.
            next += std::chrono::microseconds(1000000 / kFps);
            if (!paced) {
                // Waits until each queue is down to 12, so with one frame added per turn it holds
                // 13 at most.
                for (CClientVideoThread* t : threads)
                    while (t->QueueCount() > 12) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else {
                std::this_thread::sleep_until(next);
            }
        }
    // Queueing is done but the threads may still be behind, and stopping them now could leave
    // frames out of the count. A clip of 60 frames needs 60 * 2 = 120 taken per thread.
    for (CClientVideoThread* t : threads)
        while (t->m_nTaken.load() < frames * kRounds)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Ours r;
    for (CClientVideoThread*& t : threads) {
        r.shown += t->m_nPictures.load();
        r.dropped += t->m_nDropped.load();
        StopClientVideoThread(t, false, 1);
    }
    // This reading follows the stop calls, so the cost of ending the threads is included, as
    // RunBare includes its joins.
    const bench::Usage u1 = bench::ProcessUsage();
    r.used = {u1.cpu - u0.cpu, u1.switches - u0.switches};
    FreeLibrary(host.lib);
    return r;
}

// One thread a channel, each with its own single-threaded context, as the decode objects have them.
double RunBare(const std::vector<std::shared_ptr<const CClip>>& clips, bool paced) {
    const bench::Usage u0 = bench::ProcessUsage();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < kChannels; ++c)
        threads.emplace_back([&clips, c, paced, start] {
            // All threads count from one common start, so a given frame falls due at the same
            // moment on every channel, as in RunThreads, where one producer queues the 16 frames
            // together.
            auto next = start;
            const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
            AVCodecContext* ctx = avcodec_alloc_context3(codec);
            ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
            ctx->thread_count = 1;
            avcodec_open2(ctx, codec, nullptr);
            AVPacket* p = av_packet_alloc();
            AVFrame* f = av_frame_alloc();
            for (int round = 0; round < kRounds; ++round)
                for (const ClipFrame& frame : clips[c]->frames) {
                    // av_new_packet allocates the padding that libavcodec needs past the end of
                    // the data, which the clip's own vector does not promise; hence the copy.
                    av_new_packet(p, int(frame.data.size()));
                    std::memcpy(p->data, frame.data.data(), frame.data.size());
                    avcodec_send_packet(ctx, p);
                    // The decoder keeps its own reference to data it still needs, so the packet
                    // can be released here and filled again for the next frame.
                    av_packet_unref(p);
                    while (avcodec_receive_frame(ctx, f) == 0) av_frame_unref(f);
                    next += std::chrono::microseconds(1000000 / kFps);
                    if (paced) std::this_thread::sleep_until(next);
                }
            av_frame_free(&f);
            av_packet_free(&p);
            avcodec_free_context(&ctx);
        });
    for (auto& t : threads) t.join();
    return bench::ProcessUsage().cpu - u0.cpu;
}

}  // namespace

int main() {
    std::printf("making the clips of 16 channels (cached after the first run) ...\n");
    CClipCache cache;
    std::vector<std::shared_ptr<const CClip>> clips;
    for (int c = 0; c < kChannels; ++c) {
        ClipParams p;
        p.family = MF_P6000;
        p.channel = c;
        p.fps = kFps;
        p.func2Bit2 = true;  // whole pictures
        std::string error;
        auto clip = cache.Get(p, &error);
        if (!clip || clip->frames.empty()) {
            std::printf("no clip: %s\n", error.c_str());
            return 1;
        }
        clips.push_back(clip);
    }
    const std::size_t expected = clips[0]->frames.size() * kRounds * kChannels;
    for (const bool paced : {true, false}) {
        // Twice each, alternating, the better of each kept: the first decoders of a process fault in
        // the heap that later ones reuse.
        Ours ours;
        double bare = 0;
        for (int pass = 0; pass < 2; ++pass) {
            const double b = RunBare(clips, paced);
            const Ours o = RunThreads(clips, paced);
            // Pass 0 has to set the value, since bare starts at 0 and no measured time could be
            // lower.
            if (pass == 0 || b < bare) bare = b;
            // The whole record is replaced, so the shown, dropped and switch figures come from the
            // same pass as the processor time that is kept.
            if (pass == 0 || o.used.cpu < ours.used.cpu) ours = o;
        }
        std::printf(
            "%s: 16 channels 704 x 480: %u of %zu pictures shown, %u dropped; %.2f context switches a "
            "picture\n",
            paced ? "at 30 fps" : "as fast as they go", ours.shown, expected, ours.dropped,
            ours.shown ? double(ours.used.switches) / ours.shown : 0.0);
        std::printf(
            "  processor time: decode objects %.2f s, bare libavcodec %.2f s; ratio %.3f (target <= 1.25)\n",
            ours.used.cpu, bare, bare > 0 ? ours.used.cpu / bare : 0.0);
        bench::Row(
            paced ? "client decode objects over libH264_P6, 16 ch 704x480 YUV at 30 fps, vs bare libavcodec"
                  : "client decode objects over libH264_P6, 16 ch 704x480 YUV unpaced, vs bare libavcodec",
            ours.used.cpu, bare, "processor s", bench::Want::AtMost, 1.25);
    }
    return 0;
}
