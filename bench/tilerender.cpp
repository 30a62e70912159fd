// The tile renderer's cost against decoding: 64 channels of 704 x 480 H.264 (the simulator's M7000
// clips, 25 fps) into one 1920 x 1080 view of 8 x 8 tiles of 240 x 135. Part one, on one thread: each
// picture is decoded by libavcodec (single-threaded) and then handed to the renderer (upload or, once
// the tile was painted, scaling straight from the buffer; in RGB drawing after the loop's conversion
// and the bottom-up store) and painted into its tile with the OSD; the processor time of the drawing
// over that of the decoding is the ratio (target <= 0.30 in YUV drawing). Part two, in a real window: four
// feeder threads hand decoded pictures to the renderer at 25 fps a channel and invalidate their tiles; the
// GUI thread paints. Printed: the time from a picture's hand-over to its tile being painted (p50, p99; target
// under 40 ms), pictures superseded before they were painted, and the processor time of the run.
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

#include "live/TileRender.h"
#include "media/H264HeaderWriter.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"
#include "protocol/ModelFamily.h"
#include "sim/clips/ClipCache.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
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

void RunLatency(const std::vector<std::vector<uint8_t>>& units, bool rgb) {
    // One channel's pictures, decoded once; every channel shows them from its own offset.
    std::vector<std::vector<BYTE>> pictures;
    {
        Decoder d;
        SwsContext* sws = rgb ? sws_getContext(kW, kH, AV_PIX_FMT_YUV420P, kW, kH, AV_PIX_FMT_BGR24,
                                               SWS_BICUBIC, nullptr, nullptr, nullptr)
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
    }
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
    // Hand-over times by slot and picture number (a ring deep enough for any backlog).
    constexpr int kRing = 1024;
    std::vector<Clock::time_point> handed(std::size_t(kChannels) * kRing);
    std::mutex handedLock;
    std::vector<double> latencies;
    latencies.reserve(std::size_t(kChannels) * 25 * (kFeedSeconds + 1));
    r.SetPaintObserver([&](int slot, std::uint64_t n) {
        Clock::time_point t;
        {
            std::lock_guard<std::mutex> g(handedLock);
            t = handed[std::size_t(slot) * kRing + n % kRing];
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    });
    std::atomic<bool> stop{false};
    const HWND hwnd = view.GetSafeHwnd();
    std::vector<std::thread> feeders;
    const double cpu0 = ProcessCpu();
    const auto start = Clock::now();
    const TileFacts facts = Facts();
    for (int f = 0; f < 4; ++f)
        feeders.emplace_back([&, f] {
            // Channel c of this feeder gets picture k at start + k * 40 ms + its own offset.
            std::vector<int> next(16, 0);
            while (!stop) {
                const auto now = Clock::now();
                bool any = false;
                for (int i = 0; i < 16; ++i) {
                    const int slot = f * 16 + i;
                    const auto due = start + std::chrono::microseconds(40000LL * next[i] + 2500LL * i);
                    if (now < due) continue;
                    any = true;
                    std::vector<BYTE>& pic = pictures[(next[i] + slot * 7) % pictures.size()];
                    r.Lock(slot);
                    const bool paint =
                        r.DrawTile(slot, pic.data(), pic.size(), rgb ? kW : kStride, kH, facts, true);
                    if (paint) {
                        std::lock_guard<std::mutex> g(handedLock);
                        handed[std::size_t(slot) * kRing + r.PictureNumber(slot) % kRing] = Clock::now();
                    }
                    r.Unlock(slot);
                    if (paint) {
                        const CRect tile = TileRect(slot);
                        if (CWnd* w = CWnd::FromHandle(hwnd)) w->InvalidateRect(&tile, FALSE);
                    }
                    ++next[i];
                }
                if (!any) std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    QTimer::singleShot(kFeedSeconds * 1000, [&] {
        stop = true;
        QApplication::quit();
    });
    QApplication::exec();
    for (auto& t : feeders) t.join();
    const double cpu = ProcessCpu() - cpu0;
    const CTileRenderer::Stats st = r.GetStats();
    std::sort(latencies.begin(), latencies.end());
    auto pct = [&](double p) {
        return latencies.empty() ? 0.0 : latencies[std::size_t(p * (latencies.size() - 1))];
    };
    std::printf("%s window: %llu pictures handed over in %d s (%d expected), %llu painted, %llu superseded\n",
                rgb ? "RGB" : "YUV", static_cast<unsigned long long>(st.pictures), kFeedSeconds,
                kChannels * 25 * kFeedSeconds, static_cast<unsigned long long>(st.painted),
                static_cast<unsigned long long>(st.superseded));
    std::printf("  hand-over to painted tile: p50 %.1f ms, p99 %.1f ms (target under 40 ms)\n", pct(0.5),
                pct(0.99));
    std::printf("  processor time of uploads and painting: %.2f s in %d s (%.0f %% of one core)\n", cpu,
                kFeedSeconds, 100.0 * cpu / kFeedSeconds);
    std::fflush(stdout);
    view.DestroyWindow();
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
    // An argument picks one part for profiling: "yuv", "rgb" (the ratios), "yuv-window", "rgb-window".
    const std::string only = argc > 1 ? argv[1] : "";
    for (bool rgb : {false, true})
        if (only.empty() || only == (rgb ? "rgb" : "yuv")) RunRatio(units, rgb);
    for (bool rgb : {false, true})
        if (only.empty() || only == (rgb ? "rgb-window" : "yuv-window")) RunLatency(units[0], rgb);
    return 0;
}
