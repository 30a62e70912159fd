// The tile renderer's cost against decoding: 64 channels of 704 x 480 H.264 (the simulator's M7000
// clips, 25 fps) into one 1920 x 1080 view of 8 x 8 tiles of 240 x 135. Part one, on one thread: each
// picture is decoded by libavcodec (single-threaded) and then handed to the renderer (upload or, once
// the tile was painted, scaling straight from the buffer; in RGB drawing after the loop's conversion
// and the bottom-up store) and painted into its tile with the OSD; the processor time of the drawing
// over that of the decoding is the ratio (target <= 0.30 in YUV drawing). Part two, in a real window: four
// feeder threads hand decoded pictures to the renderer at 25 fps a channel and invalidate their tiles; the
// GUI thread paints. Printed: the time from a picture's hand-over to its tile being painted (p50, p99; target
// under 40 ms), pictures superseded before they were painted, and the processor time of the run.
// Parts three and four do the same through the Single screen window, full screen on 1920 x 1080 in split
// 64, fed by 64 pairs of four 16-channel streams (slots 0-3) the way the decode loops feed it: AssignTile
// and FindTile per picture (their cost printed as well), the tile's lock, SetTileInfo, SetTileBuffer,
// DrawTile; its own painting with the OSD.
#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "live/SingleScreenDlg.h"
#include "live/TileRender.h"
#include "media/H264HeaderWriter.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"
#include "records/ModelFamily.h"
#include "sim/clips/ClipCache.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
#include "bench/BenchRow.h"
}

namespace {

constexpr int kChannels = 64, kColumns = 8, kTileW = 240, kTileH = 135;
constexpr int kW = 704, kH = 480, kStride = kW + 32;
constexpr int kFeedSeconds = 8;

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ProcessCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

CRect TileRect(int slot) {
    const int x = (slot % kColumns) * kTileW, y = (slot / kColumns) * kTileH;
    return CRect(x, y, x + kTileW, y + kTileH);
}

// One channel's access units with parameter sets ahead of key frames, as the loops hand them over.
std::vector<std::vector<uint8_t>> Units(const CClip& clip) {
    std::vector<std::vector<uint8_t>> units;
    for (const ClipFrame& f : clip.frames) {
        std::vector<uint8_t> b;
        if (f.key) {
            CH264HeaderWriter hw;
            uint8_t ps[32];
            int n = 0;
            hw.Build(clip.params.width, clip.params.height, ps, &n);
            b.assign(ps, ps + n);
        }
        b.insert(b.end(), f.data.begin(), f.data.end());
        b.resize(b.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        units.push_back(std::move(b));
    }
    return units;
}

struct Decoder {
    AVCodecContext* c = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    Decoder() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        c = avcodec_alloc_context3(codec);
        c->thread_count = 1;
        c->flags |= AV_CODEC_FLAG_LOW_DELAY;
        avcodec_open2(c, codec, nullptr);
    }
    ~Decoder() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&c);
    }
    bool Decode(const std::vector<uint8_t>& unit) {
        packet->data = const_cast<uint8_t*>(unit.data());
        packet->size = int(unit.size() - AV_INPUT_BUFFER_PADDING_SIZE);
        avcodec_send_packet(c, packet);
        return avcodec_receive_frame(c, frame) == 0 && frame->width == kW && frame->height == kH;
    }
};

// The decoded planes into a tile buffer with the loops' 32 bytes of row padding.
void CopyPlanes(const AVFrame* f, BYTE* b) {
    auto plane = [](BYTE* d, int dp, const uint8_t* s, int sp, int bytes, int rows) {
        for (int y = 0; y < rows; ++y) std::memcpy(d + std::size_t(y) * dp, s + std::size_t(y) * sp, bytes);
    };
    plane(b, kStride, f->data[0], f->linesize[0], kW, kH);
    plane(b + kStride * kH, kStride / 2, f->data[1], f->linesize[1], kW / 2, kH / 2);
    plane(b + kStride * kH * 5 / 4, kStride / 2, f->data[2], f->linesize[2], kW / 2, kH / 2);
}

void SetTexts(CTileRenderer& r, int slot) {
    char name[64], rate[32];
    std::snprintf(name, sizeof name, "CH%d Camera %d %dx%d", slot % 16 + 1, slot + 1, kW, kH);
    std::snprintf(rate, sizeof rate, "LIVE  %02d", 25);
    r.SetOsdText(slot, name, rate, int(std::strlen(name)), int(std::strlen(rate)), 0x00FF00, 0xFFFF00);
    r.SetAudioIcon(slot, slot == 0 ? 0 : 1, 157);
}

TileFacts Facts() {
    TileFacts f;
    f.family = MF_M7000;
    f.deinterlace = 1;
    return f;
}

TileOverlay Overlay() {
    TileOverlay o;
    o.osdMode = 0;
    o.sound = true;
    return o;
}

// Part one: decode and draw each picture on this thread, timing the two apart.
void RunRatio(const std::vector<std::vector<std::vector<uint8_t>>>& units, bool rgb) {
    CTileRenderer r(kChannels);
    r.SetDrawYuv(!rgb);
    CBitmap view;
    view.CreateCompatibleBitmap(nullptr, 1920, 1080);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&view);
    const TileFacts facts = Facts();
    const TileOverlay overlay = Overlay();
    const std::size_t capacity = TileBufferCapacity(MF_M7000);
    std::vector<BYTE> buffer(capacity), scratch(std::size_t(kW) * kH * 3), rgbPicture(scratch.size());
    SwsContext* sws = rgb ? sws_getContext(kW, kH, AV_PIX_FMT_YUV420P, kW, kH, AV_PIX_FMT_BGR24, SWS_BICUBIC,
                                           nullptr, nullptr, nullptr)
                          : nullptr;
    double decode = 0, convert = 0, draw = 0, upload = 0, picture = 0, osd = 0;
    TileOverlay bare;
    bare.osdMode = 2;
    int pictures = 0;
    for (int slot = 0; slot < kChannels; ++slot) {
        SetTexts(r, slot);
        Decoder d;
        if (!rgb) r.PrepareYuvSurface(slot, kStride, kH);
        for (const auto& unit : units[slot % units.size()]) {
            double t0 = ThreadCpu();
            const bool got = d.Decode(unit);
            double t1 = ThreadCpu();
            decode += t1 - t0;
            if (!got) continue;
            if (rgb) {
                // What the RGB loops add: the decoder's conversion to BGR24.
                uint8_t* dst[4] = {rgbPicture.data(), nullptr, nullptr, nullptr};
                int pitch[4] = {kW * 3, 0, 0, 0};
                t0 = ThreadCpu();
                sws_scale(sws, d.frame->data, d.frame->linesize, 0, kH, dst, pitch);
                std::memcpy(buffer.data(), rgbPicture.data(), rgbPicture.size());
                convert += ThreadCpu() - t0;
            } else {
                CopyPlanes(d.frame, buffer.data());
            }
            t0 = ThreadCpu();
            if (rgb) StoreRgbPicture(buffer.data(), capacity, kW, kH, scratch.data(), scratch.size(), facts);
            r.Lock(slot);
            r.DrawTile(slot, buffer.data(), capacity, rgb ? kW : kStride, kH, facts, true);
            r.Unlock(slot);
            t1 = ThreadCpu();
            r.PaintTile(&dc, TileRect(slot), slot, facts, bare);
            const double t2 = ThreadCpu();
            r.Osd().DrawOverlays(&dc, TileRect(slot), r.Texts(slot), overlay);
            const double t3 = ThreadCpu();
            upload += t1 - t0, picture += t2 - t1, osd += t3 - t2;
            draw += t3 - t0;
            ++pictures;
        }
    }
    if (sws) sws_freeContext(sws);
    std::printf("%s: %d pictures of 704 x 480 into 240 x 135 tiles with OSD\n", rgb ? "RGB" : "YUV",
                pictures);
    std::printf("  processor time: decoding %.3f s (%.2f ms a picture), drawing %.3f s (%.3f ms a picture)\n",
                decode, 1e3 * decode / pictures, draw, 1e3 * draw / pictures);
    if (rgb)
        std::printf("  the loops' BGR24 conversion beside it: %.3f s (%.3f ms a picture)\n", convert,
                    1e3 * convert / pictures);
    std::printf(
        "  of the drawing: hand-over %.3f ms (upload, or scaling once the tile's size is known), "
        "painted picture %.3f ms, OSD %.3f ms a picture\n",
        1e3 * upload / pictures, 1e3 * picture / pictures, 1e3 * osd / pictures);
    std::printf("  ratio drawing / decoding %.3f%s\n", draw / decode, rgb ? "" : " (target <= 0.30)");
    bench::Row(rgb ? "Multi painting RGB, 704x480 into 240x135 tiles, vs decode"
                   : "Multi painting YUV, 704x480 into 240x135 tiles, vs decode",
               draw, decode, "processor s", bench::Want::AtMost, rgb ? 0.35 : 0.25);
    std::fflush(stdout);
}

// Part two: a real window painting what four feeder threads hand over.
class CTileView : public CWnd {
public:
    CTileRenderer renderer{kChannels};

protected:
    void OnPaint() override {
        CPaintDC dc(this);
        const TileFacts facts = Facts();
        const TileOverlay overlay = Overlay();
        for (int slot = 0; slot < kChannels; ++slot)
            renderer.PaintTile(&dc, TileRect(slot), slot, facts, overlay);
    }
};

using Clock = std::chrono::steady_clock;

// One channel's pictures, decoded once, as tile buffers; every channel shows them from its own offset.
std::vector<std::vector<BYTE>> DecodedPictures(const std::vector<std::vector<uint8_t>>& units, bool rgb) {
    std::vector<std::vector<BYTE>> pictures;
    Decoder d;
    SwsContext* sws = rgb ? sws_getContext(kW, kH, AV_PIX_FMT_YUV420P, kW, kH, AV_PIX_FMT_BGR24, SWS_BICUBIC,
                                           nullptr, nullptr, nullptr)
                          : nullptr;
    TileFacts facts = Facts();
    for (const auto& unit : units) {
        if (!d.Decode(unit)) continue;
        std::vector<BYTE> b(TileBufferCapacity(MF_M7000));
        if (rgb) {
            uint8_t* dst[4] = {b.data(), nullptr, nullptr, nullptr};
            int pitch[4] = {kW * 3, 0, 0, 0};
            sws_scale(sws, d.frame->data, d.frame->linesize, 0, kH, dst, pitch);
            StoreRgbPicture(b.data(), b.size(), kW, kH, nullptr, 0, facts);
        } else {
            CopyPlanes(d.frame, b.data());
        }
        pictures.push_back(std::move(b));
    }
    if (sws) sws_freeContext(sws);
    return pictures;
}

// When each tile's pictures were handed over, by picture number (a ring deep enough for any backlog),
// and the time from then to the painting of each.
class LatencyLog {
public:
    explicit LatencyLog(int tiles) : m_handed(std::size_t(tiles) * kRing) {
        m_latencies.reserve(std::size_t(tiles) * 25 * (kFeedSeconds + 1));
    }
    void Handed(int tile, std::uint64_t n, Clock::time_point at) {
        std::lock_guard<std::mutex> g(m_lock);
        m_handed[std::size_t(tile) * kRing + n % kRing] = at;
    }
    // The renderer's paint observer (GUI thread).
    void Painted(int tile, std::uint64_t n) {
        Clock::time_point t;
        {
            std::lock_guard<std::mutex> g(m_lock);
            t = m_handed[std::size_t(tile) * kRing + n % kRing];
        }
        m_latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
    double Percentile(double p) {
        std::sort(m_latencies.begin(), m_latencies.end());
        return m_latencies.empty() ? 0.0 : m_latencies[std::size_t(p * (m_latencies.size() - 1))];
    }

private:
    static constexpr int kRing = 1024;
    std::mutex m_lock;
    std::vector<Clock::time_point> m_handed;
    std::vector<double> m_latencies;
};

// Runs the GUI loop for the feeding time while `feed`(thread 0-3, its channel 0-15) hands over each
// channel's next picture when it is due (every 40 ms, channel i 2.5 ms after channel 0).
template <class Feed>
void FeedFourStreams(Feed feed) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> feeders;
    const auto start = Clock::now();
    for (int f = 0; f < 4; ++f)
        feeders.emplace_back([&, f] {
            std::vector<int> next(16, 0);
            while (!stop) {
                const auto now = Clock::now();
                bool any = false;
                for (int i = 0; i < 16; ++i) {
                    const auto due = start + std::chrono::microseconds(40000LL * next[i] + 2500LL * i);
                    if (now < due) continue;
                    any = true;
                    feed(f, i, next[i]);
                    ++next[i];
                }
                if (!any) std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    QTimer::singleShot(kFeedSeconds * 1000, [&] {
        stop = true;
        // exit, not quit: quit asks the windows to close first, and a screen window may refuse.
        QCoreApplication::exit(0);
    });
    QApplication::exec();
    for (auto& t : feeders) t.join();
}

void PrintWindowRun(const char* what, const CTileRenderer::Stats& st, LatencyLog& log, double cpu) {
    std::printf("%s window: %llu pictures handed over in %d s (%d expected), %llu painted, %llu superseded\n",
                what, static_cast<unsigned long long>(st.pictures), kFeedSeconds,
                kChannels * 25 * kFeedSeconds, static_cast<unsigned long long>(st.painted),
                static_cast<unsigned long long>(st.superseded));
    std::printf("  hand-over to painted tile: p50 %.1f ms, p99 %.1f ms (target under 40 ms)\n",
                log.Percentile(0.5), log.Percentile(0.99));
    const std::string row = std::string(what) + " window, hand-over to painted p99";
    bench::Row(row.c_str(), log.Percentile(0.99), 0, "ms", bench::Want::AtMost, 40);
    std::printf("  processor time of uploads and painting: %.2f s in %d s (%.0f %% of one core)\n", cpu,
                kFeedSeconds, 100.0 * cpu / kFeedSeconds);
}

void RunLatency(const std::vector<std::vector<uint8_t>>& units, bool rgb) {
    const std::vector<std::vector<BYTE>> pictures = DecodedPictures(units, rgb);
    if (pictures.empty()) return;
    CTileView view;
    view.CreateEx(0, nullptr, "tiles", WS_POPUP, CRect(0, 0, 1920, 1080), nullptr, 0);
    view.ShowWindow(SW_SHOW);
    CTileRenderer& r = view.renderer;
    r.SetDrawYuv(!rgb);
    for (int slot = 0; slot < kChannels; ++slot) {
        SetTexts(r, slot);
        if (!rgb) r.PrepareYuvSurface(slot, kStride, kH);
    }
    LatencyLog log(kChannels);
    r.SetPaintObserver([&](int slot, std::uint64_t n) { log.Painted(slot, n); });
    const HWND hwnd = view.GetSafeHwnd();
    const double cpu0 = ProcessCpu();
    const TileFacts facts = Facts();
    FeedFourStreams([&](int f, int i, int k) {
        const int slot = f * 16 + i;
        const std::vector<BYTE>& pic = pictures[(k + slot * 7) % pictures.size()];
        r.Lock(slot);
        const bool paint =
            r.DrawTile(slot, const_cast<BYTE*>(pic.data()), pic.size(), rgb ? kW : kStride, kH, facts, true);
        if (paint) log.Handed(slot, r.PictureNumber(slot), Clock::now());
        r.Unlock(slot);
        if (paint) {
            const CRect tile = TileRect(slot);
            if (CWnd* w = CWnd::FromHandle(hwnd)) w->InvalidateRect(&tile, FALSE);
        }
    });
    const double cpu = ProcessCpu() - cpu0;
    PrintWindowRun(rgb ? "Multi RGB" : "Multi YUV", r.GetStats(), log, cpu);
    std::fflush(stdout);
    view.DestroyWindow();
}

// ---- the Single screen window ----

constexpr int kSingleSplit = 8;  // 64 tiles

// A tile's first picture: its surface, texts and family, as the loops set them.
void FirstPicture(CSingleScreenDlg& s, int tile) {
    s.PrepareYuvSurface(tile, kStride, kH);
    s.SetTileFamily(0, tile, MF_M7000);
    SetTexts(s.Tiles(), tile);
}

// One picture handed to tile `tile` under its lock; `fresh`(its number) still under the lock when the
// tile has a new picture to paint.
template <class Fresh>
void HandOver(CSingleScreenDlg& s, int tile, bool first, BYTE* picture, std::size_t capacity, Fresh fresh) {
    s.LockTile(tile);
    if (first) FirstPicture(s, tile);
    const std::uint64_t before = s.Tiles().PictureNumber(tile);
    s.SetTileInfo(tile, kW, kH, 0, MF_M7000, int(capacity));
    s.SetTileBuffer(tile, picture);
    s.DrawTile(tile);
    const std::uint64_t now = s.Tiles().PictureNumber(tile);
    if (now != before) fresh(now);
    s.UnlockTile(tile);
}

// Part three, on one thread: decode each pair's pictures, then hand them over and paint the tile.
void RunSingleRatio(const std::vector<std::vector<std::vector<uint8_t>>>& units) {
    CSingleScreenDlg s;
    s.SetDrawYuv(1);
    s.SetScreenRect(0, 0, 1920, 1080, 1, 0x969696);
    s.SelectGroup(0);
    s.SetSplitMode(kSingleSplit);
    CBitmap view;
    view.CreateCompatibleBitmap(nullptr, 1920, 1080);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&view);
    const std::size_t capacity = TileBufferCapacity(MF_M7000);
    std::vector<BYTE> buffer(capacity);
    double decode = 0, find = 0, handOver = 0, paint = 0;
    int pictures = 0;
    for (int pair = 0; pair < kChannels; ++pair) {
        const int slot = pair / 16, channel = pair % 16;
        Decoder d;
        bool first = true;
        for (const auto& unit : units[channel % units.size()]) {
            double t0 = ThreadCpu();
            const bool got = d.Decode(unit);
            decode += ThreadCpu() - t0;
            if (!got) continue;
            CopyPlanes(d.frame, buffer.data());
            t0 = ThreadCpu();
            s.AssignTile(slot, channel);
            const int tile = s.FindTile(slot, channel);
            const double t1 = ThreadCpu();
            if (tile < 0) continue;
            HandOver(s, tile, first, buffer.data(), capacity, [](std::uint64_t) {});
            first = false;
            const double t2 = ThreadCpu();
            s.PaintTile(&dc, s.TileRect(kSingleSplit, tile), tile);
            const double t3 = ThreadCpu();
            find += t1 - t0, handOver += t2 - t1, paint += t3 - t2;
            ++pictures;
        }
    }
    const double draw = handOver + paint;
    std::printf(
        "Single screen, YUV: %d pictures of 704 x 480 from 64 pairs into split 64 of 1920 x 1080 with OSD\n",
        pictures);
    std::printf("  processor time: decoding %.3f s (%.2f ms a picture), drawing %.3f s (%.3f ms a picture)\n",
                decode, 1e3 * decode / pictures, draw, 1e3 * draw / pictures);
    std::printf("  of the drawing: hand-over %.3f ms, painted tile with OSD %.3f ms a picture\n",
                1e3 * handOver / pictures, 1e3 * paint / pictures);
    std::printf("  ratio drawing / decoding %.3f (target <= 0.30)\n", draw / decode);
    bench::Row("Single painting YUV, 64 pairs in split 64, vs decode", draw, decode, "processor s",
               bench::Want::AtMost, 0.25);
    std::printf("  AssignTile + FindTile in the loop, with its two clock reads: %.2f us a picture\n",
                1e6 * find / pictures);
    // The two calls alone, every pair of the full window in turn.
    constexpr int kCalls = 640000;
    auto t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) s.AssignTile(i % 64 / 16, i % 16);
    auto t1 = Clock::now();
    int found = 0;
    for (int i = 0; i < kCalls; ++i) found += s.FindTile(i % 64 / 16, i % 16) >= 0;
    auto t2 = Clock::now();
    std::printf("  alone, 64 pairs assigned: AssignTile %.0f ns, FindTile %.0f ns a call (%d found)\n",
                std::chrono::duration<double, std::nano>(t1 - t0).count() / kCalls,
                std::chrono::duration<double, std::nano>(t2 - t1).count() / kCalls, found);
    std::fflush(stdout);
}

// Part four: the window full screen, four feeder threads as four streams' decode loops, the GUI
// thread painting.
void RunSingleLatency(const std::vector<std::vector<uint8_t>>& units) {
    std::vector<std::vector<BYTE>> pictures = DecodedPictures(units, false);
    if (pictures.empty()) return;
    CWnd main;
    main.CreateEx(0, nullptr, "main", WS_POPUP, CRect(0, 0, 1920, 1080), nullptr, 0);
    main.ShowWindow(SW_SHOW);
    CSingleScreenDlg s;
    s.SetDrawYuv(1);
    if (!s.CreateScreen(&main)) {
        std::printf("Single screen window: not created\n");
        return;
    }
    MONITORINFOEX monitors[4];
    monitors[0].rcMonitor = RECT{0, 0, 1920, 1080};
    monitors[0].rcWork = monitors[0].rcMonitor;
    s.SetMonitorInfos(monitors);
    s.SetScreenRect(0, 0, 1920, 1080, 1, 0x969696);
    s.SelectGroup(0);
    s.SetSplitMode(kSingleSplit);
    s.EnterFullScreen(0);
    s.ShowWindow(SW_SHOW);
    LatencyLog log(CSingleScreenDlg::kTiles);
    s.Tiles().SetPaintObserver([&](int tile, std::uint64_t n) { log.Painted(tile, n); });
    std::atomic<long long> findNs{0}, calls{0};
    const double cpu0 = ProcessCpu();
    FeedFourStreams([&](int f, int i, int k) {
        const auto arrived = Clock::now();
        s.AssignTile(f, i);
        const int tile = s.FindTile(f, i);
        findNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - arrived).count();
        ++calls;
        if (tile < 0) return;
        std::vector<BYTE>& pic = pictures[(k + (f * 16 + i) * 7) % pictures.size()];
        HandOver(s, tile, k == 0, pic.data(), pic.size(),
                 [&](std::uint64_t n) { log.Handed(tile, n, arrived); });
    });
    const double cpu = ProcessCpu() - cpu0;
    PrintWindowRun("Single YUV", s.Tiles().GetStats(), log, cpu);
    std::printf("  (arrival: the loop has the decoded picture, before AssignTile)\n");
    std::printf("  AssignTile + FindTile with four streams and the painting: %.0f ns a picture\n",
                calls ? double(findNs) / double(calls) : 0.0);
    std::fflush(stdout);
    s.LeaveFullScreen();
    s.DestroyWindow();
    main.DestroyWindow();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CClipCache cache;
    std::vector<std::vector<std::vector<uint8_t>>> units;
    for (int c = 0; c < 16; ++c) {
        ClipParams p;
        p.family = MF_M7000;
        p.channel = c;
        auto clip = cache.Get(p);
        if (!clip) {
            std::printf("no clip for channel %d\n", c + 1);
            return 1;
        }
        units.push_back(Units(*clip));
    }
    // An argument picks one part for profiling: "yuv", "rgb" (the ratios), "yuv-window", "rgb-window",
    // "single", "single-window".
    const std::string only = argc > 1 ? argv[1] : "";
    for (bool rgb : {false, true})
        if (only.empty() || only == (rgb ? "rgb" : "yuv")) RunRatio(units, rgb);
    for (bool rgb : {false, true})
        if (only.empty() || only == (rgb ? "rgb-window" : "yuv-window")) RunLatency(units[0], rgb);
    if (only.empty() || only == "single") RunSingleRatio(units);
    if (only.empty() || only == "single-window") RunSingleLatency(units[0]);
    return 0;
}
