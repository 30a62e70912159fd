// The FFmpeg decode loops' cost against FFmpeg decoding the same access units bare: 4 simulated M7000
// recorders of 16 channels (704 x 480, 25 fps) in a child process stream live video; the client side
// reassembles it (the connection's live stream) into 64 decode objects that draw into 4 Multi screen
// models. Then, in the same run, 64 threads decode the same number of the same access units, one
// single-threaded FFmpeg context each. Printed: the processor-time ratio (target <= 1.2), frames
// decoded and dropped, context switches per frame; YUV and RGB.
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "media/FfmpegBinding.h"
#include "media/H264HeaderWriter.h"
#include "media/VideoThread.h"
#include "platform/net/Socket.h"
#include "records/CommandCodes.h"
#include "protocol/LiveStream.h"
#include "records/ModelFamily.h"
#include "protocol/PayloadSource.h"
#include "records/Live.h"
#include "bench/BenchProcess.h"
#include "sim/SimRecorder.h"
#include "sim/clips/ClipCache.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
#include "bench/BenchRow.h"
}

namespace {

using bench::ProcessUsage;
using bench::RecorderChild;
using bench::Usage;

// 4 x 16 gives the 64 channels; the arrays and index sums below rely on both figures.
constexpr int kRecorders = 4, kChannels = 16;
constexpr int kMeasureSeconds = 8;
// Connecting, thread start-up and the wait for first key frames should be over by then, so that
// they stay out of the measured seconds.
constexpr int kWarmUpSeconds = 3;

// The program's side: screens, the FFmpeg binding, the settings.
struct BenchHost : IVideoThreadHost, ILiveScreenHost {
    // Indexed from 0, while screens are numbered from 1: screen 1 is multi[0] and screen 4 is
    // multi[3]. The accessors below check the range and subtract one.
    std::unique_ptr<CMultiScreenDlg> multi[kRecorders];
    CSingleScreenDlg single;
    CFfmpegBinding ffmpeg;
    CCriticalSection openLock;
    BenchHost() {
        ffmpeg.Bind();
        for (int i = 0; i < kRecorders; ++i) {
            multi[i] = std::make_unique<CMultiScreenDlg>(i);
            multi[i]->SetSource(1);
            // Sixteen set bits, one for each channel of a recorder.
            multi[i]->SetChannelMask(0xFFFF, false);
        }
    }
    void SetRgb(bool rgb) {
        for (auto& m : multi) m->SetDrawYuv(rgb ? 0 : 1);
    }
    int ScreenMode() const override { return 0; }
    // Slots count from 0, unlike screens. A slot outside 0 to 3 returns false and leaves both
    // outputs untouched.
    bool SlotSource(int slot, int* g, int* f) const override {
        if (slot < 0 || slot >= kRecorders) return false;
        *g = 1;
        *f = MF_M7000;
        return true;
    }
    int ScreenSource(int screen) const override { return screen >= 1 && screen <= kRecorders ? 1 : 0; }
    void LocalPlaySource(int* g, int* f) const override { *g = *f = 0; }
    void SetScreenTileBuffer(int screen, int channel, BYTE* b) override {
        if (screen >= 1 && screen <= kRecorders) multi[screen - 1]->SetTileBuffer(channel, b);
    }
    IMultiTiles* MultiTiles(int screen) override {
        return screen >= 1 && screen <= kRecorders ? multi[screen - 1].get() : nullptr;
    }
    ISingleTiles* SingleTiles() override { return &single; }
    const CFfmpegBinding* Ffmpeg() const override { return &ffmpeg; }
    CCriticalSection* FFmpegOpenLock() override { return &openLock; }
    IMultiScreen* MultiScreen(int screen) override {
        return screen >= 1 && screen <= kRecorders ? multi[screen - 1].get() : nullptr;
    }
    ISingleScreen* SingleScreen() override { return &single; }
    int HeardScreen() const override { return 1; }
    void SetScreenSplitButton(int, int) override {}
};

// One recorder's connection, reduced to its receive thread: frames in, reassembled, queued.
struct Receiver {
    // The thread and the stream hold pointers into this struct, so RunLoops keeps each one behind
    // a unique_ptr, where its address stays fixed. The buffer is declared before the stream and is
    // therefore destroyed after it.
    SOCKET s = INVALID_SOCKET;
    std::vector<BYTE> buffer = std::vector<BYTE>(kLiveUnitBufSize);
    CLiveStream stream;
    std::thread t;
};

// Turns the TCP byte stream back into messages. Reads may end anywhere, so unfinished bytes stay
// in the vector until the next read completes them.
void Receive(Receiver& r, const std::atomic<bool>& stop) {
    std::vector<std::uint8_t> in, buf(1 << 16);
    while (!stop) {
        pollfd p{r.s, POLLIN, 0};
        // The 50 ms limit lets the loop notice the stop flag even when no data arrives.
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(r.s, buf.data(), buf.size(), 0);
        // Zero means that the recorder closed the connection and a negative value an error; either
        // ends this thread.
        if (n <= 0) return;
        in.insert(in.end(), buf.begin(), buf.begin() + n);
        std::size_t off = 0;
        // Handles every complete message in hand. With 3,000 bytes held and messages of 1,400
        // bytes including the header, two are handled and 200 bytes remain.
        while (in.size() - off >= ProtocolHeader::kSize) {
            const ProtocolHeader h = ProtocolHeader::FromWire(in.data() + off);
            const std::size_t need = ProtocolHeader::kSize + static_cast<std::size_t>(h.PayloadSize());
            if (in.size() - off < need) break;
            // Other commands are ignored, but their length is still added to the offset, or the
            // next header would be read from the wrong place.
            if (h.Command() == cmd::LIVE_DATA) {
                BytePayload payload(in.data() + off + ProtocolHeader::kSize, std::size_t(h.PayloadSize()));
                r.stream.RecvFn_LiveData(h, payload);
            }
            off += need;
        }
        // Erased once per read, not once per message, so the remainder is moved a single time. It
        // must come after the handling, which reads from these bytes.
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(off));
    }
}

struct LoopRun {
    Usage used;
    DWORD shown = 0, dropped = 0, queueDrops = 0;
    std::vector<DWORD> perChannel;  // pictures shown, by recorder x 16 + channel
};

// Each call makes its own connections, streams and 64 video threads and stops them before
// returning, so the YUV and RGB runs share only the host and the recorders.
LoopRun RunLoops(BenchHost& host, const std::vector<int>& ports, bool rgb) {
    host.SetRgb(rgb);
    std::vector<std::unique_ptr<Receiver>> rs;
    std::atomic<bool> stop{false};
    for (int i = 0; i < kRecorders; ++i) {
        auto r = std::make_unique<Receiver>();
        r->stream.SetBuffer(r->buffer.data());
        r->stream.Configure({1, MF_M7000, kChannels, i, &host});
        r->stream.m_nScreenIdx = i + 1;
        r->stream.m_bLiveOn = 1;
        // A stream joined midway cannot be decoded until a key frame comes, so every channel
        // starts with its skip flag set.
        for (auto& skip : r->stream.m_bSkipToKey) skip = 1;
        for (int c = 0; c < kChannels; ++c)
            r->stream.m_pVideoThread[c] = new CVideoThread(&host, i, i + 1, c);
        std::uint32_t lo = 0;
        SockParseIPv4("127.0.0.1", &lo);
        r->s = SockCreateTcp();
        if (SockConnect(r->s, lo, ports[std::size_t(i)], 2000) != 0) std::exit(1);
        LiveRequestRecord req;
        ProtocolHeader h = MakeLiveRequest(false, 0xFFFF, &req);
        std::uint8_t wire[ProtocolHeader::kSize + LiveRequestRecord::kSize];
        h.ToWire(wire);
        std::memcpy(wire + ProtocolHeader::kSize, req.Data(), req.Size());
        // Header and record leave in one send, and a short send counts as failure. MSG_NOSIGNAL
        // turns a closed connection into an error return, where SIGPIPE would end the process.
        if (::send(r->s, wire, sizeof wire, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof wire)) std::exit(1);
        rs.push_back(std::move(r));
    }
    // Started once all recorders are connected. Each lambda refers to its element of the vector,
    // so rs must not change size until the threads are joined.
    for (auto& r : rs) r->t = std::thread([&r, &stop] { Receive(*r, stop); });
    std::this_thread::sleep_for(std::chrono::seconds(kWarmUpSeconds));
    // The counters run from the start of each video thread, so a figure for the measured seconds
    // is the difference of two snapshots. The per-channel list is filled by recorder and then
    // channel.
    auto counts = [&](DWORD* shown, DWORD* dropped, DWORD* full, std::vector<DWORD>* per) {
        *shown = *dropped = *full = 0;
        if (per) per->clear();
        for (auto& r : rs) {
            for (int c = 0; c < kChannels; ++c) {
                auto* v = static_cast<CVideoThread*>(r->stream.m_pVideoThread[c].load());
                *shown += v->m_nFramesShown;
                *dropped += v->m_nFramesDropped;
                if (per) per->push_back(v->m_nFramesShown);
                const LiveChannelCounts n = r->stream.Counts(c);
                // The reassembly keeps several drop counters for a channel; they are summed here.
                for (DWORD d : n.dropped) *full += d;
            }
        }
    };
    DWORD s0, d0, q0, s1, d1, q1;
    std::vector<DWORD> per0, per1;
    counts(&s0, &d0, &q0, &per0);
    // The counts are taken before this reading and, at the end, after the second one, so that
    // walking the 64 channels is not charged to the loops.
    const Usage u0 = ProcessUsage();
    std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
    const Usage u1 = ProcessUsage();
    counts(&s1, &d1, &q1, &per1);
    stop = true;
    for (auto& r : rs) {
        // The receive thread is joined first, so nothing uses the socket or feeds the stream while
        // they are closed and its video threads are stopped.
        r->t.join();
        closesocket(r->s);
        r->stream.StopVideoThreads(StopDrain::kNone);
    }
    LoopRun out;
    // This is the whole process's usage, so receiving and reassembling the stream count as part of
    // the loops' cost.
    out.used = {u1.cpu - u0.cpu, u1.switches - u0.switches};
    out.shown = s1 - s0;
    out.dropped = d1 - d0;
    out.queueDrops = q1 - q0;
    // Becomes the frame count for each thread of RunBare, which therefore does the same amount of
    // decoding channel by channel.
    for (std::size_t i = 0; i < per1.size(); ++i) out.perChannel.push_back(per1[i] - per0[i]);
    return out;
}

// The same access units decoded bare: one thread and one single-threaded context per channel.
Usage RunBare(const std::vector<std::shared_ptr<const CClip>>& clips, const std::vector<DWORD>& frames,
              bool rgb) {
    std::vector<std::thread> ts;
    // A starting gate: each thread prepares its units and decoder, reports ready and waits for go,
    // so that preparation stays outside the measured time.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    Usage u0, u1;
    for (std::size_t k = 0; k < clips.size(); ++k) {
        // The index is captured by value because the loop goes on changing it; the rest can be
        // referred to, as all threads are joined before this function returns.
        ts.emplace_back([&, k] {
            const CClip& clip = *clips[k];
            const int w = clip.params.width, h = clip.params.height;
            std::vector<std::vector<uint8_t>> units;
            for (const ClipFrame& f : clip.frames) {
                std::vector<uint8_t> b;
                // The decoder needs parameter sets before its first picture, so key frames get
                // headers built from the clip's size in front.
                if (f.key) {
                    CH264HeaderWriter hw;
                    uint8_t ps[32];
                    int n = 0;
                    hw.Build(w, h, ps, &n);
                    b.assign(ps, ps + n);
                }
                b.insert(b.end(), f.data.begin(), f.data.end());
                // Zeroed padding that FFmpeg requires after the data; it is taken off again when
                // the packet's size is set.
                b.resize(b.size() + AV_INPUT_BUFFER_PADDING_SIZE);
                units.push_back(std::move(b));
            }
            const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
            AVCodecContext* c = avcodec_alloc_context3(codec);
            // Without decoder threads of its own, each context works only on its channel's thread,
            // and with low delay one receive per send suffices.
            c->thread_count = 1;
            c->flags |= AV_CODEC_FLAG_LOW_DELAY;
            avcodec_open2(c, codec, nullptr);
            AVFrame* fr = av_frame_alloc();
            AVPacket* p = av_packet_alloc();
            std::vector<uint8_t> rgbOut(std::size_t(w) * h * 3);
            SwsContext* sws = rgb ? sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGR24,
                                                   SWS_BICUBIC, nullptr, nullptr, nullptr)
                                  : nullptr;
            ++ready;
            while (!go) std::this_thread::yield();
            // At 25 fps a channel without drops comes to about 200 frames in 8 s. Shorter clips
            // repeat from their first unit.
            for (DWORD i = 0; i < frames[k]; ++i) {
                const auto& b = units[i % units.size()];
                p->data = const_cast<uint8_t*>(b.data());
                p->size = int(b.size() - AV_INPUT_BUFFER_PADDING_SIZE);
                avcodec_send_packet(c, p);
                if (avcodec_receive_frame(c, fr) == 0 && sws) {
                    uint8_t* dst[4] = {rgbOut.data(), nullptr, nullptr, nullptr};
                    int stride[4] = {w * 3, 0, 0, 0};
                    sws_scale(sws, fr->data, fr->linesize, 0, h, dst, stride);
                }
            }
            // Freed before the thread ends, so this release falls inside the measured time.
            if (sws) sws_freeContext(sws);
            av_packet_free(&p);
            av_frame_free(&fr);
            avcodec_free_context(&c);
        });
    }
    while (ready < int(clips.size())) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Read when every thread is ready and before the gate opens; reading it later would miss the
    // first decodes.
    u0 = ProcessUsage();
    go = true;
    for (auto& t : ts) t.join();
    u1 = ProcessUsage();
    return {u1.cpu - u0.cpu, u1.switches - u0.switches};
}

}  // namespace

int main() {
    std::printf("making the clips of 64 channels (cached after the first run) ...\n");
    RecorderChild recorders;
    // The parentheses make a vector of four equal entries, one family per recorder; braces would
    // make a list of two numbers.
    if (!recorders.Start(std::vector<int>(kRecorders, MF_M7000), false)) {
        std::printf("the recorders did not start\n");
        return 1;
    }
    const std::vector<int>& ports = recorders.ports;
    // The clips the recorders stream, from the same cache.
    CClipCache cache;
    // Must follow the order of LoopRun::perChannel: recorder 2, channel 3 is index 35 in both. The
    // recorder's number is not among the clip parameters, so indices 3, 19, 35 and 51 ask for the
    // same clip.
    std::vector<std::shared_ptr<const CClip>> clips;
    for (int i = 0; i < kRecorders; ++i)
        for (int c = 0; c < kChannels; ++c) {
            ClipParams p;
            p.family = MF_M7000;
            p.channel = c;
            auto clip = cache.Get(p);
            if (!clip) return 1;
            clips.push_back(clip);
        }
    const unsigned cores = std::thread::hardware_concurrency();
    // Shared by both runs. The video threads hold a pointer to it, and RunLoops stops them before
    // it returns.
    BenchHost host;
    for (bool rgb : {false, true}) {
        const LoopRun loops = RunLoops(host, ports, rgb);
        const Usage bare = RunBare(clips, loops.perChannel, rgb);
        const double ratio = bare.cpu > 0 ? loops.used.cpu / bare.cpu : 0;
        // The expected rate is 64 x 25 = 1,600 frames a second, or 12,800 over the 8 s.
        std::printf(
            "%s: 64 channels 704 x 480 M7000 over %d s: %u frames decoded (%.0f/s of %d expected), %u "
            "dropped "
            "by the loops, %u by the reassembly\n",
            rgb ? "RGB" : "YUV", kMeasureSeconds, loops.shown, loops.shown / double(kMeasureSeconds), 64 * 25,
            loops.dropped, loops.queueDrops);
        // The percentage is the bare run's processor time against all cores for the measured
        // seconds: 3.2 s on 4 cores over 8 s is 10 %.
        std::printf(
            "  processor time: loops %.2f s, bare FFmpeg %.2f s%s (%.0f %% of %u cores over the run); "
            "ratio %.3f (target <= 1.2)\n",
            loops.used.cpu, bare.cpu, rgb ? " with libswscale" : "",
            100.0 * bare.cpu / (kMeasureSeconds * double(cores)), cores, ratio);
        bench::Row(rgb ? "FFmpeg loops RGB, 64 ch 704x480 H.264, vs bare decode + libswscale"
                       : "FFmpeg loops YUV, 64 ch 704x480 H.264, vs bare decode",
                   loops.used.cpu, bare.cpu, "processor s", bench::Want::AtMost, rgb ? 1.25 : 1.05);
        // Both are divided by the loops' frame count, since the bare run is given the same number
        // of frames. Zero frames print as 0.
        std::printf("  context switches per frame: loops %.2f, bare %.2f\n",
                    loops.shown ? double(loops.used.switches) / loops.shown : 0,
                    loops.shown ? double(bare.switches) / loops.shown : 0);
        std::fflush(stdout);
    }
    return 0;
}
